#pragma once
// The PrestaShop export window without widgets: the administrator chooses
// an element kind, the window lists the ERP's elements of that kind with
// their link and synchronisation state, the administrator marks rows and
// the run creates in the shop what is not linked yet and updates what is.
//
// It owns the grid mechanics (TControladorRejilla), its own transactions on
// the data module's ERP connection and its own writing HTTP client; what it
// shares with the service's export jobs (stock rule, pending-order guard,
// stock, additional tariff, picture walk) it calls from sync/ and shopdata/.
//
// While a list loads or a run walks the list, the kind box, the refresh
// button, the filter, the grid and the run button are disabled, so nothing
// can rebuild the list under the walk.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "desktop/ControladorRejilla.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"
#include "shopdata/WebServicePS.h"

class TInterfazVentana;
class TPrestaShopServerData;

class TControladorExportacionPS {
public:
    // Groups of controls the window enables and disables (TInterfazVentana::Habilitar).
    static constexpr const char* kTipo = "cbTipoElemento";
    static constexpr const char* kRefrescar = "bRefresh";
    static constexpr const char* kExportar = "bExportar";
    static constexpr const char* kBuscar = "acBuscar";
    static constexpr const char* kRejilla = "dbgPrestaShop";
    // The tariff and stock labels, shown for products, variants and offers.
    static constexpr const char* kTarifaStock = "TarifaStock";
    // The two link check boxes, hidden for property values.
    static constexpr const char* kCasillas = "Casillas";

    enum TTipo : int {
        Ninguno = -1,
        Productos = 0,
        Propiedades = 1,
        Valores = 2,
        Combinaciones = 3,
        PreciosEspecificos = 4,
    };

    struct TColor {
        int r = 0, g = 0, b = 0;
        bool operator==(const TColor& o) const { return r == o.r && g == o.g && b == o.b; }
    };

    TControladorExportacionPS(TPrestaShopServerData& dm, TInterfazVentana& ui);
    ~TControladorExportacionPS();
    TControladorExportacionPS(const TControladorExportacionPS&) = delete;
    TControladorExportacionPS& operator=(const TControladorExportacionPS&) = delete;

    TControladorRejilla& Rejilla() { return FRejilla; }

    // The items of the kind box, "-- SELECCIONAR --" first (kind -1).
    static const std::vector<std::string>& Tipos();
    // Applies a kind (-1 to 4): columns, list, filter boxes, stored layout.
    // Refused (false) while a load or a run is in progress.
    bool CambiarTipoElemento(int tipo);
    // Loads the kind shown again (the refresh button).
    bool Refrescar() { return CambiarTipoElemento(FRejilla.TipoElemento()); }
    int TipoElemento() const { return FRejilla.TipoElemento(); }
    bool Ocupado() const { return FOcupado; }

    // Texts of the labels beside "Tarifa de venta:" and "Stock:".
    const std::string& TextoTarifa() const { return FTextoTarifa; }
    const std::string& TextoStock() const { return FTextoStock; }

    // --- marks -----------------------------------------------------------
    // A click on a cell of the list row `fila`, the Space key on it, a click
    // on the title of a mark column.
    void PulsarCelda(std::size_t fila, const std::string& campo);
    void PulsarEspacio(std::size_t fila, const std::string& campo);
    void PulsarTituloMarca(const std::string& campo);
    // The row's colour by its link state (kinds 0, 1, 3, 4); none for kind
    // 2 and the placeholder.
    std::optional<TColor> ColorFila(std::size_t fila) const;
    // A mark cell drawn inactive: products and variants already synchronised.
    bool MarcaInactiva(std::size_t fila) const;

    // --- run ---------------------------------------------------------------
    // "Exportar elementos seleccionados": the template of the kind, then each
    // marked row the filter shows; the list is loaded again at the end.
    void Exportar();

    static constexpr TColor kVerde{49, 171, 70};
    static constexpr TColor kNaranja{239, 121, 31};
    static constexpr TColor kGris{244, 244, 244};

private:
    // The answer to a creation, as the element's export reads it.
    struct TCreacion {
        bool creado = false;   // the shop holds the new record
        std::string id;        // its id ("" when the answer gave none)
        int status = 0;
        std::string texto;     // the answer's text (without a leading tab)
    };

    // --- lists (ControladorExportacionPSListas.cpp) ---
    void ConfigurarColumnas(TControladorRejilla& r);
    void CargarElementos(TControladorRejilla& r);
    std::string ColumnaTarifa(int tarifa) const;

    // --- requests (ControladorExportacionPSPeticiones.cpp) ---
    WebServicePS::TAjustes Ajustes();
    // "resource/..." after "/api/"; the key as the setting asks.
    std::string Url(const WebServicePS::TAjustes& a, const std::string& ruta,
                    WebServicePS::TFormaClave forma = WebServicePS::TFormaClave::BarraTrasId) const;
    net::HttpResponse Pedir(net::Method metodo, const std::string& url, const std::string& cuerpo = {});
    // POST of the filled document to "resource"; a 200 instead of 201 is
    // checked in the shop (the id it answered read back) before it counts as
    // a failure, so that a rerun does not create the record twice.
    TCreacion Crear(const std::string& recurso, const char* elemento, int tipoDebug, pugi::xml_node raiz);
    // GET of "resource/id" into `doc`; the answer (status other than 200: nothing loaded).
    net::HttpResponse Leer(const std::string& ruta, pugi::xml_document& doc);
    // PUT of the document to "resource/id".
    net::HttpResponse Escribir(const std::string& ruta, int tipoDebug, pugi::xml_node raiz);
    static std::string SinTabulador(std::string texto);

    // --- link rows ---
    // Runs `escribir` (the link statement and the marking) on the window's
    // transaction and commits; a failure is rolled back and tried once more,
    // and when that fails too the shop's id is kept for this element so that
    // the next export writes the link instead of creating the record again.
    bool EscribirEnlace(const std::string& clave, const std::string& id,
                        const std::function<void(const std::string& id)>& escribir, const std::string& error);
    std::optional<std::string> EnlacePendiente(const std::string& clave) const;

    // --- kinds ---
    void ExportarFila(std::size_t fila, pugi::xml_node raiz);
    void ExportarFilaProducto(std::size_t fila, pugi::xml_node raiz);
    void CrearProducto(std::size_t fila, class TArticulo& articulo, pugi::xml_node raiz);
    void EnlazarProducto(const std::string& articulo, const std::string& id);
    void ActualizarProducto(std::size_t fila, const std::string& id);
    void EnviarStockProducto(std::size_t fila, const std::string& id);
    void ExportarFilaPropiedad(std::size_t fila, pugi::xml_node raiz);
    void ExportarValoresDePropiedad(const std::string& propiedad);
    void ExportarFilaValorPropiedad(std::size_t fila, pugi::xml_node raiz);
    void CrearValorPropiedad(pugi::xml_node raiz, const std::string& propiedad, const std::string& valor);
    void ExportarFilaCombinacion(std::size_t fila, pugi::xml_node raiz);
    void ActualizarCombinacion(std::size_t fila, const std::string& id);
    void EnviarStockCombinacion(std::size_t fila, const std::string& id);
    void ExportarFilaPrecioEspecifico(std::size_t fila, pugi::xml_node raiz);
    void ExportarImagenes(const std::string& articulo);

    void Info(const std::string& texto);
    void Log(uint8_t nivel, const std::string& texto);
    const std::string& Valor(std::size_t fila, const char* campo) const;
    void Habilitar(bool habilitado);
    int FiltrarMarcados();
    int ContarProductosSinCategoria();

    TPrestaShopServerData& FDm;
    TInterfazVentana& FUI;
    TControladorRejilla FRejilla;

    // Settings of section "PrestaShop", read when the window is made.
    bool FProductosVisibles = false;
    std::string FUrlPrestaShop;
    std::string FApiKey;
    int FStockExportar = -1;
    std::string FAlmacenPrestaShop;
    int FTarifaExportar = 0;
    bool FSubfamiliaAsociada = false;
    bool FTraspasarTarifaAdicional = false;
    int FTarifaAdicional = 0;
    std::vector<std::string> FAlmacenesExportacion;
    std::string FTextoTarifa;
    std::string FTextoStock;

    bool FTodosMarcados = false;
    bool FTodosActivo = true;
    bool FOcupado = false;

    // The window's transactions and queries on the ERP connection.
    db::Transaction FTransaccion;
    db::Query FQuery;
    db::Transaction FTransaccion2;
    db::Query FQuery2;
    net::HttpClient FCliente;
    // Shop ids whose link rows could not be written: element key -> id.
    std::map<std::string, std::string> FEnlacesPendientes;
};
