#pragma once
// What the export windows of both shops share, without widgets: the
// settings read when the window is made (tariff, stock rule, warehouse,
// category check), the lists of products, properties, property values and
// variants with their link and synchronisation state, the marks and
// colours, the locks of a load or a run, the narrowing of a run to the
// marked rows and the writing of link rows. Each shop's window derives from
// it and adds its requests and the export of each kind.
//
// While a list loads or a run walks the list, the kind box, the refresh
// button, the filter, the grid and the run button are disabled, so nothing
// can rebuild the list under the walk. A run's requests (the window's own
// client's and the data module's) wait with the window painting
// (TEsperaCancelable): the user's input is refused but on "Cancelar", which
// ends the request under way and the run after the element in hand.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/grid/ConfiguracionRejilla.h"
#include "desktop/grid/ControladorRejilla.h"
#include "desktop/window/EsperaCancelable.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

class TInterfazVentana;
class TPrestaShopServerData;

class TControladorExportacion {
public:
    // Groups of controls the window enables and disables (TInterfazVentana::Habilitar).
    static constexpr const char* kTipo = "cbTipoElemento";
    static constexpr const char* kRefrescar = "bRefresh";
    static constexpr const char* kExportar = "bExportar";
    static constexpr const char* kBuscar = "acBuscar";
    static constexpr const char* kRejilla = "dbgPrestaShop";
    // The tariff and stock labels, shown for products and variants.
    static constexpr const char* kTarifaStock = "TarifaStock";
    // The two link check boxes, hidden for property values.
    static constexpr const char* kCasillas = "Casillas";
    // "Cancelar", enabled only while a run lasts.
    static constexpr const char* kCancelar = "bCancelar";

    enum TTipo : int {
        Ninguno = -1,
        Productos = 0,
        Propiedades = 1,
        Valores = 2,
        Combinaciones = 3,
    };

    struct TColor {
        int r = 0, g = 0, b = 0;
        bool operator==(const TColor& o) const { return r == o.r && g == o.g && b == o.b; }
    };

    // What tells one shop's window from the other's in the shared part.
    struct TVariante {
        // The items of the kind box, "-- SELECCIONAR --" first (kind -1).
        const std::vector<std::string>* tipos = nullptr;
        // Names of "Tarifa exportar" 0 to 5, and the text kept for any other value.
        std::vector<std::string> nombresTarifa;
        std::string tarifaFueraDeRango;
        // Title of the VAT column and whether "Sincronizado" of products is shown.
        std::string tituloIva;
        bool sincronizadoProductosVisible = true;
        TConfiguracionRejilla rejilla;
    };

    TControladorExportacion(TPrestaShopServerData& dm, TInterfazVentana& ui, TVariante variante);
    virtual ~TControladorExportacion();
    TControladorExportacion(const TControladorExportacion&) = delete;
    TControladorExportacion& operator=(const TControladorExportacion&) = delete;

    TControladorRejilla& Rejilla() { return FRejilla; }

    // Applies a kind (-1 to the last item): columns, list, filter boxes,
    // stored layout. Refused (false) while a load or a run is in progress.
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
    // The row's colour by its link state; none for property values and the
    // placeholder.
    std::optional<TColor> ColorFila(std::size_t fila) const;
    // A mark cell drawn inactive: products and variants already synchronised.
    bool MarcaInactiva(std::size_t fila) const;

    // "Exportar elementos seleccionados".
    virtual void Exportar() = 0;
    // "Cancelar" during a run: the request under way ends, the element in
    // hand is left as its export leaves a failure (rolled back, its link
    // not written) and the run ends there. Nothing when no run lasts.
    void Cancelar() { FEspera.Cancelar(); }

    static constexpr TColor kVerde{49, 171, 70};
    static constexpr TColor kNaranja{239, 121, 31};
    static constexpr TColor kGris{244, 244, 244};

protected:
    // --- lists (ControladorExportacionListas.cpp) ---
    // The columns of kinds -1 to 3; a shop with more kinds adds its own.
    virtual void ConfigurarColumnas(TControladorRejilla& r);
    // The statement of a kind beyond 3 (none here).
    virtual std::string SentenciaLista(int tipo);
    void CargarElementos(TControladorRejilla& r);
    std::string ColumnaTarifa(int tarifa) const;
    // Space on the mark of a kind beyond 3 flips it whatever its link state.
    virtual bool MarcaLibre(int tipo) const { return tipo == Valores; }

    // Reloads the kind shown (end of a run): new link states, marks gone.
    void Recargar();

    // A run, from its start to its end however it ends: the window busy,
    // its requests waiting as described above, "Cancelar" enabled; a run
    // that was cancelled says so in the memo and the log.
    class TEnExportacion {
    public:
        explicit TEnExportacion(TControladorExportacion& c);
        ~TEnExportacion();
        TEnExportacion(const TEnExportacion&) = delete;
        TEnExportacion& operator=(const TEnExportacion&) = delete;

    private:
        TControladorExportacion& FC;
    };
    // Whether the run was cancelled: the walk stops before the next row.
    bool Cancelada() const { return FEspera.Cancelada(); }

    // --- link rows ---
    // Runs `escribir` (the link statement and the marking) on the window's
    // transaction and commits; a failure is rolled back and tried once more,
    // and when that fails too the shop's id is kept for this element so that
    // the next export writes the link instead of creating the record again.
    bool EscribirEnlace(const std::string& clave, const std::string& id,
                        const std::function<void(const std::string& id)>& escribir, const std::string& error);
    std::optional<std::string> EnlacePendiente(const std::string& clave) const;
    // Links an article to the shop's product `id` (PS_ARTICULO, marked
    // synchronised) unless it already holds an id, through EscribirEnlace;
    // the panel line names `tienda`.
    bool EnlazarArticulo(const std::string& articulo, const std::string& id, const std::string& tienda);

    void Info(const std::string& texto);
    void Log(uint8_t nivel, const std::string& texto);
    const std::string& Valor(std::size_t fila, const char* campo) const;
    void Habilitar(bool habilitado);
    // Narrows the list to the marked rows it shows; their number.
    int FiltrarMarcados();
    // Marked product rows whose subfamily has no shop category.
    int ContarProductosSinCategoria();
    const std::vector<std::string>& ListaTipos() const { return *FVariante.tipos; }

    // The settings' keys, read at the first memo or log line: a window's
    // lines are many, and the settings cannot change while it is open.
    const std::vector<std::string>& Claves();

    TPrestaShopServerData& FDm;
    TInterfazVentana& FUI;
    std::optional<std::vector<std::string>> FClaves;
    TVariante FVariante;
    TControladorRejilla FRejilla;

    // Settings of section "PrestaShop", read when the window is made.
    bool FProductosVisibles = false;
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
    // The wait of a run's requests; each shop gives its observer to its client.
    TEsperaCancelable FEspera;

    // The window's transactions and queries on the ERP connection.
    db::Transaction FTransaccion;
    db::Query FQuery;
    db::Transaction FTransaccion2;
    db::Query FQuery2;
    // Shop ids whose link rows could not be written: element key -> id.
    std::map<std::string, std::string> FEnlacesPendientes;
};
