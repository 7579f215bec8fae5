#pragma once
// A VAT type of the ERP (table IVA): an integer code with its VAT
// percentage and its equivalence-surcharge percentage. Rows that join
// several VAT types (an article's sales and purchase VAT, a special tax's
// purchase and sales VAT) are read with the joined readers, each from its
// own columns.
#include <cstdint>
#include <string>

#include "business/core/ObjetoGestion.h"

class TIva : public TObjetoGestion {
public:
    TIva();

    void Localizar() override;
    bool BuscarPrimero() override;
    bool Siguiente() override;
    bool Anterior() override;
    bool Primero() override;
    bool Ultimo() override;

    void Limpiar() override;
    // The first free code from 1, never above 99 (with codes 1 to 99 all
    // taken the result is 99, which the insert then refuses).
    rtl::Variant SiguienteCodigo(db::Query& query) override;
    // Code from iva_ (required), VAT from iva and surcharge from rec when
    // present.
    void LeerDeDataSet(db::Query& dataset) override;
    int Insertar(db::Statement& statement) override;
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    // The VAT percentage as "#0.##%": 21 gives "21%", 10.5 gives "10.5%".
    std::string TextoDescripcion() override;

    // Joined readers: code from ivacompra_ / ivacompra_tasa_ / ivaventa_tasa_
    // (required), VAT from iva1 / iva2 / iva3, surcharge from rec1 / rec2 /
    // rec3 when present.
    void LeerIvaCompra(db::Query& dataset);
    void LeerIvaCompraTasa(db::Query& dataset);
    void LeerIvaVentaTasa(db::Query& dataset);

    // Copies code and both percentages; not the flags.
    TIva& Asignar(const TIva& otro);
    void SetCodigo(int32_t codigo) { FCodigo = codigo; }
    void SetIva(double iva) { FIva = iva; }
    void SetRecargo(double recargo) { FRecargo = recargo; }
    int32_t GetCodigo() const { return FCodigo; }
    double GetIva() const { return FIva; }
    double GetRecargo() const { return FRecargo; }

private:
    void Leer(db::Query& ds, const char* codigo, const char* iva, const char* recargo);
    void TomarCodigo(db::Query& ds);

    int32_t FCodigo = -1;  // IVA_; -1 until cleared or read: no VAT type
    double FIva = 0;       // IVA
    double FRecargo = 0;   // REC
};
