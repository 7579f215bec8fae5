#include "desktop/config/ControladorAsociacionPS.h"

#include <exception>

#include "desktop/config/SelectorTiendaPS.h"
#include "platform/rtl/Number.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

TConfiguracionRejilla Configuracion() {
    TConfiguracionRejilla c;
    c.SeccionBase = "FPrestaShopAsociacionElementos";
    c.SufijoSeccionRejilla = "\\TFPrestaShopAsociacionElementosdbgPrestaShop";
    c.CampoId = "ID";
    c.CamposMarca = {"ENLAZADO", "ANTICIPO"};
    return c;
}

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

std::string Recortado(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

TControladorAsociacionPS::TControladorAsociacionPS(TPrestaShopServerData& dm, TInterfazAsociacionPS& ui)
    : FDm(dm),
      FUI(ui),
      FRejilla(Configuracion(), dm.FRutaIniConfig),
      FTransaccion(dm.AlmacenDB, {"read_committed", "rec_version", "nowait"}),
      FDataSet(dm.AlmacenDB, FTransaccion),
      FQuery(dm.AlmacenDB, FTransaccion) {
    FRejilla.CambiarTipoElemento(-1, "-- SELECCIONAR --", [](TControladorRejilla& r) {
        r.DefinirColumnas({{"", "Seleccionar tipo de elemento", 658, true}});
        r.Lista().Cerrar();
    });
}

TControladorAsociacionPS::~TControladorAsociacionPS() {
    try {
        if (TipoElemento() >= 0) FRejilla.GuardarConfiguracionGrid();
        FDataSet.Close();
        FQuery.Close();
        Commit();
    } catch (const std::exception&) {
        // Nothing to tell a window that is gone; the transaction rolls back.
    }
}

void TControladorAsociacionPS::Commit() {
    if (FTransaccion.InTransaction()) FTransaccion.Commit();
}

std::string TControladorAsociacionPS::Valor(std::size_t fila, const std::string& campo) const {
    return FRejilla.Lista().Valor(fila, campo);
}

// --- kind and reading ---------------------------------------------------------

bool TControladorAsociacionPS::CambiarTipoElemento(int tipo) {
    if (tipo < -1 || tipo >= TTipoAsociacionPS::kNumTipos) tipo = -1;
    const auto r = PreguntarGuardarCambios();
    if (r == TInterfazAsociacionPS::Cancelar) return false;
    if (r == TInterfazAsociacionPS::Si && Editando()) return false;  // refused post
    CancelarEdicion();
    FCampoOrden.clear();
    FAscendente = true;
    Commit();
    if (tipo < 0) {
        FRejilla.CambiarTipoElemento(-1, "-- SELECCIONAR --", [](TControladorRejilla& g) {
            g.DefinirColumnas({{"", "Seleccionar tipo de elemento", 658, true}});
            g.Lista().Cerrar();
        });
        return true;
    }
    const TTipoAsociacionPS& k = TTipoAsociacionPS::Tipo(tipo);
    FRejilla.CambiarTipoElemento(tipo, k.Titulo, [this, &k](TControladorRejilla& g) {
        g.DefinirColumnas(k.Columnas);
        Leer();
    });
    return true;
}

void TControladorAsociacionPS::Leer() {
    const int tipo = TipoElemento();
    TModeloRejilla& l = FRejilla.Lista();
    std::vector<TCampoLista> campos;
    const TTipoAsociacionPS& k = TTipoAsociacionPS::Tipo(tipo);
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

void TControladorAsociacionPS::Refrescar() {
    Commit();
    const int tipo = TipoElemento();
    if (tipo < 0) return;
    FRejilla.CambiarTipoElemento(tipo, TTipoAsociacionPS::Tipo(tipo).Titulo,
                                 [this, tipo](TControladorRejilla& g) {
                                     g.DefinirColumnas(TTipoAsociacionPS::Tipo(tipo).Columnas);
                                     Leer();
                                 });
}

// --- editing -------------------------------------------------------------------

bool TControladorAsociacionPS::PuedeEditar(std::size_t fila, const std::string& campo) const {
    const int tipo = TipoElemento();
    if (tipo < 0 || fila >= FRejilla.Lista().NumFilas()) return false;
    const TTipoAsociacionPS& k = TTipoAsociacionPS::Tipo(tipo);
    if (campo != k.CampoClave) return false;
    return tipo != TTipoAsociacionPS::Productos || Valor(fila, "ENLAZADO") != "S";
}

bool TControladorAsociacionPS::EntrarEdicion(std::size_t fila) {
    if (FFilaEditada == static_cast<int>(fila)) return true;
    if (Editando() && !Guardar()) return false;
    FFilaEditada = static_cast<int>(fila);
    FOriginal.clear();
    for (const TCampoLista& c : FRejilla.Lista().Campos()) FOriginal.push_back(Valor(fila, c.Nombre));
    FRejilla.BloquearFiltros(true);
    return true;
}

void TControladorAsociacionPS::SalirEdicion() {
    FFilaEditada = -1;
    FOriginal.clear();
    FRejilla.BloquearFiltros(false);
}

bool TControladorAsociacionPS::EditarClave(std::size_t fila, const std::string& valor) {
    if (!PuedeEditar(fila, TTipoAsociacionPS::Tipo(TipoElemento()).CampoClave)) return false;
    if (!EntrarEdicion(fila)) return false;
    FRejilla.Lista().Asignar(fila, TTipoAsociacionPS::Tipo(TipoElemento()).CampoClave, valor);
    FRejilla.ListaModificada();
    return true;
}

void TControladorAsociacionPS::CancelarEdicion() {
    if (!Editando()) return;
    const auto fila = static_cast<std::size_t>(FFilaEditada);
    const auto& campos = FRejilla.Lista().Campos();
    for (std::size_t i = 0; i < campos.size() && i < FOriginal.size(); ++i)
        FRejilla.Lista().Asignar(fila, campos[i].Nombre, FOriginal[i]);
    SalirEdicion();
    FRejilla.ListaModificada();
}

bool TControladorAsociacionPS::Guardar() {
    if (!Editando()) return true;
    const int tipo = TipoElemento();
    const TTipoAsociacionPS& k = TTipoAsociacionPS::Tipo(tipo);
    const auto fila = static_cast<std::size_t>(FFilaEditada);
    const bool formasPago = tipo == TTipoAsociacionPS::FormasPago;
    const std::string clave = Valor(fila, k.CampoClave);
    const std::optional<long long> id = Entero(clave);

    // Conflict check: an id (or module) already linked to another element.
    // Clearing an id always passes.
    if (formasPago ? !clave.empty() : id.has_value()) {
        std::string otro;
        try {
            FQuery.Close();
            FQuery.SQL().Clear();
            for (const std::string& l : k.Conflicto) FQuery.SQL().Add(l);
            if (formasPago)
                FQuery.ParamByName("MODULE").SetString(clave);
            else
                FQuery.ParamByName("ID").SetInteger(*id);
            for (const auto& p : k.ParametrosConflicto) {
                const std::string v = Valor(fila, p.Campo);
                if (p.Entero) {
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
            if (!FQuery.Eof()) otro = Recortado(FQuery.FieldByName(k.CampoElemento).AsString());
            FQuery.Close();
        } catch (const std::exception& e) {
            // Never written unchecked: a failed check refuses the row.
            Info(e.what());
            FUI.Error("No se ha podido comprobar si el Id " + clave +
                      " ya está asociado a otro elemento. El registro no se ha guardado: " + e.what());
            return false;
        }
        if (!otro.empty() && tipo != TTipoAsociacionPS::Categorias) {
            FUI.Error("El Id " + clave + " que está intentando asociar al elemento " + Valor(fila, k.CampoElemento) +
                      " ya está asociado al elemento " + otro + ".\nDebe asociar el elemento a otro Id.");
            return false;
        }
        if (tipo == TTipoAsociacionPS::PreciosEspecificos) {
            FUI.Error(
                "No se permite añadir un nuevo ID a la oferta. Solamente se permite eliminar el ID para volverla a "
                "exportar a PrestaShop desde la ventana de exportación.");
            return false;
        }
    }

    try {
        FQuery.Close();
        FQuery.SQL().Clear();
        for (const std::string& l : k.Escritura) FQuery.SQL().Add(l);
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

TInterfazAsociacionPS::TRespuesta TControladorAsociacionPS::PreguntarGuardarCambios() {
    if (!Editando()) return TInterfazAsociacionPS::No;
    const auto r = FUI.PreguntaGuardar("El último registro editado no se ha guardado.\n¿Desea guardarlo?");
    if (r == TInterfazAsociacionPS::Si) Guardar();
    if (r == TInterfazAsociacionPS::No) CancelarEdicion();
    return r;
}

bool TControladorAsociacionPS::PuedeCerrar() {
    const auto r = PreguntarGuardarCambios();
    return r == TInterfazAsociacionPS::No || (r == TInterfazAsociacionPS::Si && !Editando());
}

// --- actions ---------------------------------------------------------------------

bool TControladorAsociacionPS::Buscar() {
    if (TipoElemento() < 0) return false;
    if (Editando() && !Guardar()) return false;
    Refrescar();
    return true;
}

bool TControladorAsociacionPS::ClickTitulo(std::size_t columna) {
    const int tipo = TipoElemento();
    if (tipo < 0 || columna >= FRejilla.Columnas().size()) return false;
    const auto r = PreguntarGuardarCambios();
    if (r == TInterfazAsociacionPS::Cancelar || Editando()) return false;
    const std::string campo = FRejilla.Columnas()[columna].Campo;
    FAscendente = campo != FCampoOrden ? true : !FAscendente;
    FCampoOrden = campo;
    Refrescar();
    return true;
}

void TControladorAsociacionPS::CambiarEnlazado(std::size_t fila) {
    if (TipoElemento() != TTipoAsociacionPS::Productos || fila >= FRejilla.Lista().NumFilas()) return;
    const std::string id = Valor(fila, "ID");
    if (id.empty()) return;
    const bool estaba = Valor(fila, "ENLAZADO") == "S";
    if (!EntrarEdicion(fila)) return;
    FRejilla.Lista().Asignar(fila, "ENLAZADO", estaba ? "N" : "S");
    if (!Guardar()) return;
    if (!estaba) return;
    if (!FUI.Pregunta("¿Deseas desvincular el artículo de PrestaShop?\nEste proceso eliminará el artículo en la "
                      "tienda online y desasociará su ID."))
        return;
    const auto n = Entero(id);
    if (!n) return;
    if (FDm.EliminarProducto(static_cast<int32_t>(*n), FQuery)) {
        FUI.Mensaje("Artículo con ID " + id + " eliminado correctamente de la tienda online!");
        Buscar();
    }
}

void TControladorAsociacionPS::CambiarAnticipo(std::size_t fila) {
    if (TipoElemento() != TTipoAsociacionPS::FormasPago || fila >= FRejilla.Lista().NumFilas()) return;
    if (Valor(fila, "MODULE").empty()) return;
    if (!EntrarEdicion(fila)) return;
    FRejilla.Lista().Asignar(fila, "ANTICIPO", Valor(fila, "ANTICIPO") == "S" ? "N" : "S");
    Guardar();
}

void TControladorAsociacionPS::BuscarEnTienda(std::size_t fila) {
    const int tipo = TipoElemento();
    if (tipo < 0 || fila >= FRejilla.Lista().NumFilas()) return;
    if (tipo == TTipoAsociacionPS::PreciosEspecificos) {
        FUI.Error(
            "Solamente se permite la eliminación de códigos de ofertas para volverlas a exportar, no se permite "
            "asociar una tarifa existente!");
        return;
    }
    const TTipoAsociacionPS& k = TTipoAsociacionPS::Tipo(tipo);
    // A linked product's id is not changed by a pick either.
    if (!FSelector || !PuedeEditar(fila, k.CampoClave)) return;
    std::string idProducto;
    if (tipo == TTipoAsociacionPS::Combinaciones) {
        try {
            idProducto = FDm.ObtenerIdProducto(FQuery, Valor(fila, "ARTICULO_"));
            FQuery.Close();
        } catch (const std::exception& e) {
            FUI.Error(e.what());
            return;
        }
        // Without a product id the dialog would list every combination of
        // the shop: the row's product is the only parent it may show.
        if (idProducto.empty()) return;
    }
    const std::optional<std::string> elegido = FSelector->Elegir(k.TipoBusqueda, idProducto);
    if (!elegido || elegido->empty()) return;
    EditarClave(fila, *elegido);
}
