#pragma once
// The rows of a shop window's list, in memory: text fields of limited
// length, a filter (a predicate on a row, never an expression made from
// typed text) and named sort indexes. Rows are numbered in the order they
// were added; the view is the rows the filter leaves, in the order of the
// selected index. Nothing here touches a database or a shop.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/grid/CampoLista.h"

class TModeloRejilla {
public:
    using TPredicado = std::function<bool(const TModeloRejilla&, std::size_t fila)>;

    // Opens the list with these fields and no rows; indexes, filter and
    // current row are dropped.
    void Abrir(std::vector<TCampoLista> campos);
    // Closes it: no fields, no rows.
    void Cerrar();
    bool Abierta() const { return FAbierta; }

    const std::vector<TCampoLista>& Campos() const { return FCampos; }
    // Index of a field by name, case-insensitive; -1 when there is none.
    int IndiceCampo(std::string_view nombre) const;

    // Adds a row; values go to the fields in order, missing ones are empty,
    // each is cut to its field's length. Returns the row's number.
    std::size_t Agregar(const std::vector<std::string>& valores);
    // Sets one value (cut to the field's length). Throws rtl::Exception for
    // a field the list does not have.
    void Asignar(std::size_t fila, std::string_view campo, std::string_view valor);
    // The value, or "" for a field the list does not have.
    const std::string& Valor(std::size_t fila, std::string_view campo) const;
    const std::string& Valor(std::size_t fila, std::size_t campo) const { return FFilas[fila][campo]; }
    std::size_t NumFilas() const { return FFilas.size(); }

    // The filter; an empty predicate switches it off.
    void Filtrar(TPredicado predicado);
    bool Filtrado() const { return static_cast<bool>(FFiltro); }

    // Selects the index "<field>_ASC" or "<field>_DESC", creating it on the
    // field when the list has none of that name. Order of texts,
    // case-sensitive; equal values keep the order of addition. False (and
    // nothing changes) when the list has no such field.
    bool SeleccionarIndice(const std::string& campo, bool ascendente);
    // Back to the order of addition; the indexes stay.
    void QuitarIndice();
    const std::string& IndiceActivo() const { return FIndiceActivo; }
    std::vector<std::string> NombresIndices() const;

    // The view: rows the filter leaves, in the selected order.
    std::size_t NumVisibles() const;
    std::size_t FilaVisible(std::size_t posicion) const;
    // The view's rows, in its order, as they stand now. A change to many
    // rows walks this copy: the view is rebuilt (filter and sort) once
    // afterwards instead of after every row.
    std::vector<std::size_t> FilasVisibles() const;
    // Position of a row in the view; -1 when the filter hides it.
    int PosicionVisible(std::size_t fila) const;

    // The current row (a row number), -1 for none. Moving to a position of
    // the view; a filter that hides the current row moves it to the first
    // row shown.
    int Actual() const;
    void IrA(std::size_t posicion);

private:
    struct TIndice {
        std::size_t Campo;
        bool Ascendente;
        std::vector<std::size_t> Orden;  // rebuilt when a value changed
        bool Vigente = false;
    };

    void Invalidar();
    void Preparar() const;

    bool FAbierta = false;
    std::vector<TCampoLista> FCampos;
    std::vector<std::vector<std::string>> FFilas;
    TPredicado FFiltro;
    mutable std::map<std::string, TIndice> FIndices;
    std::string FIndiceActivo;
    int FActual = -1;

    mutable bool FVistaVigente = false;
    mutable std::vector<std::size_t> FVista;
    mutable std::vector<int> FPosiciones;
};
