#pragma once
// A course of a set menu: the dishes (articles) a diner picks from, with
// the course's name and the least and most dishes to pick. Stored only
// through the dish rows of ARTMENU, which repeat the course's order, name
// and limits. Each dish is a full article that carries the menu's values
// in its own fields: quantity in FACTOR, price increment, display order in
// ORDART, the chosen variant as the selected one of its variant set, and
// this course as its menu course.
#include <cstdint>
#include <string>
#include <vector>

#include "business/catalogue/Kit.h"

class TMenuTPV;

class TGrupo {
public:
    TGrupo();
    virtual ~TGrupo();
    TGrupo(const TGrupo&) = delete;
    TGrupo& operator=(const TGrupo&) = delete;

    // The course's dishes as stored, for a course of a menu: name and
    // limits from the first row, each dish's article with its quantity,
    // price increment and order; no chosen variant. Without an owner menu
    // the dishes are freed and 0 returned. The rows read.
    virtual int CargarArticulos(db::Query& query);

    // Name, order and limits, and copies of the dishes with their menu
    // values; the owner is not copied.
    TGrupo& Asignar(const TGrupo& otro);
    void LimpiarArticulos();
    // Appends a new dish with its own attached objects, this course as its
    // course, and returns it.
    TArticulo& NuevoArticulo();
    // Out of range: std::out_of_range.
    TArticulo* GetArticulo(int indice) const { return FArticulos.at(static_cast<size_t>(indice)).get(); }
    int GetNumArticulos() const { return static_cast<int>(FArticulos.size()); }
    void SetOrden(int32_t orden) { Orden = orden; }
    void SetGrupo(const std::string& grupo) { Grupo = grupo; }

    int32_t Orden = 0;         // ORDGRUPO, the course's position in its menu
    std::string Grupo;         // DESCRIPCION, the course's name
    int32_t MinPlatos = 0;     // MINPLATOS
    int32_t MaxPlatos = 1;     // MAXPLATOS
    TMenuTPV* Menu = nullptr;  // the owner menu, set by the menu's load; not owned

private:
    std::vector<TKit::PArticulo> FArticulos;
};
