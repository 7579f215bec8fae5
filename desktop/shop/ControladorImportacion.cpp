/*
 * Drives a shop import window: it sets up the grid for an element kind, tracks which rows are
 * marked, and imports those rows through virtual methods that a derived class supplies. An import
 * copies the marked rows first, locks the window, hands the rows to the kind's method, and reloads
 * the list once the lock is gone. Those methods can walk their rows through Recorrer or
 * RecorrerArticulos, which share the one transaction held here. State shared between steps (busy,
 * loading, cancelled) is set and cleared by scope guards, so an exception cannot leave the window
 * locked, and the order in which the guards are destroyed matters.
 */
#include "desktop/shop/ControladorImportacion.h"

#include <exception>
#include <memory>
#include <utility>

#include "business/catalogue/Articulo.h"
#include "desktop/window/InterfazVentana.h"
#include "desktop/shop/RecorridoImportacion.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TextoLog.h"
#include "shopdata/TextoRespuesta.h"

// The order must follow TTipo, whose values are one less than the index here: "Clientes" is at
// index 4 and kClientes is 3. A new kind has to be added in both places.
const std::vector<std::string>& TControladorImportacion::Tipos() {
    static const std::vector<std::string> tipos{"-- SELECCIONAR --",      "Productos", "Propiedades",
                                                "Valores de propiedades", "Clientes",  "Categorias",
                                                "Combinaciones - Desgloses", "Pedidos"};
    return tipos;
}

TControladorImportacion::TControladorImportacion(TPrestaShopServerData& dm, TInterfazVentana* ui,
                                                 const TConfiguracionRejilla& rejilla)
    : FDm(dm), FUI(ui), FRejilla(rejilla, dm.FRutaIniConfig),
      FTransaccion(dm.AlmacenDB, {"read_committed", "rec_version", "nowait"}),
      FQuery(dm.AlmacenDB, FTransaccion) {
    FRejilla.Reloj([] { return rtl::FormatDateTime("hh:nn:ss", rtl::Now()); });
    FHttp.SetConnectionShare(dm.FConexiones);
    // A long list arrives in many pieces: the window keeps painting while
    // it does. The user's clicks are refused meanwhile, but "Cancelar"'s:
    // one that started another request from here would send it inside this
    // one, on the connections this one holds.
    FHttp.SetProgress(FEspera.Observador());
    auto ini = dm.Ini();
    FPedidoMinimo = rtl::Trim(ini->ReadString("PrestaShop", "Pedido minimo", "1"));
    FPedidosEstado = ini->ReadInteger("PrestaShop", "Pedidos estado", 0) != 0;
}

// Has to be called from the derived constructor, not from this class's own: CambiarTipoElemento is
// pure virtual here and has no implementation until the derived part is being built.
void TControladorImportacion::Iniciar() {
    try {
        FDm.LeerNDecimales();
        // If the reading above raises, this is skipped and FDecimales keeps its initial 2; the
        // window still opens, with the error in the memo.
        FDecimales = FDm.FNDecimales;
    } catch (const std::exception& e) {
        Info(std::string("Exception: ") + e.what());
    }
    FRejilla.CargarConfiguracionGrid();
    CambiarTipoElemento(kSeleccionar);
}

TControladorImportacion::~TControladorImportacion() {
    try {
        // What is still open at this point was not committed by a load or a run, so it is undone.
        // Exceptions stop here because a destructor must not let them out.
        if (FTransaccion.InTransaction()) FTransaccion.Rollback();
    } catch (...) {
    }
}

TControladorImportacion::TFinCarga::~TFinCarga() {
    FC.Progreso(0, 0);
    try {
        if (FC.FTransaccion.InTransaction()) FC.FTransaccion.Commit();
    } catch (...) {
    }
    FC.FRejilla.ListaModificada();
}

TControladorImportacion::TCargaCancelable::~TCargaCancelable() {
    try {
        // Covers a cancellation that ended the load before CargaCancelada or AvisarCancelacion
        // could report it. The flags are read here before the lines below reset them, so the memo
        // gets the line once per load.
        if (FC.FEspera.Cancelada() && !FC.FCancelacionAvisada) FC.Info("Carga de datos cancelada por el usuario");
    } catch (...) {
    }
    FC.FEspera.Terminar();
    FC.FCargando = false;
    FC.FCancelar = FC.FCancelacionAvisada = false;
    if (FC.FUI) FC.FUI->Habilitar(kGrupoCancelar, false);
}

void TControladorImportacion::AtenderPendiente() noexcept {
    try {
        // TEnCurso's destructor calls this while FOcupado is still true, so clicks handled here
        // are refused by the methods that test it. An exception from a handler is dropped, since
        // it would otherwise leave that destructor.
        rtl::ProcessMessages();
    } catch (...) {
    }
}

void TControladorImportacion::CancelarCarga() {
    // FCancelar concerns loads only. An import run does not set FCargando, so it learns of the
    // cancellation through FEspera alone.
    if (FCargando) FCancelar = true;
    FEspera.Cancelar();
}

bool TControladorImportacion::CargaCancelada() {
    // Messages are processed before the flags are tested, so a click already queued counts in this
    // same call. After a cancellation each further call returns true again, but without a second
    // memo line.
    rtl::ProcessMessages();
    if (!FCargando || !(FCancelar || FEspera.Cancelada())) return false;
    if (!FCancelacionAvisada) Info("Carga de datos cancelada por el usuario");
    FCancelacionAvisada = true;
    return true;
}

bool TControladorImportacion::AvisarCancelacion(const std::exception& e) {
    if (!TEsperaCancelable::EsCancelacion(e)) return false;
    // During a run FCargando is false, so nothing is written here; the guard in ImportarElementos
    // writes the run's own line when it ends.
    if (FCargando && !FCancelacionAvisada) Info("Carga de datos cancelada por el usuario");
    FCancelacionAvisada = true;
    return true;
}

// --- enabling, memo, log -------------------------------------------------------

void TControladorImportacion::Habilitar(bool habilitado) {
    if (!FUI) return;
    // The cancel group is left out on purpose: it is switched the opposite way, enabled by the
    // guards of a load or run while these groups are disabled.
    for (const char* g : {kGrupoTipo, kGrupoRefrescar, kGrupoBuscar, kGrupoImportar, kGrupoRejilla})
        FUI->Habilitar(g, habilitado);
}

void TControladorImportacion::Progreso(int posicion, int total) {
    if (FUI) FUI->Progreso(posicion, total);
}

// A memo line may carry a shop's answer: without the keys, and short.
void TControladorImportacion::Info(const std::string& texto) {
    FRejilla.MostrarInfo(TextoRespuesta::ParaMostrar(texto, Claves()));
}

void TControladorImportacion::Log(int nivel, const std::string& texto) {
    // Shop and database messages may hold commas and line breaks, which
    // would split the log's records.
    FDm.EscribirLog(static_cast<uint8_t>(nivel), true, "Sistema", "-",
                    TextoLog::Limpio(TextoRespuesta::SinClaves(texto, Claves())));
}

const std::vector<std::string>& TControladorImportacion::Claves() {
    if (!FClaves) FClaves = TextoRespuesta::Claves(FDm);
    return *FClaves;
}

// --- columns -------------------------------------------------------------------

void TControladorImportacion::ConfigurarColumnas() {
    std::vector<TColumnaRejilla> columnas;
    // The kind must already be set in FRejilla, because both the columns and the fields of the
    // list follow from it.
    const int tipo = FRejilla.TipoElemento();
    if (tipo == kSeleccionar) {
        columnas.push_back({"", "Seleccionar tipo de elemento", 658});
    } else {
        columnas.push_back({"importar", "Importar", 50});
        columnas.push_back({"id", "ID", 30});
        for (auto& c : ColumnasTipo(tipo)) columnas.push_back(std::move(c));
    }
    FRejilla.DefinirColumnas(std::move(columnas));
    // The empty list of the kind: one text field per column.
    std::vector<TCampoLista> campos;
    if (tipo != kSeleccionar)
        for (const auto& c : FRejilla.Columnas())
            campos.push_back({c.Campo, c.Campo == "description" ? std::size_t{1000} : std::size_t{255}});
    // Only the placeholder kind gets here without fields, as the others have at least "importar"
    // and "id". Its list stays closed, which is why the mark methods check for that.
    if (campos.empty())
        FRejilla.Lista().Cerrar();
    else
        FRejilla.Lista().Abrir(std::move(campos));
    FRejilla.ListaModificada();
}

// --- marks ---------------------------------------------------------------------

void TControladorImportacion::ClickCelda(std::size_t fila, const std::string& campo) {
    TModeloRejilla& lista = FRejilla.Lista();
    if (FOcupado || campo != "importar" || fila >= lista.NumFilas()) return;
    // Anything other than "S", an empty value included, counts as unmarked and becomes "S".
    auto alternar = [&](std::size_t f) { lista.Asignar(f, "importar", lista.Valor(f, "importar") == "S" ? "N" : "S"); };
    if (FRejilla.TipoElemento() == kValores) {
        // Every value of the option changes with the one clicked.
        const std::string opcion = lista.Valor(fila, "id_attribute_group");
        // Each row flips from its own state rather than copying the clicked one: marks S, N, N
        // become N, S, S.
        for (const std::size_t f : lista.FilasVisibles())
            if (lista.Valor(f, "id_attribute_group") == opcion) alternar(f);
    } else {
        alternar(fila);
    }
    FRejilla.ListaModificada();
}

void TControladorImportacion::ClickTituloMarca() {
    TModeloRejilla& lista = FRejilla.Lista();
    if (FOcupado || !lista.Abierta() || lista.IndiceCampo("importar") < 0) return;
    // The flag remembers the last title click and does not look at the rows. If all were marked
    // and the user then cleared one by hand, the next click unmarks the rest.
    FTodosMarcados = !FTodosMarcados;
    // The rows shown when the title was clicked; the view is rebuilt once,
    // after the last of them.
    for (const std::size_t f : lista.FilasVisibles()) lista.Asignar(f, "importar", FTodosMarcados ? "S" : "N");
    if (lista.NumVisibles() > 0) lista.IrA(0);
    FRejilla.ListaModificada();
}

// --- runs ----------------------------------------------------------------------

std::vector<TControladorImportacion::TMarcada> TControladorImportacion::Marcadas() const {
    std::vector<TMarcada> marcadas;
    const TModeloRejilla& lista = FRejilla.Lista();
    if (!lista.Abierta() || lista.IndiceCampo("importar") < 0) return marcadas;
    // The rows the filter shows, in the grid's order: a row hidden by the
    // search is not imported. A field the kind does not list reads empty.
    for (std::size_t p = 0; p < lista.NumVisibles(); ++p) {
        // Turns a position in the filtered view into a row of the list, which is the index Valor
        // expects.
        const std::size_t f = lista.FilaVisible(p);
        if (lista.Valor(f, "importar") != "S") continue;
        marcadas.push_back({lista.Valor(f, "id"), lista.Valor(f, "name"), lista.Valor(f, "id_attribute_group"),
                            lista.Valor(f, "id_product")});
    }
    return marcadas;
}

bool TControladorImportacion::PuedeEmpezar() const { return !FOcupado && !rtl::AnswerPending(); }

bool TControladorImportacion::ImportarElementos() {
    if (!PuedeEmpezar()) return false;
    const int tipo = FRejilla.TipoElemento();
    if (tipo == kSeleccionar) {
        // With the placeholder kind there is nothing to import: the guard is created and destroyed
        // at once, which handles pending messages and enables the controls again, and no list is
        // loaded.
        TEnCurso enCurso(*this);
        return true;
    }
    // Taken before the window is locked and messages are processed, so the run has its own list of
    // rows that later changes to the grid do not alter.
    const std::vector<TMarcada> marcadas = Marcadas();
    {
        TEnCurso enCurso(*this);
        // The run's requests, the window's own and those the data module
        // makes for it, wait as the loads do; "Cancelar" ends the one under
        // way and the run after the element in hand.
        struct TRunCancelable {
            TControladorImportacion& c;
            explicit TRunCancelable(TControladorImportacion& x) : c(x) {
                c.FEspera.Empezar();
                c.FDm.InstalarEspera(c.FEspera.Observador());
                if (c.FUI) c.FUI->Habilitar(kGrupoCancelar, true);
            }
            ~TRunCancelable() {
                try {
                    if (c.FUI) c.FUI->Habilitar(kGrupoCancelar, false);
                    c.FDm.QuitarEspera();
                    // Asked before Terminar closes the wait. Terminar stands outside the try, so
                    // it runs even when one of these calls raises.
                    if (c.FEspera.Cancelada()) c.Linea(1, TEsperaCancelable::kCancelado);
                } catch (...) {
                }
                c.FEspera.Terminar();
            }
            TRunCancelable(const TRunCancelable&) = delete;
            TRunCancelable& operator=(const TRunCancelable&) = delete;
        } cancelable(*this);
        // A refusal skips only the import; the list is still reloaded and the method returns true.
        if (PuedeImportar(marcadas)) {
            switch (tipo) {
                case kProductos: ImportarProductos(marcadas); break;
                case kPropiedades: ImportarPropiedades(marcadas); break;
                case kValores: ImportarValoresPropiedades(marcadas); break;
                case kClientes: ImportarClientes(marcadas); break;
                case kCategorias: ImportarCategorias(marcadas); break;
                case kCombinaciones: ImportarCombinaciones(marcadas); break;
                case kPedidos: ImportarPedidos(marcadas); break;
                default: break;
            }
        }
    }
    // Imported elements are linked now: the reload leaves them out.
    CambiarTipoElemento(tipo);
    return true;
}

void TControladorImportacion::Recorrer(const std::vector<TMarcada>& marcadas,
                                       const std::function<void(const TMarcada&)>& importar,
                                       const std::function<void(const TMarcada&)>& exito,
                                       const std::function<void(const TMarcada&, const std::string&)>& fallo) {
    // The walk works with indexes only; these lambdas turn each one back into its row. They hold
    // references to the arguments, so they are valid only during this call.
    TRecorridoImportacion::Recorrer(
        FTransaccion, marcadas.size(), [&](std::size_t i) { importar(marcadas[i]); },
        [&](std::size_t i) { exito(marcadas[i]); },
        [&](std::size_t i, const std::string& mensaje) { fallo(marcadas[i], mensaje); },
        [this](const std::string& texto) { Info(texto); });
}

void TControladorImportacion::RecorrerArticulos(const std::vector<TMarcada>& marcadas,
                                                const std::function<void(const TMarcada&, TArticulo&)>& importar,
                                                const std::function<void(const TMarcada&)>& exito,
                                                const std::function<void(const TMarcada&, const std::string&)>& fallo) {
    Recorrer(
        marcadas,
        [&](const TMarcada& m) {
            std::unique_ptr<TArticulo> articulo = TArticulo::CrearConAdjuntos();
            struct TLiberar {
                TArticulo& a;
                ~TLiberar() { TArticulo::LiberarAdjuntos(a); }
            } liberar{*articulo};
            articulo->Limpiar();
            importar(m, *articulo);
        },
        exito, fallo);
}
