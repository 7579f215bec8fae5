#pragma once
// A sales price list (TARIFAVENTA, key TARIFA_): a numbered, named list of
// special sale conditions (TARIFASVENTA lines) that a customer refers to
// through its TABLA_DTOS. Every save rewrites all of its lines, numbered
// from 0 in list order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/LineaTarifaVenta.h"
#include "business/core/ObjetoGestion.h"

class TTarifaVenta : public TObjetoGestion {
public:
    TTarifaVenta();
    ~TTarifaVenta() override;
    TTarifaVenta(const TTarifaVenta&) = delete;
    TTarifaVenta& operator=(const TTarifaVenta&) = delete;

    // Code 0, empty description, lines freed; new set.
    void Limpiar() override;
    // TARIFA_ and DESCTARIFA from the current row, then, when the result has
    // NUMLIN_, one line per row from the first up to the first row whose
    // NUMLIN_ is NULL.
    void LeerDeDataSet(db::Query& dataset) override;
    bool Existe(db::Query& query) override;
    // The price list joined with its lines and their VAT types; the rows of
    // the result (a price list without lines gives one).
    int Cargar(db::Query& query) override;
    // The header, then the lines (GuardarLineas); the header's rows.
    int Insertar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    // The header only; EliminarLineas removes the lines.
    int Eliminar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsInteger(); }
    std::string TextoDescripcion() override { return FDescripcion; }

    virtual int EliminarLineas(db::Statement& statement);
    // Frees every line; how many there were.
    virtual int LimpiarLineas();

    // The code, the description and copies of the other's lines.
    TTarifaVenta& Asignar(const TTarifaVenta& otro);
    // A new empty line of this price list, appended.
    TLineaTarifaVenta& NuevaLinea();
    // Out of range: std::out_of_range.
    TLineaTarifaVenta* GetLinea(int indice) const { return FLineas.at(static_cast<size_t>(indice)).get(); }
    int GetNumLineas() const { return static_cast<int>(FLineas.size()); }
    // Each line's number becomes its index, from 0.
    void NumerarLineas();
    // Numbers the lines, deletes the stored ones and inserts every line in
    // list order; the number of lines.
    int GuardarLineas(db::Statement& statement);

    void SetCodigo(int32_t v) { FCodigo = v; }
    void SetDescripcion(const std::string& v) { FDescripcion = v; }
    int32_t GetCodigo() const { return FCodigo; }
    const std::string& GetDescripcion() const { return FDescripcion; }

private:
    int32_t FCodigo = 0;        // TARIFA_
    std::string FDescripcion;   // DESCTARIFA
    std::vector<std::unique_ptr<TLineaTarifaVenta>> FLineas;
};
