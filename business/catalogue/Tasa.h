#pragma once
// A special tax (TASAS, key TASA_): a levy an article carries besides VAT
// (an eco-tax, say) with its percentage, fixed amount, whether the sale
// price already includes it, the VAT types that apply to it in sales and in
// purchases, and its accounting accounts.
#include <cstdint>
#include <memory>
#include <string>

#include "business/core/ObjetoGestion.h"

class TIva;

class TTasa : public TObjetoGestion {
public:
    TTasa();
    ~TTasa() override;
    TTasa(const TTasa&) = delete;
    TTasa& operator=(const TTasa&) = delete;

    void Limpiar() override;
    // TASA_ is required; every other column is read when the row has it.
    // The VAT rates come under the names the article's load gives them
    // (iva3/rec3 for the sales VAT, iva2/rec2 for the purchase VAT); a plain
    // TASAS row carries the two codes only.
    void LeerDeDataSet(db::Query& dataset) override;
    int Insertar(db::Statement& statement) override;
    // Closes the query also when reading fails.
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsInteger(); }
    std::string TextoDescripcion() override { return FNombre; }

    // Copies code, name, both VAT types, percentage, amount, included flag
    // and accounts; not the flags.
    TTasa& Asignar(const TTasa& otro);

    void SetCodigo(int32_t codigo) { FCodigo = codigo; }
    void SetNombre(const std::string& nombre) { FNombre = nombre; }
    void SetPorcentaje(double porcentaje) { FPorcentaje = porcentaje; }
    void SetImporte(double importe) { FImporte = importe; }
    void SetTasaIncluida(bool incluida) { FIncluida = incluida; }
    void SetCtaVentas(const std::string& cuenta) { FCtaVentas = cuenta; }
    void SetCtaCompras(const std::string& cuenta) { FCtaCompras = cuenta; }
    int32_t GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }
    double GetPorcentaje() const { return FPorcentaje; }
    double GetImporte() const { return FImporte; }
    bool GetTasaIncluida() const { return FIncluida; }
    const std::string& GetCtaVentas() const { return FCtaVentas; }
    const std::string& GetCtaCompras() const { return FCtaCompras; }
    TIva& GetIvaVenta() { return *FIvaVenta; }
    TIva& GetIvaCompra() { return *FIvaCompra; }
    const TIva& GetIvaVenta() const { return *FIvaVenta; }
    const TIva& GetIvaCompra() const { return *FIvaCompra; }

private:
    void Vincular(db::Statement& s);

    int32_t FCodigo = 0;        // TASA_
    std::string FNombre;        // NOMBRE_TASA
    double FPorcentaje = 0;     // PORCENTAJE_TASA
    double FImporte = 0;        // IMPORTE_TASA
    bool FIncluida = false;     // TASA_INCLUIDA
    std::string FCtaVentas;     // CCVENTA_TASA
    std::string FCtaCompras;    // CCCOMPRA_TASA
    std::unique_ptr<TIva> FIvaVenta;   // IVAVENTA_TASA_
    std::unique_ptr<TIva> FIvaCompra;  // IVACOMPRA_TASA_
};
