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
// A load or an import run disables the kind box, the refresh and import
// buttons, the search and the grid, and the controller refuses a kind
// change or a second run while one is in progress (pending window messages
// are processed between rows). A run walks the ids that were marked when it
// started, never the list itself.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "desktop/ControladorRejilla.h"
#include "platform/db/Query.h"
#include "platform/db/Database.h"
#include "platform/net/HttpClient.h"
#include "shopdata/WebServicePS.h"

class TInterfazVentana;
class TPrestaShopServerData;

class TControladorPrestaShopImportacion {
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

    // The kind box's items, "-- SELECCIONAR --" first.
    static const std::vector<std::string>& Tipos();

    TControladorPrestaShopImportacion(TPrestaShopServerData& dm, TInterfazVentana* ui = nullptr);
    ~TControladorPrestaShopImportacion();
    TControladorPrestaShopImportacion(const TControladorPrestaShopImportacion&) = delete;
    TControladorPrestaShopImportacion& operator=(const TControladorPrestaShopImportacion&) = delete;

    void Interfaz(TInterfazVentana* ui) { FUI = ui; }
    TControladorRejilla& Rejilla() { return FRejilla; }
    int TipoElemento() const { return FRejilla.TipoElemento(); }
    bool Ocupado() const { return FOcupado; }

    // Shows a kind (-1 to 6): saves the layout of the kind shown, sets up the
    // new kind's columns, loads its list from the shop, reapplies the layout
    // and the filter. Refused (false) while a load or a run is in progress.
    bool CambiarTipoElemento(int tipo);
    // The refresh button: the kind shown, loaded again.
    bool Refrescar() { return CambiarTipoElemento(TipoElemento()); }

    // A click on a cell of a list row: on "importar" it toggles the row's
    // mark; for option values, the mark of every value of the same option
    // that the filter shows.
    void ClickCelda(std::size_t fila, const std::string& campo);
    // A click on the "importar" title: marks every row the filter shows,
    // the next click unmarks them.
    void ClickTituloMarca();

    // The import button: imports the marked rows of the kind shown and
    // loads the list again. Refused (false) while a load or a run is in
    // progress.
    bool ImportarElementos();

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

    // The address of the last list request as the memo showed it (the key's
    // value masked).
    const std::string& UltimaDireccion() const { return FUltimaDireccion; }

private:
    // Disables the window's controls for a load or a run and enables them
    // again, whatever happens.
    class TEnCurso {
    public:
        explicit TEnCurso(TControladorPrestaShopImportacion& c) : FC(c) {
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
        TControladorPrestaShopImportacion& FC;
    };

    struct TMarcada {
        std::string id;
        std::string nombre;  // "name" of an option value
    };

    // Lists.
    void ConfigurarColumnas();
    void CargarElementos();
    void CargarListaTienda(const std::string& recurso, const std::string& display);
    void AgregarFila(const std::string& recurso, pugi::xml_node entrada);
    void AgregarCombinacion(pugi::xml_node entrada);
    void AgregarPedido(pugi::xml_node entrada);
    std::string GetNodoIdioma(const std::string& nombre, pugi::xml_node nodo) const;
    std::string Precio(pugi::xml_node entrada, const char* campo) const;

    // Runs.
    std::vector<TMarcada> Marcadas() const;
    void ImportarPedidos(const std::vector<TMarcada>& marcadas);
    void ImportarClientes(const std::vector<TMarcada>& marcadas);
    void ImportarProductos(const std::vector<TMarcada>& marcadas);
    void ImportarCategorias(const std::vector<TMarcada>& marcadas);
    void ImportarPropiedades(const std::vector<TMarcada>& marcadas);
    void ImportarValoresPropiedades(const std::vector<TMarcada>& marcadas);
    void ImportarCombinaciones(const std::vector<TMarcada>& marcadas);
    void ImportarValoresDePropiedad(const std::string& idOpcion);
    // Imports one value of an option's list into its linked property:
    // the new value row and its link row, committed together.
    void ImportarValorDePropiedad(const std::string& idOpcion, pugi::xml_node valorShop, const std::string& nombre);
    // Each marked row in its own failure scope on the window's transaction:
    // committed when `importar` returns, rolled back when it raises, and
    // then reported with `exito` or `fallo`.
    void Recorrer(const std::vector<TMarcada>& marcadas, const std::function<void(const TMarcada&)>& importar,
                  const std::function<void(const TMarcada&)>& exito,
                  const std::function<void(const TMarcada&, const std::string&)>& fallo);

    void Log(int nivel, const std::string& texto);
    void Info(const std::string& texto) { FRejilla.MostrarInfo(texto); }
    void Habilitar(bool habilitado);
    void Progreso(int posicion, int total);
    bool CampoEnLista(const std::string& campo) const;

    TPrestaShopServerData& FDm;
    TInterfazVentana* FUI = nullptr;
    TControladorRejilla FRejilla;
    db::Transaction FTransaccion;
    db::Query FQuery;
    net::HttpClient FHttp;

    // Settings read when the window is built.
    WebServicePS::TAjustes FAjustes;
    std::string FIdIdioma;
    std::string FPedidoMinimo;
    std::string FPedidoMaximo;
    bool FPedidosEstado = false;
    int FDecimales = 2;

    bool FTodosMarcados = false;
    bool FOcupado = false;
    std::string FUltimaDireccion;
};
