#pragma once
// The PrestaShop import window's logic, without widgets: it lists, per
// element kind, the shop's elements that the ERP does not link yet, lets the
// administrator mark rows and brings the marked ones into the ERP through
// the PrestaShop mapping (TXmlTransform). Orders are imported exactly as the
// service's pass imports them: each order with its link row in one commit,
// rolled back whole on any failure, so a rerun (or the service) imports
// each order once.
//
// The window's connection settings are read once, when it is built. It has
// its own transaction and query on the ERP connection of the data module
// and its own HTTP client. Nothing here changes the process's locale or
// number format: numbers are read and written with "." (rtl::Number).
//
// The kinds, marks, locks and the walk of a run are the import windows'
// shared part (TControladorImportacion).
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "desktop/shop/ControladorImportacion.h"
#include "shopdata/WebServicePS.h"

class TInterfazVentana;
class TPrestaShopServerData;

class TControladorPrestaShopImportacion : public TControladorImportacion {
public:
    // Orders a page of the order list holds.
    static constexpr std::size_t kPedidosPorPagina = 100;

    TControladorPrestaShopImportacion(TPrestaShopServerData& dm, TInterfazVentana* ui = nullptr);
    ~TControladorPrestaShopImportacion() override;

    bool CambiarTipoElemento(int tipo) override;

    // The fetch of one shop record ("orders", "order", "45"): the element
    // under "prestashop" of the answer, held by `doc`. Raises on a failed
    // request (the answer's status line), an answer that is not XML or not
    // the record asked for.
    pugi::xml_node LeerRegistroWeb(pugi::xml_document& doc, const std::string& recurso, const std::string& elemento,
                                   const std::string& id);
    // Look-ups on the window's query.
    bool EstaEnlazado(const std::string& id);
    bool ProductoEnlazado(const std::string& id);
    std::string ObtenerPropiedad(const std::string& idOpcion);

private:
    // Lists.
    std::vector<TColumnaRejilla> ColumnasTipo(int tipo) const override;
    void CargarElementos();
    void CargarListaTienda(const std::string& recurso, const std::string& display);
    // The order list: a page of kPedidosPorPagina orders at a time, in the
    // order of their ids, as the service's order pass reads it; the state
    // names are read once, before the first page.
    void CargarPedidosTienda(const std::string& display);
    // One list request as the memo shows it; false (and the memo says why)
    // when it fails or the shop answers other than 200.
    bool PedirLista(const std::string& ruta, net::HttpResponse& respuesta);
    // Every order state's name in the language "Id lang", by its id: one
    // request. Raises on a failed request or an answer that is not the list.
    std::map<int, std::string> LeerNombresEstados();
    void AgregarFila(const std::string& recurso, pugi::xml_node entrada);
    void AgregarCombinacion(pugi::xml_node entrada);
    void AgregarPedido(pugi::xml_node entrada, const std::map<int, std::string>& estados);
    std::string GetNodoIdioma(const std::string& nombre, pugi::xml_node nodo) const;
    std::string Precio(pugi::xml_node entrada, const char* campo) const;

    // Runs.
    void ImportarPedidos(const std::vector<TMarcada>& marcadas) override;
    void ImportarClientes(const std::vector<TMarcada>& marcadas) override;
    void ImportarProductos(const std::vector<TMarcada>& marcadas) override;
    void ImportarCategorias(const std::vector<TMarcada>& marcadas) override;
    void ImportarPropiedades(const std::vector<TMarcada>& marcadas) override;
    void ImportarValoresPropiedades(const std::vector<TMarcada>& marcadas) override;
    void ImportarCombinaciones(const std::vector<TMarcada>& marcadas) override;
    void ImportarValoresDePropiedad(const std::string& idOpcion);
    // Imports one value of an option's list into its linked property:
    // the new value row and its link row, committed together.
    void ImportarValorDePropiedad(const std::string& idOpcion, pugi::xml_node valorShop, const std::string& nombre);

    bool CampoEnLista(const std::string& campo) const;

    // Settings read when the window is built.
    WebServicePS::TAjustes FAjustes;
    std::string FIdIdioma;
    std::string FPedidoMaximo;
};
