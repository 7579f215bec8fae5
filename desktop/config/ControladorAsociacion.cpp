/*
 * Drives the window that links ERP elements to shop ids, one kind of element at a time. The kind's
 * description supplies the columns and the SQL: Leer fills the grid's list, an edit changes one
 * row of that list, and Guardar checks the row and writes it. The reading and writing queries
 * share one transaction, and Guardar does not commit it; that happens on the next refresh, change
 * of kind or destruction. At most one row is open for editing, and its original values are kept
 * until it is posted or cancelled.
 */
#include "desktop/config/ControladorAsociacion.h"

#include <exception>

#include "desktop/config/SelectorTienda.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

TConfiguracionRejilla Configuracion() {
    // Both shops' windows keep their placement and the layout of a kind in
    // the same sections.
    TConfiguracionRejilla c;
    c.SeccionBase = "FPrestaShopAsociacionElementos";
    c.SufijoSeccionRejilla = "\\TFPrestaShopAsociacionElementosdbgPrestaShop";
    c.CampoId = "ID";
    c.CamposMarca = {"ENLAZADO", "ANTICIPO"};
    return c;
}

// Takes an optional sign and digits only; blank or other text gives no value. The limit is tested
// after each digit, so a long number cannot overflow: 2147483647 passes, 2147483648 does not, and
// neither does -2147483648.
std::optional<long long> Entero(const std::string& t) {
    if (t.empty()) return std::nullopt;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
        v = v * 10 + (t[i] - '0');
        if (v > 2147483647LL) return std::nullopt;
    }
    return t[0] == '-' ? -v : v;
}

// Only trailing blanks go; leading ones are kept as part of the value.
std::string Recortado(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The grid without a kind: a single prompt column over a closed list.
void SinTipo(TControladorRejilla& g) {
    g.DefinirColumnas({{"", "Seleccionar tipo de elemento", 658, true}});
    g.Lista().Cerrar();
}

}  // namespace

// FQuery and FDataSet share FTransaccion, so one Commit ends the reads and makes the posted rows
// permanent. With nowait, a row locked elsewhere raises an error at once instead of blocking the
// window.
TControladorAsociacion::TControladorAsociacion(TPrestaShopServerData& dm, TInterfazAsociacion& ui)
    : FDm(dm),
      FUI(ui),
      FTransaccion(dm.AlmacenDB, {"read_committed", "rec_version", "nowait"}),
      FQuery(dm.AlmacenDB, FTransaccion),
      FRejilla(Configuracion(), dm.FRutaIniConfig),
      FDataSet(dm.AlmacenDB, FTransaccion) {}

void TControladorAsociacion::Abrir() { FRejilla.CambiarTipoElemento(-1, "-- SELECCIONAR --", SinTipo); }

TControladorAsociacion::~TControladorAsociacion() {
    try {
        // Without a kind there is no layout to save. An edit still open is not posted here; only
        // rows already written by Guardar are committed.
        if (TipoElemento() >= 0) FRejilla.GuardarConfiguracionGrid();
        FDataSet.Close();
        FQuery.Close();
        Commit();
    } catch (const std::exception&) {
        // Nothing to tell a window that is gone; the transaction rolls back.
    }
}

void TControladorAsociacion::Commit() {
    if (FTransaccion.InTransaction()) FTransaccion.Commit();
}

std::string TControladorAsociacion::Valor(std::size_t fila, const std::string& campo) const {
    return FRejilla.Lista().Valor(fila, campo);
}

// An empty string means a search without a parent; BuscarEnTienda gives up when an override
// returns no value at all.
std::optional<std::string> TControladorAsociacion::IdPadre(int, std::size_t) { return std::string(); }

// --- kind and reading ---------------------------------------------------------

bool TControladorAsociacion::CambiarTipoElemento(int tipo) {
    // A kind out of range is treated as -1, the window with nothing selected.
    if (tipo < -1 || tipo >= NumTipos()) tipo = -1;
    const auto r = PreguntarGuardarCambios();
    if (r == TInterfazAsociacion::Cancelar) return false;
    if (r == TInterfazAsociacion::Si && Editando()) return false;  // refused post
    CancelarEdicion();
    // The sort column belongs to the previous kind and may not exist in the next one, so it is
    // cleared before Leer builds its SELECT.
    FCampoOrden.clear();
    FAscendente = true;
    Commit();
    if (tipo < 0) {
        FRejilla.CambiarTipoElemento(-1, "-- SELECCIONAR --", SinTipo);
        return true;
    }
    const TTipoAsociacion& k = Tipo(tipo);
    FRejilla.CambiarTipoElemento(tipo, k.Titulo, [this, &k](TControladorRejilla& g) {
        g.MarcarOrden(FCampoOrden, FAscendente);
        g.DefinirColumnas(k.Columnas);
        Leer();
    });
    return true;
}

// Reloads the list from the kind's SELECT. A column that the result lacks is left blank, and a
// database error is shown while the rows read so far remain in the list.
void TControladorAsociacion::Leer() {
    TModeloRejilla& l = FRejilla.Lista();
    std::vector<TCampoLista> campos;
    const TTipoAsociacion& k = Tipo(TipoElemento());
    for (const TColumnaRejilla& c : k.Columnas) campos.push_back({c.Campo, 255});
    l.Abrir(campos);
    try {
        FDataSet.Close();
        FDataSet.SQL().Clear();
        FDataSet.SQL().Add(k.SentenciaSelect(FCampoOrden, FAscendente));
        FDataSet.Open();
        while (!FDataSet.Eof()) {
            std::vector<std::string> fila;
            for (const TCampoLista& c : campos) {
                db::Field* f = FDataSet.FindField(c.Nombre);
                fila.push_back(f ? Recortado(f->AsString()) : std::string());
            }
            l.Agregar(fila);
            FDataSet.Next();
        }
        FDataSet.Close();
    } catch (const std::exception& e) {
        Info(std::string("Excepción: ") + e.what());
    }
}

void TControladorAsociacion::Refrescar(bool ultimaBusqueda) {
    // Commits even when no kind is chosen, and before the new read, so posted edits are permanent
    // by the time the grid shows them again.
    Commit();
    const int tipo = TipoElemento();
    if (tipo < 0) return;
    const TTipoAsociacion& k = Tipo(tipo);
    FRejilla.CambiarTipoElemento(
        tipo, k.Titulo,
        [this, &k](TControladorRejilla& g) {
            // The database orders the rows; the grid shows by which column.
            g.MarcarOrden(FCampoOrden, FAscendente);
            g.DefinirColumnas(k.Columnas);
            Leer();
        },
        ultimaBusqueda);
}

// --- editing -------------------------------------------------------------------

bool TControladorAsociacion::PuedeEditar(std::size_t fila, const std::string& campo) const {
    const int tipo = TipoElemento();
    if (tipo < 0 || fila >= FRejilla.Lista().NumFilas()) return false;
    const TTipoAsociacion& k = Tipo(tipo);
    // Only the key column accepts typing. In kinds marked by ENLAZADO a row with "S" keeps its id
    // locked until it is unlinked.
    if (campo != k.CampoClave) return false;
    return k.CampoMarca != "ENLAZADO" || Valor(fila, "ENLAZADO") != "S";
}

bool TControladorAsociacion::EntrarEdicion(std::size_t fila) {
    // Entering the same row again keeps the first copy of its values, so a cancel goes back to
    // before the first change, not the last.
    if (FFilaEditada == static_cast<int>(fila)) return true;
    // Another open row is posted first; if it is refused, it stays the edited one and the new row
    // is not entered.
    if (Editando() && !Guardar()) return false;
    FFilaEditada = static_cast<int>(fila);
    FOriginal.clear();
    // Copied in the order of the list's fields, which CancelarEdicion relies on to put each value
    // back.
    for (const TCampoLista& c : FRejilla.Lista().Campos()) FOriginal.push_back(Valor(fila, c.Nombre));
    FRejilla.BloquearFiltros(true);
    return true;
}

void TControladorAsociacion::SalirEdicion() {
    FFilaEditada = -1;
    FOriginal.clear();
    FRejilla.BloquearFiltros(false);
}

bool TControladorAsociacion::EditarClave(std::size_t fila, const std::string& valor) {
    if (TipoElemento() < 0) return false;
    const std::string& campo = Tipo(TipoElemento()).CampoClave;
    if (!PuedeEditar(fila, campo)) return false;
    if (!EntrarEdicion(fila)) return false;
    // Changes the list only; nothing reaches the database until Guardar runs.
    FRejilla.Lista().Asignar(fila, campo, valor);
    FRejilla.ListaModificada();
    return true;
}

bool TControladorAsociacion::CambiarFila(std::size_t fila) {
    // True lets the grid leave the row. A post that fails keeps the user where they are.
    if (!Editando() || static_cast<int>(fila) == FFilaEditada) return true;
    return Guardar();
}

void TControladorAsociacion::CancelarEdicion() {
    if (!Editando()) return;
    const auto fila = static_cast<std::size_t>(FFilaEditada);
    const auto& campos = FRejilla.Lista().Campos();
    for (std::size_t i = 0; i < campos.size() && i < FOriginal.size(); ++i)
        FRejilla.Lista().Asignar(fila, campos[i].Nombre, FOriginal[i]);
    SalirEdicion();
    FRejilla.ListaModificada();
}

// Posts the open row: the id is validated, looked up for another owner and then written. A refused
// check leaves the row open for correction, whereas a failed write restores the old values and
// ends the edit. Both return false, so callers that need to tell them apart look at Editando().
bool TControladorAsociacion::Guardar() {
    if (!Editando()) return true;
    const TTipoAsociacion& k = Tipo(TipoElemento());
    const auto fila = static_cast<std::size_t>(FFilaEditada);
    const std::string clave = Valor(fila, k.CampoClave);
    const std::optional<long long> id = Entero(clave);

    // Clearing an id always passes; any other id is checked before it is
    // written, and an id the check cannot take is refused, never written
    // unchecked.
    if (!clave.empty()) {
        // Kinds with a text key skip this test. For the others it guarantees that id holds a value
        // wherever it is dereferenced below.
        if (!k.ClaveTexto && !id) {
            FUI.Error("El Id " + clave + " no es un número entero. El registro no se ha guardado.");
            return false;
        }
        std::string otro;
        try {
            FQuery.Close();
            FQuery.SQL().Clear();
            for (const std::string& l : k.Conflicto) FQuery.SQL().Add(l);
            if (k.ClaveTexto)
                FQuery.ParamByName(k.CampoClave).SetString(clave);
            else
                FQuery.ParamByName(k.CampoClave).SetInteger(*id);
            for (const auto& p : k.ParametrosConflicto) {
                const std::string v = Valor(fila, p.Campo);
                if (p.Entero) {
                    // A blank or non-numeric value goes to the query as null, not as zero.
                    const auto n = Entero(v);
                    if (n)
                        FQuery.ParamByName(p.Nombre).SetInteger(*n);
                    else
                        FQuery.ParamByName(p.Nombre).SetNull();
                } else {
                    FQuery.ParamByName(p.Nombre).SetString(v);
                }
            }
            FQuery.Open();
            // Stays empty when no other element holds the id.
            if (!FQuery.Eof()) otro = Recortado(FQuery.FieldByName(k.CampoElemento).AsString());
            FQuery.Close();
        } catch (const std::exception& e) {
            Info(e.what());
            FUI.Error("No se ha podido comprobar si el Id " + clave +
                      " ya está asociado a otro elemento. El registro no se ha guardado: " + e.what());
            return false;
        }
        // Kinds with ComparteId let several elements use one id. The message shows a numeric id as
        // parsed, so "007" is reported as 7.
        if (!otro.empty() && !k.ComparteId) {
            FUI.Error("El Id " + (k.ClaveTexto ? clave : std::to_string(*id)) +
                      " que está intentando asociar al elemento " + Valor(fila, k.CampoElemento) +
                      " ya está asociado al elemento " + otro + ".\nDebe asociar el elemento a otro Id.");
            return false;
        }
        // Such a kind accepts no id from the user, whatever the look-up found; only clearing one
        // gets past.
        if (!k.NuevoIdRechazado.empty()) {
            FUI.Error(k.NuevoIdRechazado);
            return false;
        }
    }

    try {
        FQuery.Close();
        FQuery.SQL().Clear();
        for (const std::string& l : k.Escritura) FQuery.SQL().Add(l);
        // Parameters are filled from the row's fields of the same name, so each parameter in
        // Escritura needs a matching field in the list. A blank becomes null, which is how
        // clearing an id removes the link.
        for (const std::string& p : FQuery.ParamNames()) {
            const std::string v = Valor(fila, p);
            if (v.empty())
                FQuery.ParamByName(p).SetNull();
            else
                FQuery.ParamByName(p).SetString(v);
        }
        FQuery.ExecSQL();
    } catch (const std::exception& e) {
        CancelarEdicion();
        FUI.Error(e.what());
        return false;
    }
    SalirEdicion();
    FRejilla.ListaModificada();
    return true;
}

TInterfazAsociacion::TRespuesta TControladorAsociacion::PreguntarGuardarCambios() {
    // Having nothing to save counts as No. After Si the caller must still check Editando(),
    // because the post may have been refused.
    if (!Editando()) return TInterfazAsociacion::No;
    const auto r = FUI.PreguntaGuardar("El último registro editado no se ha guardado.\n¿Desea guardarlo?");
    if (r == TInterfazAsociacion::Si) Guardar();
    if (r == TInterfazAsociacion::No) CancelarEdicion();
    return r;
}

bool TControladorAsociacion::PuedeCerrar() {
    const auto r = PreguntarGuardarCambios();
    return r == TInterfazAsociacion::No || (r == TInterfazAsociacion::Si && !Editando());
}

// --- actions ---------------------------------------------------------------------

bool TControladorAsociacion::Buscar() {
    if (TipoElemento() < 0) return false;
    // The open row is posted before the reload, which would otherwise discard it.
    if (Editando() && !Guardar()) return false;
    Refrescar();
    return true;
}

bool TControladorAsociacion::ClickTitulo(std::size_t columna) {
    const int tipo = TipoElemento();
    if (tipo < 0 || columna >= FRejilla.Columnas().size()) return false;
    const auto r = PreguntarGuardarCambios();
    // Editando() is still true here only when the user chose to save and a check refused the row.
    if (r == TInterfazAsociacion::Cancelar || Editando()) return false;
    const std::string campo = FRejilla.Columnas()[columna].Campo;
    // A first click on a column sorts ascending, a second on the same one descending, and a click
    // on another starts ascending again.
    FAscendente = campo != FCampoOrden ? true : !FAscendente;
    FCampoOrden = campo;
    // A sort keeps the last search's filter, not what was typed since.
    Refrescar(true);
    return true;
}

// Deletes the product in the shop while the user can cancel the wait. A cancellation becomes false
// with its text in motivo; other exceptions go on to the caller.
bool TControladorAsociacion::EliminarEsperando(int32_t id, std::string& motivo) {
    const TEsperaCancelable::TAmbito espera(FEspera);
    FDm.InstalarEspera(FEspera.Observador());
    struct TQuitar {
        TPrestaShopServerData& dm;
        // Runs on each way out, exceptions included, and before espera ends because it was
        // declared later. The observer is thus uninstalled while the wait still exists.
        ~TQuitar() { dm.QuitarEspera(); }
    } quitar{FDm};
    try {
        return EliminarEnTienda(id, FQuery, motivo);
    } catch (const std::exception& e) {
        if (!TEsperaCancelable::EsCancelacion(e)) throw;
        motivo = e.what();
        return false;
    }
}

void TControladorAsociacion::Desvincular(std::size_t fila, const std::string& id) {
    const auto n = Entero(id);
    if (!n) return;
    std::string motivo;
    if (EliminarEsperando(static_cast<int32_t>(*n), motivo)) {
        FUI.Mensaje("Artículo con ID " + id + " eliminado correctamente de la tienda online!");
        Buscar();
        return;
    }
    (void)fila;
    FUI.Error("No se ha eliminado el artículo con ID " + id + " de la tienda online y conserva su ID" +
              (motivo.empty() ? std::string(".") : ": " + motivo));
}

void TControladorAsociacion::CambiarEnlazado(std::size_t fila) {
    if (TipoElemento() < 0 || Tipo(TipoElemento()).CampoMarca != "ENLAZADO" || fila >= FRejilla.Lista().NumFilas())
        return;
    const std::string id = Valor(fila, "ID");
    // Without an id there is nothing to link or unlink.
    if (id.empty()) return;
    const bool estaba = Valor(fila, "ENLAZADO") == "S";
    if (estaba && DesmarcarTrasRespuesta()) {
        // Nothing changes until the user agreed and the shop deleted the
        // product; a pending edit elsewhere is posted first.
        if (Editando() && !Guardar()) return;
        if (!FUI.Pregunta(PreguntaDesvincular())) return;
        const auto n = Entero(id);
        if (!n) return;
        std::string motivo;
        if (!EliminarEsperando(static_cast<int32_t>(*n), motivo)) {
            FUI.Error("No se ha eliminado el artículo con ID " + id + " de la tienda online y conserva su ID" +
                      (motivo.empty() ? std::string(".") : ": " + motivo));
            return;
        }
        // The shop has already deleted the product, so the mark and the id are cleared together
        // and posted. With ID as the key column, the blank id skips the look-up in Guardar.
        if (EntrarEdicion(fila)) {
            FRejilla.Lista().Asignar(fila, "ENLAZADO", "N");
            FRejilla.Lista().Asignar(fila, "ID", "");
            Guardar();
        }
        FUI.Mensaje("Artículo con ID " + id + " eliminado correctamente de la tienda online!");
        Buscar();
        return;
    }
    // In this order the mark is written first and the question about deleting comes after it.
    // Answering no leaves the row unlinked and the product in the shop; linking asks nothing.
    if (!EntrarEdicion(fila)) return;
    FRejilla.Lista().Asignar(fila, "ENLAZADO", estaba ? "N" : "S");
    if (!Guardar()) return;
    if (!estaba) return;
    if (!FUI.Pregunta(PreguntaDesvincular())) return;
    Desvincular(fila, id);
}

void TControladorAsociacion::CambiarAnticipo(std::size_t fila) {
    if (TipoElemento() < 0 || Tipo(TipoElemento()).CampoMarca != "ANTICIPO" || fila >= FRejilla.Lista().NumFilas())
        return;
    // A row without MODULE has nothing to mark. Otherwise the mark flips and is posted at once,
    // unlike a typed key.
    if (Valor(fila, "MODULE").empty()) return;
    if (!EntrarEdicion(fila)) return;
    FRejilla.Lista().Asignar(fila, "ANTICIPO", Valor(fila, "ANTICIPO") == "S" ? "N" : "S");
    Guardar();
}

void TControladorAsociacion::BuscarEnTienda(std::size_t fila) {
    const int tipo = TipoElemento();
    if (tipo < 0 || fila >= FRejilla.Lista().NumFilas()) return;
    const TTipoAsociacion& k = Tipo(tipo);
    // A kind that cannot be searched explains why. The other obstacles below, such as a missing
    // selector or a locked key, end the call silently.
    if (!k.BusquedaRechazada.empty()) {
        FUI.Error(k.BusquedaRechazada);
        return;
    }
    // A linked product's id is not changed by a pick either.
    if (!FSelector || k.TipoBusqueda < 0 || !PuedeEditar(fila, k.CampoClave)) return;
    const std::optional<std::string> padre = IdPadre(tipo, fila);
    if (!padre) return;
    const std::optional<std::string> elegido = FSelector->Elegir(k.TipoBusqueda, *padre);
    if (!elegido || elegido->empty()) return;
    // The pick is handled like a typed id: the row stays open and the checks wait for Guardar.
    EditarClave(fila, *elegido);
}
