#pragma once
// A salesperson commission table: a numbered list of commission lines, all
// stored in COMISIONVENDEDOR, one row per line. A table without lines is
// stored as one marker row (NUM_LIN -1) so that its code stays taken;
// readers skip rows with a negative line number.
#include <cstdint>
#include <memory>
#include <vector>

#include "business/catalogue/LineaTablaComision.h"
#include "business/core/ObjetoGestion.h"

class TTablaComision : public TObjetoGestion {
public:
    TTablaComision();
    ~TTablaComision() override;
    TTablaComision(const TTablaComision&) = delete;
    TTablaComision& operator=(const TTablaComision&) = delete;

    // Code 0, every line freed; new set.
    void Limpiar() override;
    // The first code from 1 that no stored table uses, as an integer.
    rtl::Variant SiguienteCodigo(db::Query& query) override;
    // The code from TABLACOMISION_ (required); when the row has ARTICULO_,
    // one line for every row from the current one to the end whose NUM_LIN
    // is 0 or more, numbered again from 0.
    void LeerDeDataSet(db::Query& dataset) override;
    // The table and its lines with their article, subfamily and family
    // names; the rows found (0 leaves the table unchanged).
    int Cargar(db::Query& query) override;
    // One row per line (returns the lines whose insert affected a row), or
    // the marker row for a table without lines (returns 1).
    int Insertar(db::Statement& statement) override;
    // Replaces the stored rows of the code by the held lines; returns what
    // the insert returned. A failure of the delete reaches the caller and
    // nothing is inserted.
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override { return ""; }
    std::string TextoSecundario() override { return ""; }

    // Frees every line; the number freed.
    int LimpiarLineas();
    // Takes the line over, makes itself its table and numbers it by its
    // position; nothing for no line.
    void AgregarLinea(std::unique_ptr<TLineaTablaComision> linea);
    // The other table's code and copies of its lines, in order.
    TTablaComision& Asignar(const TTablaComision& otro);

    void SetCodigo(int16_t codigo) { FCodigo = codigo; }
    int16_t GetCodigo() const { return FCodigo; }
    int GetNumLineas() const { return static_cast<int>(FLineas.size()); }
    // std::out_of_range outside the list.
    TLineaTablaComision& GetLinea(int indice) const { return *FLineas.at(static_cast<size_t>(indice)); }

private:
    int LeerLineas(db::Query& dataset);

    int16_t FCodigo = 0;  // TABLACOMISION_
    std::vector<std::unique_ptr<TLineaTablaComision>> FLineas;
};
