#pragma once
// A portfolio concept: the classification of the movements of due dates
// (CONCEPTOCARTERA, keyed by CONCEPTO_ and the kind letter TIPO_). It says
// on which side a movement books (PARTIDA: "D" debit, "H" credit) and its
// contra account. The same number may exist once per kind; the kinds are
// customer concepts ("C") and supplier concepts ("P").
#include <cstdint>
#include <string>

#include "business/core/ObjetoGestion.h"

class TConceptoCartera : public TObjetoGestion {
public:
    TConceptoCartera();

    // Code 0, texts empty, side the kind's default; new.
    void Limpiar() override;
    // The first free code of the kind, at most 9999.
    rtl::Variant SiguienteCodigo(db::Query& query) override;
    // concepto_, descripcion, partida (first character; none when empty),
    // contrapartida; tipo_ is not read.
    void LeerDeDataSet(db::Query& dataset) override;
    int Insertar(db::Statement& statement) override;
    // Loads the row of the object's code and kind; 0 leaves the fields.
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = static_cast<int32_t>(clave.AsInteger()); }
    std::string TextoDescripcion() override { return FDescripcion; }

    // The kind letter bound as TIPO_.
    virtual char Letra() const = 0;
    // The side of a cleared concept of the kind.
    virtual char PartidaPorDefecto() const = 0;

    // Plain setters: no flag changes.
    void SetCodigo(int32_t v) { FCodigo = v; }
    void SetDescripcion(const std::string& v) { FDescripcion = v; }
    void SetPartida(char v) { FPartida = v; }
    void SetContrapartida(const std::string& v) { FContrapartida = v; }
    int32_t GetCodigo() const { return FCodigo; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    char GetPartida() const { return FPartida; }
    const std::string& GetContrapartida() const { return FContrapartida; }

protected:
    int32_t FCodigo = 0;          // CONCEPTO_
    std::string FDescripcion;     // DESCRIPCION
    std::string FContrapartida;   // CONTRAPARTIDA
    char FPartida = '\0';         // PARTIDA
};
