/*
 * Holds a grid's state in plain members and tells the bound interface after a change, so it also
 * works with no interface bound. A kind change runs through most of it: the old layout is written,
 * the callback sets the new columns, the stored layout is laid over them, and the rows are
 * filtered last. FSeccion ties the state to the layout file, and nothing is saved while it is
 * empty. The filter controls exist twice, FControles as shown and FBuscado as last applied, so a
 * re-read can repeat a search while the user types the next one.
 */
#include "desktop/grid/ControladorRejilla.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "desktop/grid/DisposicionRejilla.h"
#include "desktop/grid/FiltroRejilla.h"
#include "desktop/grid/InterfazRejilla.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/TextoRespuesta.h"

namespace {

// How often pending window messages are processed while a file is written:
// often enough for the window to paint, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kIntervaloMensajes{20};

}  // namespace

// The default clock gives MostrarInfo something to call when Reloj is not used; an empty
// std::function would throw.
TControladorRejilla::TControladorRejilla(TConfiguracionRejilla config, const std::string& rutaIniConfig)
    : FConfig(std::move(config)),
      FIni(std::make_unique<rtl::IniFile>(rutaIniConfig, rtl::IniFile::Mode::WriteThrough)),
      FReloj([] { return rtl::FormatDateTime("hh:nn:ss", rtl::Now()); }) {}

TControladorRejilla::~TControladorRejilla() = default;

// Takes a pointer to a notice without arguments, so a single null check serves them all.
// FiltrosBloqueados carries an argument, so BloquearFiltros does its own check.
void TControladorRejilla::Avisar(void (TInterfazRejilla::*aviso)()) {
    if (FUI) (FUI->*aviso)();
}

// --- kind -----------------------------------------------------------------

void TControladorRejilla::CambiarTipoElemento(int tipo, const std::string& titulo,
                                              const std::function<void(TControladorRejilla&)>& cargar,
                                              bool ultimaBusqueda) {
    // Has to run first: it writes the columns and controles under the section of the kind still
    // shown, and both change further down.
    GuardarConfiguracionGrid();
    // Until the new kind's layout is loaded nothing shown belongs to a
    // section: a failed load, or the placeholder, never overwrites the
    // layout of the kind shown before.
    FSeccion.clear();
    // With no order field, the first title click on the new list sorts ascending, since
    // OrdenarPorCampo reverses only a repeated field.
    FCampoOrden.clear();
    FOrdenAscendente = true;
    FClickTitulo = false;
    FLista.QuitarIndice();
    BloquearFiltros(false);
    FTipoElemento = tipo;
    FTituloTipo = titulo;
    // Comes before the next two calls because the column boxes are filled from the columns set
    // here, and the stored layout is applied to them.
    if (cargar) cargar(*this);
    CargarCamposFiltro();
    CargarConfiguracionGrid();
    if (ultimaBusqueda) {
        // The search's own values; the check boxes apply when clicked, so
        // theirs are always the ones shown.
        TControlesFiltro c = FBuscado;
        // Changes a copy: FBuscado keeps the last search as it was, so a further re-read can
        // repeat it again.
        c.MostrarEnlazados = FControles.MostrarEnlazados;
        c.OcultarSincronizados = FControles.OcultarSincronizados;
        Filtrar(c);
    } else {
        AplicarFiltro();
    }
}

// --- list and columns --------------------------------------------------------

void TControladorRejilla::DefinirColumnas(std::vector<TColumnaRejilla> columnas) {
    FColumnas = std::move(columnas);
    Avisar(&TInterfazRejilla::ColumnasCambiadas);
}

// `hasta` is the index the column has afterwards, in both directions: with A B C D, moving 0 to 2
// erases A, leaving B C D, and inserts it at 2, giving B C A D.
void TControladorRejilla::MoverColumna(std::size_t desde, std::size_t hasta) {
    if (desde >= FColumnas.size() || hasta >= FColumnas.size() || desde == hasta) return;
    TColumnaRejilla col = std::move(FColumnas[desde]);
    FColumnas.erase(FColumnas.begin() + static_cast<std::ptrdiff_t>(desde));
    FColumnas.insert(FColumnas.begin() + static_cast<std::ptrdiff_t>(hasta), std::move(col));
    Avisar(&TInterfazRejilla::ColumnasCambiadas);
}

void TControladorRejilla::AnchoColumna(std::size_t columna, int ancho) {
    // A negative width is refused, as -1 in the stored layout means a hidden column. Unlike the
    // other column changes, this one sends no notice.
    if (columna >= FColumnas.size() || ancho < 0) return;
    FColumnas[columna].Ancho = ancho;
}

bool TControladorRejilla::VisibleColumna(std::size_t columna, bool visible) {
    if (columna >= FColumnas.size()) return false;
    // The shown columns are counted only when a shown one is about to go; hiding a column that is
    // already hidden goes through and returns true.
    if (!visible && FColumnas[columna].Visible &&
        std::count_if(FColumnas.begin(), FColumnas.end(), [](const TColumnaRejilla& c) { return c.Visible; }) <= 1)
        return false;
    FColumnas[columna].Visible = visible;
    Avisar(&TInterfazRejilla::ColumnasCambiadas);
    return true;
}

void TControladorRejilla::ListaModificada() {
    // The status text is renewed before the list notice, so an interface that reads Estado in
    // ListaCambiada finds the new count.
    ActualizarEstado();
    Avisar(&TInterfazRejilla::ListaCambiada);
}

// --- information memo ----------------------------------------------------------

void TControladorRejilla::MostrarInfo(const std::string& texto) {
    // A line may carry a shop's answer: the memo shows its start.
    FUltimaLinea = FReloj() + " - " + TextoRespuesta::Recortado(texto);
    FLineasInfo.push_front(FUltimaLinea);
    Avisar(&TInterfazRejilla::InfoCambiada);
}

std::string TControladorRejilla::Info() const {
    std::string r;
    for (const auto& l : FLineasInfo) {
        // A memo line holds at least " - ", so the text is empty only before the first line and no
        // break is left at either end.
        if (!r.empty()) r += "\r\n";
        r += l;
    }
    return r;
}

// --- filter ----------------------------------------------------------------------

void TControladorRejilla::Controles(const TControlesFiltro& controles) {
    // The offered titles come from the columns, not from the widgets, so they are set aside during
    // the copy and the caller's own TitulosCampos is ignored.
    auto titulos = std::move(FControles.TitulosCampos);
    FControles = controles;
    FControles.TitulosCampos = std::move(titulos);
}

void TControladorRejilla::CargarCamposFiltro() {
    FControles.TitulosCampos.clear();
    // Hidden columns are offered too, so the user can search a field that is not on show.
    for (const auto& c : FColumnas) FControles.TitulosCampos.push_back(c.Titulo);
    // Refilled boxes choose nothing until the stored layout chooses.
    FControles.CampoFiltro.clear();
    FControles.CampoRango.clear();
    Avisar(&TInterfazRejilla::ControlesCambiados);
}

std::string TControladorRejilla::ObtenerCampoColumna(const std::string& titulo) const {
    for (const auto& c : FColumnas)
        if (c.Titulo == titulo) return c.Campo;
    return {};
}

void TControladorRejilla::AplicarFiltro() {
    // Kept even when the list is closed and Filtrar does nothing: it is the search that a kind
    // change with `ultimaBusqueda` repeats.
    FBuscado = FControles;
    Filtrar(FBuscado);
}

void TControladorRejilla::Filtrar(const TControlesFiltro& c) {
    // A list that is not open gets no filter, no new status text and no notice.
    if (!FLista.Abierta()) return;
    // A search needs both a text and a chosen column; with either missing, the field name handed
    // to the filter is empty.
    const std::string campoBusqueda =
        !c.Buscar.empty() && !c.CampoFiltro.empty() ? ObtenerCampoColumna(c.CampoFiltro) : std::string();
    // The upper bound decides whether there is a range: with Desde "10" and Hasta empty, the range
    // field stays empty and Desde picks no column.
    const std::string campoRango =
        !c.Hasta.empty() && !c.CampoRango.empty() ? ObtenerCampoColumna(c.CampoRango) : std::string();
    // The link check boxes count only if the configuration has them and does not exempt this kind;
    // otherwise the link field is passed empty, whatever the boxes say.
    const bool casillas = FConfig.CasillasEnlace && !FConfig.TiposSinCasillas.count(FTipoElemento);
    TFiltroRejilla filtro =
        TFiltroRejilla::Construir(campoBusqueda, c.Buscar, campoRango, c.Desde, c.Hasta, FConfig.CampoId,
                                  casillas ? FConfig.CampoEnlace : std::string(), c.MostrarEnlazados,
                                  c.OcultarSincronizados);
    // With nothing to filter by, the list gets no predicate at all. Otherwise the filter is moved
    // into the lambda, which then owns it and stays valid after this method returns.
    if (filtro.Vacio())
        FLista.Filtrar(nullptr);
    else
        FLista.Filtrar([filtro = std::move(filtro)](const TModeloRejilla& l, std::size_t f) {
            return filtro.Acepta(l, f);
        });
    ListaModificada();
}

void TControladorRejilla::ActualizarEstado() {
    FEstado = std::to_string(FLista.NumVisibles()) + " " + FTituloTipo;
    Avisar(&TInterfazRejilla::EstadoCambiado);
}

void TControladorRejilla::BloquearFiltros(bool bloquear) {
    // The flag is set with or without an interface, so FiltrosBloqueados gives the same answer in
    // both cases.
    FMarcasPendientes = bloquear;
    if (FUI) FUI->FiltrosBloqueados(bloquear);
}

// --- sort and marks ----------------------------------------------------------------

bool TControladorRejilla::EsColumnaMarca(std::size_t columna) const {
    if (columna >= FColumnas.size()) return false;
    const auto& m = FConfig.CamposMarca;
    return std::find(m.begin(), m.end(), FColumnas[columna].Campo) != m.end();
}

bool TControladorRejilla::ClickTitulo(std::size_t columna) {
    if (columna >= FColumnas.size() || EsColumnaMarca(columna)) return false;
    // Set before sorting, so it can already be seen from the ListaCambiada notice. It stays set
    // until OlvidarClickTitulo or a kind change.
    FClickTitulo = true;
    OrdenarPorCampo(FColumnas[columna].Campo);
    return true;
}

void TControladorRejilla::OrdenarPorCampo(const std::string& campo) {
    if (FLista.IndiceCampo(campo) < 0) return;
    // A new field starts ascending and a repeated one reverses: clicks on A, A, B give A
    // ascending, A descending, B ascending. A field the list does not have returned above, with
    // the order untouched.
    const bool ascendente = campo != FCampoOrden ? true : !FOrdenAscendente;
    FOrdenAscendente = ascendente;
    FLista.SeleccionarIndice(campo, ascendente);
    FCampoOrden = campo;
    Avisar(&TInterfazRejilla::ListaCambiada);
}

// Sends no notice. The recorded direction is the one the next click reverses: after an ascending
// mark on a field, OrdenarPorCampo with that field sorts it descending.
void TControladorRejilla::MarcarOrden(const std::string& campo, bool ascendente) {
    FCampoOrden = campo;
    FOrdenAscendente = ascendente;
}

bool TControladorRejilla::MarcarCelda(std::size_t columna) {
    // A negative Actual means no current row; it must be ruled out before the cast below, which
    // would turn -1 into a huge index.
    if (!EsColumnaMarca(columna) || FLista.Actual() < 0) return false;
    const auto fila = static_cast<std::size_t>(FLista.Actual());
    const std::string& campo = FColumnas[columna].Campo;
    // Whatever is not "S", an empty value included, becomes "S".
    FLista.Asignar(fila, campo, FLista.Valor(fila, campo) == "S" ? "N" : "S");
    ListaModificada();
    return true;
}

// --- layout --------------------------------------------------------------------------

void TControladorRejilla::CargarConfiguracionGrid() {
    // The placeholder leaves before FSeccion is set, so after a change to kind -1 the section
    // stays empty and later saves write nothing.
    if (FTipoElemento == -1) return;
    // Set before anything is read, so a kind whose layout could not be read still has a section to
    // be saved under.
    FSeccion = FConfig.SeccionBase + "\\" + FTituloTipo;
    try {
        // A stored title is taken only if the boxes offer it now; one from a column since renamed
        // or removed leaves the box empty. CargarCamposFiltro must therefore have filled the
        // titles first.
        auto elegir = [&](const char* clave, std::string& destino) {
            const std::string v = FIni->ReadString(FSeccion, clave, "");
            const auto& t = FControles.TitulosCampos;
            destino = !v.empty() && std::find(t.begin(), t.end(), v) != t.end() ? v : std::string();
        };
        elegir("ComboCampoFiltro", FControles.CampoFiltro);
        elegir("ComboCampoRango", FControles.CampoRango);
        if (FConfig.CasillasEnlace) {
            FControles.MostrarEnlazados = FIni->ReadInteger(FSeccion, "MostrarEnlazados", 0) != 0;
            FControles.OcultarSincronizados = FIni->ReadInteger(FSeccion, "OcultarSincronizados", 0) != 0;
        }
        // Section suffix and key prefix must be the same here as in GuardarConfiguracionGrid, or
        // the saved columns are not found.
        DisposicionRejilla::Aplicar(*FIni, FSeccion + FConfig.SufijoSeccionRejilla, FConfig.PrefijoClaveColumna,
                                    FColumnas);
    } catch (const std::exception& e) {
        MostrarInfo(std::string("No se ha podido leer la configuración de la lista: ") + e.what());
    }
    // Outside the try block, because a read that failed halfway may already have changed some
    // controls or columns.
    Avisar(&TInterfazRejilla::ColumnasCambiadas);
    Avisar(&TInterfazRejilla::ControlesCambiados);
}

void TControladorRejilla::GuardarConfiguracionGrid() {
    // Lets CambiarTipoElemento call this without asking whether a layout is on show.
    if (FSeccion.empty()) return;
    try {
        FIni->WriteString(FSeccion, "ComboCampoFiltro", FControles.CampoFiltro);
        FIni->WriteString(FSeccion, "ComboCampoRango", FControles.CampoRango);
        if (FConfig.CasillasEnlace) {
            FIni->WriteInteger(FSeccion, "MostrarEnlazados", FControles.MostrarEnlazados ? 1 : 0);
            FIni->WriteInteger(FSeccion, "OcultarSincronizados", FControles.OcultarSincronizados ? 1 : 0);
        }
        DisposicionRejilla::Guardar(*FIni, FSeccion + FConfig.SufijoSeccionRejilla, FConfig.PrefijoClaveColumna,
                                    FColumnas);
    } catch (const std::exception& e) {
        // The failure ends here as a memo line, so a layout that cannot be written does not stop a
        // kind change.
        MostrarInfo(std::string("No se ha podido guardar la configuración de la lista: ") + e.what());
    }
}

std::optional<TColocacionVentana> TControladorRejilla::LeerColocacion(const std::string& ventana) const {
    try {
        TColocacionVentana c;
        c.Ancho = FIni->ReadInteger(ventana, "Width", 0);
        c.Alto = FIni->ReadInteger(ventana, "Height", 0);
        // A missing size reads as 0 and makes the placement unusable. Left and Top are not
        // checked: negative values are normal on a monitor to the left of or above the main one.
        if (c.Ancho <= 0 || c.Alto <= 0) return std::nullopt;
        c.Izquierda = FIni->ReadInteger(ventana, "Left", 0);
        c.Arriba = FIni->ReadInteger(ventana, "Top", 0);
        c.Maximizada = FIni->ReadInteger(ventana, "Maximized", 0) == 1;
        return c;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void TControladorRejilla::GuardarColocacion(const std::string& ventana, const TColocacionVentana& c) {
    try {
        FIni->WriteInteger(ventana, "Left", c.Izquierda);
        FIni->WriteInteger(ventana, "Top", c.Arriba);
        FIni->WriteInteger(ventana, "Width", c.Ancho);
        FIni->WriteInteger(ventana, "Height", c.Alto);
        // LeerColocacion takes only 1 as maximised, so the flag and the key names have to stay in
        // step with it.
        FIni->WriteInteger(ventana, "Maximized", c.Maximizada ? 1 : 0);
    } catch (const std::exception& e) {
        MostrarInfo(std::string("No se ha podido guardar la posición de la ventana: ") + e.what());
    }
}

// --- export ------------------------------------------------------------------------------

TTablaExportable TControladorRejilla::TablaVisible() const {
    TTablaExportable t;
    t.Nombre = FTituloTipo;
    std::vector<int> campos;
    for (const auto& c : FColumnas) {
        if (!c.Visible) continue;
        t.Titulos.push_back(c.Titulo);
        // Looked up once per column rather than once per cell. A field the list lacks gives a
        // negative index, which becomes an empty cell below, so each row has as many values as
        // there are titles.
        campos.push_back(FLista.IndiceCampo(c.Campo));
    }
    const std::size_t n = FLista.NumVisibles();
    t.Filas.reserve(n);
    for (std::size_t p = 0; p < n; ++p) {
        const std::size_t fila = FLista.FilaVisible(p);
        std::vector<std::string> valores;
        valores.reserve(campos.size());
        for (int c : campos) valores.push_back(c < 0 ? std::string() : FLista.Valor(fila, static_cast<std::size_t>(c)));
        t.Filas.push_back(std::move(valores));
    }
    return t;
}

bool TControladorRejilla::Exportar(int tipo, const std::string& fichero, const TProgresoExportacion& progreso) {
    // Pending window messages are processed while the file is written; a
    // second export asked for meanwhile is not started.
    if (FExportando) return false;
    // Clears the flag on every way out, exceptions included. The assignment in the initialiser
    // both sets the flag and yields the reference the struct keeps.
    struct TEnExportacion {
        bool& f;
        ~TEnExportacion() { f = false; }
    } enExportacion{FExportando = true};
    bool ok = false;
    std::string error;
    // Any other type writes nothing and ends in the general error line below.
    if (tipo >= 1 && tipo <= 5) {
        // The rows are copied first: what happens in the window meanwhile
        // does not change what is written.
        const TTablaExportable tabla = TablaVisible();
        auto ultimo = std::chrono::steady_clock::now();
        const TProgresoExportacion avance = [&](int posicion, int total) {
            if (progreso) progreso(posicion, total);
            const auto ahora = std::chrono::steady_clock::now();
            // The last row lets messages through even if 20 ms have not passed. The clock is read
            // again afterwards, so time spent handling messages does not count towards the next
            // interval.
            if (ahora - ultimo >= kIntervaloMensajes || posicion == total) {
                rtl::ProcessMessages();
                ultimo = std::chrono::steady_clock::now();
            }
        };
        ok = ExportadorTabla::Exportar(tabla, static_cast<TFormatoExportacion>(tipo), fichero, avance, &error);
    }
    if (ok) {
        MostrarInfo("La tabla se ha exportado correctamente");
    } else {
        // The memo shows the newest line first, so the reason ends up just below the general line.
        if (!error.empty()) MostrarInfo(error);
        MostrarInfo("Ha ocurrido un error al exportar la tabla");
    }
    return ok;
}
