#pragma once
// Test helpers for the article cluster: an article holding its own
// subfamily (with family), family, unit, VAT and supplier, freed with it,
// and the row of an ARTICULO insert with the columns a test cares about.
#include <memory>
#include <string>

#include "business/catalogue/Articulo.h"

namespace articuloprueba {

class ArticuloConAdjuntos {
public:
    ArticuloConAdjuntos() : a_(TArticulo::CrearConAdjuntos()) {}
    ~ArticuloConAdjuntos() { TArticulo::LiberarAdjuntos(*a_); }
    ArticuloConAdjuntos(const ArticuloConAdjuntos&) = delete;
    ArticuloConAdjuntos& operator=(const ArticuloConAdjuntos&) = delete;

    TArticulo& operator*() { return *a_; }
    TArticulo* operator->() { return a_.get(); }
    TArticulo* get() { return a_.get(); }

private:
    std::unique_ptr<TArticulo> a_;
};

// "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, SUBFAMILIA_, FAMILIA_, AFECTA_STOCK) VALUES (...)".
inline std::string InsertarArticulo(const std::string& codigo, const std::string& nombre = "Articulo",
                                    const std::string& masColumnas = "", const std::string& masValores = "") {
    return "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, SUBFAMILIA_, FAMILIA_, AFECTA_STOCK" + masColumnas +
           ") VALUES ('" + codigo + "', '" + nombre + "', 'S1', 'F1', 'S'" + masValores + ");";
}

}  // namespace articuloprueba
