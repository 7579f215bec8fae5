#pragma once
// The grid mechanics every shop window shares, without widgets: the
// information memo, the list with its filter and sort, cell marks, the
// per-kind layout in the window-layout file and the export to a file. A
// window owns one, gives it its TConfiguracionRejilla, fills the list of the
// kind it shows and binds its widgets (TFRejilla) to it.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/grid/CampoLista.h"
#include "desktop/grid/ColocacionVentana.h"
#include "desktop/grid/ColumnaRejilla.h"
#include "desktop/grid/ConfiguracionRejilla.h"
#include "desktop/grid/ControlesFiltro.h"
#include "desktop/grid/ExportadorTabla.h"
#include "desktop/grid/ModeloRejilla.h"
#include "platform/rtl/IniFile.h"

class TInterfazRejilla;

class TControladorRejilla {
public:
    // The information memo's lines start with the local time.
    using TReloj = std::function<std::string()>;  // "hh:nn:ss"

    // rutaIniConfig: the window-layout file ("ShopBridge_Config.ini" of the
    // data folder).
    TControladorRejilla(TConfiguracionRejilla config, const std::string& rutaIniConfig);
    ~TControladorRejilla();

    void Interfaz(TInterfazRejilla* ui) { FUI = ui; }
    void Reloj(TReloj reloj) { FReloj = std::move(reloj); }
    const TConfiguracionRejilla& Configuracion() const { return FConfig; }

    // --- kind ---------------------------------------------------------
    // The kind change: saves the layout of the kind shown, resets the sort,
    // unblocks the filters, lets `cargar` set up the new kind's columns and
    // list (DefinirColumnas, Lista), then fills the column boxes, loads the
    // kind's stored layout and applies the filter. Kind -1 is the
    // placeholder "-- SELECCIONAR --": it has no layout of its own. A
    // refresh is a change to the kind shown. With `ultimaBusqueda` the list
    // is filtered as the last search left it (a sort's re-read), not by
    // what has been typed since.
    void CambiarTipoElemento(int tipo, const std::string& titulo,
                             const std::function<void(TControladorRejilla&)>& cargar,
                             bool ultimaBusqueda = false);
    int TipoElemento() const { return FTipoElemento; }
    const std::string& TituloTipo() const { return FTituloTipo; }

    // --- list and columns ----------------------------------------------
    TModeloRejilla& Lista() { return FLista; }
    const TModeloRejilla& Lista() const { return FLista; }
    void DefinirColumnas(std::vector<TColumnaRejilla> columnas);
    const std::vector<TColumnaRejilla>& Columnas() const { return FColumnas; }
    // Moves the column at `desde` to `hasta` (the user dragged its title).
    void MoverColumna(std::size_t desde, std::size_t hasta);
    void AnchoColumna(std::size_t columna, int ancho);
    // Shows or hides a column (the column chooser); false, with nothing
    // changed, when it would hide the last column shown.
    bool VisibleColumna(std::size_t columna, bool visible);
    static constexpr const char* kTituloSelectorColumnas = "Seleccione las columnas a mostrar";
    static constexpr const char* kAvisoUnaColumna = "Debe seleccionar al menos una columna";
    // The list changed outside the controller (rows added by the window).
    void ListaModificada();

    // --- information memo ----------------------------------------------
    // Adds "hh:nn:ss - <texto>" at the top of the memo; no size limit, no
    // log record.
    void MostrarInfo(const std::string& texto);
    // The memo's whole text, newest line first, lines joined by CR LF.
    std::string Info() const;
    // The line MostrarInfo added last (what a memo widget puts on top).
    const std::string& UltimaLineaInfo() const { return FUltimaLinea; }

    // --- filter --------------------------------------------------------
    const TControlesFiltro& Controles() const { return FControles; }
    // The widgets' state, as the user left it: nothing is filtered by it.
    void Controles(const TControlesFiltro& controles);
    void CargarCamposFiltro();
    // The field of the first column with that title (case-sensitive); "".
    std::string ObtenerCampoColumna(const std::string& titulo) const;
    // A search: the controls as they are now filter the list, and stay the
    // last search's.
    void AplicarFiltro();
    // "<rows shown> <kind>"
    const std::string& Estado() const { return FEstado; }
    void BloquearFiltros(bool bloquear);
    bool FiltrosBloqueados() const { return FMarcasPendientes; }

    // --- sort and marks --------------------------------------------------
    // A click on a column title: sorts by its field unless it is a mark
    // column (false: the window decides what such a click does).
    bool ClickTitulo(std::size_t columna);
    void OrdenarPorCampo(const std::string& campo);
    // The order of a list the window reads already sorted (from the
    // database): the sort arrow goes on that field's column, nothing is
    // re-sorted here. An empty field: the list's own order, no arrow.
    void MarcarOrden(const std::string& campo, bool ascendente);
    const std::string& CampoOrden() const { return FCampoOrden; }
    bool OrdenAscendente() const { return FOrdenAscendente; }
    bool ClickTituloHecho() const { return FClickTitulo; }
    void OlvidarClickTitulo() { FClickTitulo = false; }
    // Toggles the current row's mark in that column ("S" <-> "N") when it
    // shows a mark field; false when it does not.
    bool MarcarCelda(std::size_t columna);
    bool EsColumnaMarca(std::size_t columna) const;

    // --- layout ----------------------------------------------------------
    void CargarConfiguracionGrid();
    void GuardarConfiguracionGrid();
    // The window's placement, in the layout file's section named after the
    // window; nothing when none (or none usable) is stored. A placement
    // that cannot be written is reported in the information memo.
    std::optional<TColocacionVentana> LeerColocacion(const std::string& ventana) const;
    void GuardarColocacion(const std::string& ventana, const TColocacionVentana& colocacion);
    // The kind section the layout is read from and saved to; "" while no
    // kind's layout is shown.
    const std::string& SeccionActual() const { return FSeccion; }

    // --- export ------------------------------------------------------------
    // What the export writes: the shown columns with their titles, the rows
    // the filter leaves, in the grid's order.
    TTablaExportable TablaVisible() const;
    // The grid export for file type 1 to 5 of the save dialog; reports the
    // outcome in the memo. True on success. The progress goes row by row and
    // pending window messages are processed meanwhile; an export asked for
    // while one is being written is refused (false, nothing said).
    bool Exportar(int tipo, const std::string& fichero, const TProgresoExportacion& progreso = {});
    bool Exportando() const { return FExportando; }

private:
    void Avisar(void (TInterfazRejilla::*aviso)());
    void ActualizarEstado();
    void Filtrar(const TControlesFiltro& controles);

    TConfiguracionRejilla FConfig;
    std::unique_ptr<rtl::IniFile> FIni;
    TInterfazRejilla* FUI = nullptr;
    TReloj FReloj;

    int FTipoElemento = -1;
    std::string FTituloTipo;
    std::string FSeccion;
    TModeloRejilla FLista;
    std::vector<TColumnaRejilla> FColumnas;
    TControlesFiltro FControles;
    TControlesFiltro FBuscado;  // the controls of the last search
    std::deque<std::string> FLineasInfo;  // newest first
    std::string FUltimaLinea;
    std::string FEstado;
    std::string FCampoOrden;
    bool FOrdenAscendente = true;
    bool FClickTitulo = false;
    bool FMarcasPendientes = false;
    bool FExportando = false;
};
