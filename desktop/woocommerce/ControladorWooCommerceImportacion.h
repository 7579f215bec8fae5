#pragma once
// The WooCommerce import window's logic, without widgets: it lists, per
// element kind, the shop's elements that the ERP does not link yet (every
// page of each list, by "X-WP-TotalPages"), lets the administrator mark
// rows and brings the marked ones into the ERP through the WooCommerce
// mapping (TJsonTransform). Orders are imported exactly as the service's
// pass imports them: each order with its link row in one commit, rolled
// back whole on any failure, so a rerun (or the service) imports each order
// once.
//
// The window's connection settings are read once, when it is built; the
// shop's address must be https:// (the keys never travel in the clear) and
// no address, memo line or log record shows the consumer key or secret. It
// has its own transaction and query on the ERP connection of the data
// module and its own HTTP client.
//
// The kinds, marks, locks and the walk of a run are the import windows'
// shared part (TControladorImportacion).
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/shop/ControladorImportacion.h"
#include "shopdata/RestWC.h"

class TInterfazVentana;
class TPrestaShopServerData;

class TControladorWooCommerceImportacion : public TControladorImportacion {
public:
    // The VAT field of the product import, shown for products only.
    static constexpr const char* kGrupoIva = "edIvaImportacion";

    TControladorWooCommerceImportacion(TPrestaShopServerData& dm, TInterfazVentana* ui = nullptr);
    ~TControladorWooCommerceImportacion() override;

    bool CambiarTipoElemento(int tipo) override;

    // The text of the "IVA importación (%):" field (initially "21").
    const std::string& IvaImportacion() const { return FIvaImportacion; }
    void IvaImportacion(const std::string& texto) { FIvaImportacion = texto; }

private:
    // Lists (ControladorWooCommerceImportacionListas.cpp).
    std::vector<TColumnaRejilla> ColumnasTipo(int tipo) const override;
    void CargarElementos();
    // Requests every page of the list at `direccion` (its first page with
    // the address as it is, page n with "page=n") and hands each element
    // of each page to alElemento. An answer without "X-WP-TotalPages" is
    // the whole list (the shop sends none on lists it does not page).
    // Raises on a failed page, naming it; the rows added from earlier pages
    // stay. False when the first list's first answer was a success other
    // than 200 (its error line written, nothing read).
    bool RecorrerLista(const std::string& direccion, const std::function<void(const nlohmann::json&)>& alElemento,
                       bool primeraLista);
    std::string DireccionLista(const std::string& recurso, const std::vector<RestWC::TParametro>& parametros) const;
    std::string InicioPedidos();
    void AgregarFila(const nlohmann::json& e);
    void AgregarTermino(const nlohmann::json& termino, const std::string& atributo);
    void AgregarVariacion(const nlohmann::json& variacion, const std::string& producto);
    void AgregarPedido(const nlohmann::json& e);
    bool ElementoEnlazado(const std::string& id);
    bool Enlazado(const char* sql, const std::string& id);

    // Runs (ControladorWooCommerceImportacionImportar.cpp).
    // Without usable settings nothing is requested: a run with marked rows
    // says why.
    bool PuedeImportar(const std::vector<TMarcada>& marcadas) override;
    nlohmann::json LeerElemento(const std::string& recurso);
    void ImportarPedidos(const std::vector<TMarcada>& marcadas) override;
    void ImportarClientes(const std::vector<TMarcada>& marcadas) override;
    void ImportarProductos(const std::vector<TMarcada>& marcadas) override;
    void ImportarCategorias(const std::vector<TMarcada>& marcadas) override;
    void ImportarPropiedades(const std::vector<TMarcada>& marcadas) override;
    void ImportarValoresPropiedades(const std::vector<TMarcada>& marcadas) override;
    void ImportarCombinaciones(const std::vector<TMarcada>& marcadas) override;
    void ImportarValoresDePropiedad(const std::string& idAtributo);

    RestWC::TPeticion Peticion(const std::string& contentType = "application/json");

    // Settings read when the window is built; FErrorAjustes says why they
    // cannot be used (no https:// address).
    RestWC::TAjustes FAjustes;
    std::string FErrorAjustes;
    std::string FIvaImportacion = "21";

    int FTotalProgreso = 0;
    int FPosicionProgreso = 0;
};
