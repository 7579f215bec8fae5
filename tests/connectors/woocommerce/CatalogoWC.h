#pragma once
// Ground of the catalogue mapping tests: a data module pointed at an HTTPS
// WooCommerce stand-in, an ERP database with the connector schema holding
// a linked VAT rate, subfamily and brand, and articles loaded as the
// export jobs load them.
#include <exception>
#include <memory>
#include <string>

#include "business/catalogue/Articulo.h"
#include "tests/shopdata/TiendaPrueba.h"

namespace catalogowc {

// VAT 1 (21 %) linked to the tax class "general"; subfamily S1 of family
// F1 linked to category 15; brand M1 linked to shop brand 7; warehouse 1.
inline const char* const kBase =
    "INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);"
    "INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 10, 1.4);"
    "INSERT INTO PS_IVA (IVA_, COD_IVA) VALUES (1, 'general');"
    "INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('F1', 'Ropa');"
    "INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES ('S1', 'F1', 'Camisas');"
    "INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES ('S2', 'F1', 'Sin enlace');"
    "INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (15, 'S1');"
    "INSERT INTO MARCA (MARCA_, MARCA) VALUES ('M1', 'Lino');"
    "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (7, 'M1');"
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('1', 'Central');";

// The message of the failure of f, or "(accepted)" when it does not fail.
template <typename F>
std::string Rechazo(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(accepted)";
}

// An article loaded with the objects its holder attaches, freed together.
struct TArticuloCargado {
    std::unique_ptr<TArticulo> articulo = TArticulo::CrearConAdjuntos();
    TArticuloCargado() = default;
    TArticuloCargado(const TArticuloCargado&) = delete;
    TArticuloCargado& operator=(const TArticuloCargado&) = delete;
    ~TArticuloCargado() { TArticulo::LiberarAdjuntos(*articulo); }
    TArticulo& operator*() { return *articulo; }
    TArticulo* operator->() { return articulo.get(); }
};

class CatalogoWC : public tiendaprueba::TiendaPrueba {
protected:
    void Preparar(const std::string& filas = "", const std::string& ajustes = "") {
        CrearWC(tienda_, ajustes);
        CrearBase(std::string(kBase) + filas);
    }
    // The article as the export jobs load it: with its own barcodes.
    std::unique_ptr<TArticuloCargado> Articulo(const std::string& codigo) {
        auto a = std::make_unique<TArticuloCargado>();
        (*a)->SetCodigo(codigo);
        if ((*a)->Cargar(*query_) < 1) throw std::runtime_error("no article " + codigo);
        (*a)->CargarCodigosBarras(*query_);
        return a;
    }
    void IvaIncluidoEnPreciosERP(bool incluido) {
        bd_->Exec(std::string("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', "
                              "'IvaIncPrecios', '") + (incluido ? "TRUE" : "FALSE") + "');");
    }
    testsupport::WooCommerceStandIn& Shop() { return *tienda_.shop; }

    tiendaprueba::TiendaWC tienda_;
};

}  // namespace catalogowc
