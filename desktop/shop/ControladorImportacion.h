#pragma once
// What the import windows of both shops share, without widgets: the element
// kinds and the kind box's items, the grid and its columns, the marks, the
// locks of a load or a run, the marked rows a run walks and the walk itself
// (TRecorridoImportacion), the memo and the log. Each shop's window derives
// from it and adds its list requests, its settings and the import of each
// kind through its mapping.
//
// A load or an import run disables the kind box, the refresh and import
// buttons, the search and the grid, and the controller refuses a kind
// change or a second run while one is in progress (pending window messages
// are processed between rows), and the window refuses to close. While a
// list request waits for the shop's answer the window's messages are
// processed inside an rtl::AnswerWait (TEsperaCancelable): it paints, the
// user's input is refused (but a click on "Cancelar", which ends the
// request under way and the load or run with it), and no load or run of any
// window starts from there. A
// run walks the rows that were marked and shown when it started, never the
// list itself.
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <optional>
#include <vector>

#include "desktop/grid/ColumnaRejilla.h"
#include "desktop/grid/ConfiguracionRejilla.h"
#include "desktop/grid/ControladorRejilla.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "desktop/window/EsperaCancelable.h"
#include "desktop/window/InterfazVentana.h"
#include "platform/net/HttpClient.h"

class TArticulo;
class TInterfazVentana;
class TPrestaShopServerData;

class TControladorImportacion {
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
    // Enabled only while a list loads.
    static constexpr const char* kGrupoCancelar = "bCancelar";

    // The kind box's items, "-- SELECCIONAR --" first.
    static const std::vector<std::string>& Tipos();

    virtual ~TControladorImportacion();
    TControladorImportacion(const TControladorImportacion&) = delete;
    TControladorImportacion& operator=(const TControladorImportacion&) = delete;

    void Interfaz(TInterfazVentana* ui) { FUI = ui; }
    TControladorRejilla& Rejilla() { return FRejilla; }
    int TipoElemento() const { return FRejilla.TipoElemento(); }
    bool Ocupado() const { return FOcupado; }

    // Shows a kind (-1 to 6): saves the layout of the kind shown, sets up the
    // new kind's columns, loads its list from the shop, reapplies the layout
    // and the filter. Refused (false) while a load or a run is in progress,
    // or a request waits for its answer (see PuedeEmpezar).
    virtual bool CambiarTipoElemento(int tipo) = 0;
    // The refresh button: the kind shown, loaded again.
    bool Refrescar() { return CambiarTipoElemento(TipoElemento()); }

    // A click on a cell of a list row: on "importar" it toggles the row's
    // mark; for option values (terms), the mark of every value of the same
    // option that the filter shows.
    void ClickCelda(std::size_t fila, const std::string& campo);
    // A click on the "importar" title: marks every row the filter shows,
    // the next click unmarks them.
    void ClickTituloMarca();

    // The "Cancelar" button while a list loads or a run imports: the
    // request under way ends; a load keeps the rows of the pages read, a run
    // stops after the element in hand (rolled back whole when its request
    // was cut). The window stays usable. Nothing happens when neither is in
    // progress.
    void CancelarCarga();
    bool Cargando() const { return FCargando; }

    // The import button: imports the marked rows of the kind shown and
    // loads the list again. Refused (false) while a load or a run is in
    // progress.
    bool ImportarElementos();

    // The address of the last list request as the memo showed it (without
    // the credentials).
    const std::string& UltimaDireccion() const { return FUltimaDireccion; }

protected:
    TControladorImportacion(TPrestaShopServerData& dm, TInterfazVentana* ui, const TConfiguracionRejilla& rejilla);
    // The end of the shop's constructor: the number of decimals, the stored
    // grid layout and the placeholder kind.
    void Iniciar();
    // Whether a load or a run may start: none in progress here, and none
    // waiting for an answer anywhere on this thread (rtl::AnswerWait).
    bool PuedeEmpezar() const;

    // Input still queued when the load or run ends (the program's hook
    // drops it during a wait; another hook may queue it) is handled before
    // the window is free again: refused as during the rest of the load,
    // instead of being carried out afterwards (an Escape that closes the
    // window and loses the list just loaded).
    void AtenderPendiente() noexcept;

    // Disables the window's controls for a load or a run and enables them
    // again, whatever happens; the input queued meanwhile is refused.
    class TEnCurso {
    public:
        explicit TEnCurso(TControladorImportacion& c) : FC(c) {
            FC.FOcupado = true;
            FC.Habilitar(false);
        }
        ~TEnCurso() {
            FC.AtenderPendiente();
            FC.FOcupado = false;
            FC.Habilitar(true);
        }
        TEnCurso(const TEnCurso&) = delete;
        TEnCurso& operator=(const TEnCurso&) = delete;

    private:
        TControladorImportacion& FC;
    };

    // The end of a list load, whatever happens: the progress bar cleared,
    // the look-ups' transaction ended, the grid told.
    class TFinCarga {
    public:
        explicit TFinCarga(TControladorImportacion& c) : FC(c) {}
        ~TFinCarga();
        TFinCarga(const TFinCarga&) = delete;
        TFinCarga& operator=(const TFinCarga&) = delete;

    private:
        TControladorImportacion& FC;
    };

    // A list load that can be cancelled between its pages: the "Cancelar"
    // button is enabled while it lasts.
    class TCargaCancelable {
    public:
        explicit TCargaCancelable(TControladorImportacion& c) : FC(c) {
            FC.FCargando = true;
            FC.FCancelar = FC.FCancelacionAvisada = false;
            FC.FEspera.Empezar();
            if (FC.FUI) FC.FUI->Habilitar(kGrupoCancelar, true);
        }
        ~TCargaCancelable();
        TCargaCancelable(const TCargaCancelable&) = delete;
        TCargaCancelable& operator=(const TCargaCancelable&) = delete;

    private:
        TControladorImportacion& FC;
    };
    // Between two pages of a load: pending window messages are processed
    // (the "Cancelar" click among them); true when the user cancelled, which
    // the memo then says.
    bool CargaCancelada();
    // Whether `e` is the end of the request under way by "Cancelar" (or the
    // end of the program); the memo then says so, once.
    bool AvisarCancelacion(const std::exception& e);

    // A marked row as the run reads it.
    struct TMarcada {
        std::string id;
        std::string nombre;    // "name"
        std::string atributo;  // "id_attribute_group" of a value
        std::string producto;  // "id_product" of a variant
    };

    // The kind's columns after "importar" and "id": field, title, width.
    virtual std::vector<TColumnaRejilla> ColumnasTipo(int tipo) const = 0;
    void ConfigurarColumnas();

    // Whether a run may start; a shop that cannot reach its shop says why.
    virtual bool PuedeImportar(const std::vector<TMarcada>&) { return true; }
    virtual void ImportarPedidos(const std::vector<TMarcada>& marcadas) = 0;
    virtual void ImportarClientes(const std::vector<TMarcada>& marcadas) = 0;
    virtual void ImportarProductos(const std::vector<TMarcada>& marcadas) = 0;
    virtual void ImportarCategorias(const std::vector<TMarcada>& marcadas) = 0;
    virtual void ImportarPropiedades(const std::vector<TMarcada>& marcadas) = 0;
    virtual void ImportarValoresPropiedades(const std::vector<TMarcada>& marcadas) = 0;
    virtual void ImportarCombinaciones(const std::vector<TMarcada>& marcadas) = 0;

    std::vector<TMarcada> Marcadas() const;
    // Each marked row in its own failure scope on the window's transaction:
    // committed when `importar` returns, rolled back when it raises, and
    // then reported with `exito` or `fallo`.
    void Recorrer(const std::vector<TMarcada>& marcadas, const std::function<void(const TMarcada&)>& importar,
                  const std::function<void(const TMarcada&)>& exito,
                  const std::function<void(const TMarcada&, const std::string&)>& fallo);
    // The same walk for products: each row's mapping fills a new, cleared
    // article with its attached objects, freed whatever happens.
    void RecorrerArticulos(const std::vector<TMarcada>& marcadas,
                           const std::function<void(const TMarcada&, TArticulo&)>& importar,
                           const std::function<void(const TMarcada&)>& exito,
                           const std::function<void(const TMarcada&, const std::string&)>& fallo);

    // A text for the memo or the log: a shop's secrets never reach either.
    void Log(int nivel, const std::string& texto);
    void Info(const std::string& texto);
    void Linea(int nivel, const std::string& texto) {
        Info(texto);
        Log(nivel, texto);
    }
    void Habilitar(bool habilitado);
    void Progreso(int posicion, int total);

    // The settings' keys, read at the first memo or log line: a window's
    // lines are many, and the settings cannot change while it is open.
    const std::vector<std::string>& Claves();

    TPrestaShopServerData& FDm;
    TInterfazVentana* FUI = nullptr;
    std::optional<std::vector<std::string>> FClaves;
    TControladorRejilla FRejilla;
    db::Transaction FTransaccion;
    db::Query FQuery;
    // The wait of the window's requests (its own client's and, during a
    // run, the data module's).
    TEsperaCancelable FEspera;
    net::HttpClient FHttp;

    // Settings read when the window is built.
    std::string FPedidoMinimo;
    bool FPedidosEstado = false;
    int FDecimales = 2;

    bool FTodosMarcados = false;
    bool FOcupado = false;
    bool FCargando = false;
    bool FCancelar = false;
    bool FCancelacionAvisada = false;
    std::string FUltimaDireccion;
};
