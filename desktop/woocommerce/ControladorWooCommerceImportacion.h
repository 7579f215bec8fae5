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
// A load or an import run disables the kind box, the refresh and import
// buttons, the search and the grid, and the controller refuses a kind
// change or a second run while one is in progress (pending window messages
// are processed between rows). A run walks the rows that were marked and
// shown when it started, never the list itself.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/ControladorRejilla.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"
#include "shopdata/RestWC.h"

class TInterfazVentana;
class TPrestaShopServerData;

class TControladorWooCommerceImportacion {
public:
    // Element kinds: the kind box's item index less one.
    enum TTipo : int {
        kSeleccionar = -1,
        kProductos = 0,
        kPropiedades = 1,
        kValores = 2,
        kClientes = 3,
        kCategorias = 4,
        kCombinaciones = 5,
        kPedidos = 6,
    };
    // Groups of controls the window enables and disables.
    static constexpr const char* kGrupoTipo = "cbTipoElemento";
    static constexpr const char* kGrupoRefrescar = "bRefresh";
    static constexpr const char* kGrupoBuscar = "acBuscar";
    static constexpr const char* kGrupoImportar = "bImportar";
    static constexpr const char* kGrupoRejilla = "dbgPrestaShop";
    // The VAT field of the product import, shown for products only.
    static constexpr const char* kGrupoIva = "edIvaImportacion";

    // The kind box's items, "-- SELECCIONAR --" first.
    static const std::vector<std::string>& Tipos();

    TControladorWooCommerceImportacion(TPrestaShopServerData& dm, TInterfazVentana* ui = nullptr);
    ~TControladorWooCommerceImportacion();
    TControladorWooCommerceImportacion(const TControladorWooCommerceImportacion&) = delete;
    TControladorWooCommerceImportacion& operator=(const TControladorWooCommerceImportacion&) = delete;

    void Interfaz(TInterfazVentana* ui) { FUI = ui; }
    TControladorRejilla& Rejilla() { return FRejilla; }
    int TipoElemento() const { return FRejilla.TipoElemento(); }
    bool Ocupado() const { return FOcupado; }

    // Shows a kind (-1 to 6): saves the layout of the kind shown, sets up the
    // new kind's columns, loads its list from the shop, reapplies the layout
    // and the filter. Refused (false) while a load or a run is in progress.
    bool CambiarTipoElemento(int tipo);
    bool Refrescar() { return CambiarTipoElemento(TipoElemento()); }

    // A click on a cell of a list row: on "importar" it toggles the row's
    // mark; for terms, the mark of every term of the same attribute that
    // the filter shows.
    void ClickCelda(std::size_t fila, const std::string& campo);
    // A click on the "importar" title: marks every row the filter shows,
    // the next click unmarks them.
    void ClickTituloMarca();

    // The text of the "IVA importación (%):" field (initially "21").
    const std::string& IvaImportacion() const { return FIvaImportacion; }
    void IvaImportacion(const std::string& texto) { FIvaImportacion = texto; }

    // The import button: imports the marked rows of the kind shown and
    // loads the list again. Refused (false) while a load or a run is in
    // progress.
    bool ImportarElementos();

    // The address of the last list request as the memo showed it (without
    // the credentials).
    const std::string& UltimaDireccion() const { return FUltimaDireccion; }

private:
    class TEnCurso {
    public:
        explicit TEnCurso(TControladorWooCommerceImportacion& c) : FC(c) {
            FC.FOcupado = true;
            FC.Habilitar(false);
        }
        ~TEnCurso() {
            FC.FOcupado = false;
            FC.Habilitar(true);
        }
        TEnCurso(const TEnCurso&) = delete;
        TEnCurso& operator=(const TEnCurso&) = delete;

    private:
        TControladorWooCommerceImportacion& FC;
    };

    // A marked row as the run reads it.
    struct TMarcada {
        std::string id;
        std::string nombre;    // "name"
        std::string atributo;  // "id_attribute_group" of a term
        std::string producto;  // "id_product" of a variation
    };

    // Lists (ControladorWooCommerceImportacionListas.cpp).
    void ConfigurarColumnas();
    void CargarElementos();
    // Requests every page of the list at `direccion` (its first page with
    // the address as it is, page n with "page=n") and hands each element
    // of each page to alElemento. Raises on a failed page, naming it; the
    // rows added from earlier pages stay.
    void RecorrerLista(const std::string& direccion, const std::function<void(const nlohmann::json&)>& alElemento,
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
    std::vector<TMarcada> Marcadas() const;
    nlohmann::json LeerElemento(const std::string& recurso);
    void Recorrer(const std::vector<TMarcada>& marcadas, const std::function<void(const TMarcada&)>& importar,
                  const std::function<void(const TMarcada&)>& exito,
                  const std::function<void(const TMarcada&, const std::string&)>& fallo);
    void ImportarPedidos(const std::vector<TMarcada>& marcadas);
    void ImportarClientes(const std::vector<TMarcada>& marcadas);
    void ImportarProductos(const std::vector<TMarcada>& marcadas);
    void ImportarCategorias(const std::vector<TMarcada>& marcadas);
    void ImportarPropiedades(const std::vector<TMarcada>& marcadas);
    void ImportarValoresPropiedades(const std::vector<TMarcada>& marcadas);
    void ImportarCombinaciones(const std::vector<TMarcada>& marcadas);
    void ImportarValoresDePropiedad(const std::string& idAtributo);

    // A text for the memo or the log: the key and secret never reach either.
    std::string Limpio(std::string texto) const;
    void Log(int nivel, const std::string& texto);
    void Info(const std::string& texto);
    void Linea(int nivel, const std::string& texto) {
        Info(texto);
        Log(nivel, texto);
    }
    void Habilitar(bool habilitado);
    void Progreso(int posicion, int total);
    RestWC::TPeticion Peticion(const std::string& contentType = "application/json");

    TPrestaShopServerData& FDm;
    TInterfazVentana* FUI = nullptr;
    TControladorRejilla FRejilla;
    db::Transaction FTransaccion;
    db::Query FQuery;
    net::HttpClient FHttp;

    // Settings read when the window is built; FErrorAjustes says why they
    // cannot be used (no https:// address).
    RestWC::TAjustes FAjustes;
    std::string FErrorAjustes;
    std::string FPedidoMinimo;
    bool FPedidosEstado = false;
    int FDecimales = 2;
    std::string FIvaImportacion = "21";

    bool FTodosMarcados = false;
    bool FOcupado = false;
    std::string FUltimaDireccion;
    int FTotalProgreso = 0;
    int FPosicionProgreso = 0;
};
