#include "desktop/config/ControladorConfig.h"

#include <algorithm>
#include <charconv>

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RangosAjustes.h"
#include "shopdata/TablaAjustes.h"

namespace {

bool EsCredencial(const TAjuste& a) { return a.tipo == TTipoAjuste::Protegido || a.tipo == TTipoAjuste::ProtegidoUU; }

bool DeServicio(const TAjuste& a) {
    return a.seccion == "DataSnap Server" || a.seccion == "No-Ip" || a.seccion == "Email avisos";
}

// Entries whose value the window keeps under a control of its own.
bool Editable(const TAjuste& a) { return !a.control.empty() && a.control.find('.') == std::string::npos; }

int Entero(const std::string& v, int defecto) {
    int n = 0;
    const std::string s = rtl::Trim(v);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty() ? n : defecto;
}

rtl::ValueProtector::Legacy Antiguo(const TAjuste& a) {
    return a.tipo == TTipoAjuste::ProtegidoUU ? rtl::ValueProtector::Legacy::UUEncoded
                                              : rtl::ValueProtector::Legacy::Plain;
}

}  // namespace

const std::vector<std::string>& TControladorConfig::EstadosWC() {
    static const std::vector<std::string> e{"pending",   "processing", "on-hold", "completed",
                                            "cancelled", "refunded",   "failed",  "trash"};
    return e;
}

const std::vector<std::string>& TControladorConfig::NombresEstadosWC() {
    static const std::vector<std::string> e{"Pendiente", "Procesando",  "En espera", "Completado",
                                            "Cancelado", "Reembolsado", "Fallido",   "Borrador"};
    return e;
}

int TControladorConfig::IndiceEstadoWC(const std::string& clave) {
    const auto& e = EstadosWC();
    const auto it = std::find(e.begin(), e.end(), clave);
    return it == e.end() ? -1 : static_cast<int>(it - e.begin());
}

TControladorConfig::TControladorConfig(TPrestaShopServerData& dm, TInterfazConfig& ui)
    : FDm(dm), FUI(ui), FEstadosWCMarcados(EstadosWC().size(), false) {
    const auto ini = FDm.Ini();
    const std::string ruta = ini->ReadString("PrestaShop", "BD Quilto ERP", "");
    if (!ruta.empty())
        AbrirBaseDatos(ini->ReadString("PrestaShop", "IpEmpresa", "127.0.0.1"),
                       ini->ReadString("PrestaShop", "PuertoEmpresa", "3050"), ruta);
}

TControladorConfig::~TControladorConfig() {
    try {
        FBD.Close();
    } catch (...) {
    }
}

bool TControladorConfig::PuedeEmpezarPrueba() const { return !FEspera.EnCurso() && !rtl::AnswerPending(); }

TControladorConfig::TPrueba::TPrueba(TControladorConfig& c) : FC(c) {
    FC.FEspera.Empezar();
    FC.FDm.InstalarEspera(FC.FEspera.Observador());
}

TControladorConfig::TPrueba::~TPrueba() {
    FC.FDm.QuitarEspera();
    FC.FEspera.Terminar();
}

bool TControladorConfig::Conectada() const { return const_cast<db::Database&>(FBD).Connected(); }

bool TControladorConfig::ConexionAvisada() {
    if (Conectada()) return true;
    // One box for the database that cannot be opened, not one per list
    // that cannot be read from it.
    if (!FSinConexionAvisada) {
        FSinConexionAvisada = true;
        FUI.Error(FErrorApertura.empty() ? std::string("No hay conexión con la base de datos de la empresa.")
                                         : FErrorApertura);
    }
    return false;
}

void TControladorConfig::ComprobarConexion() const {
    if (Conectada()) return;
    throw db::Error(FErrorApertura.empty() ? std::string("No hay conexión con la base de datos de la empresa.")
                                           : FErrorApertura,
                    0);
}

void TControladorConfig::AbrirBaseDatos(const std::string& ip, const std::string& puerto, const std::string& ruta) {
    FErrorApertura.clear();
    FSinConexionAvisada = false;
    const std::string servidor = (ip == "0.0.0.0" || ip.empty()) ? "127.0.0.1" : ip;
    const std::string p = rtl::Trim(puerto).empty() ? "3050" : rtl::Trim(puerto);
    try {
        FBD.Close();
        FDm.PrepararConexion(FBD, servidor + "/" + p + ":" + ruta);
        FBD.Open();
    } catch (const std::exception& e) {
        try {
            FBD.Close();
        } catch (...) {
        }
        // The engine's own words (English, naming neither the file nor what
        // to do) go after what the user can check.
        FErrorApertura = "No se puede abrir la base de datos del ERP \"" + ruta + "\" en el servidor " + servidor +
                         " (puerto " + p + "): compruebe \"Base de datos\", \"IP BD Empresa\" y \"Puerto BD "
                         "Empresa\". El motor de la base de datos dice: " + e.what();
        FDm.EscribirLog(0, true, "Sistema", "-", std::string("Error abriendo BD: ") + e.what());
    }
}

const std::string& TControladorConfig::Valor(const std::string& control) const {
    static const std::string vacio;
    const auto it = FValores.find(control);
    return it == FValores.end() ? vacio : it->second;
}

void TControladorConfig::SetValor(const std::string& control, const std::string& valor) { FValores[control] = valor; }

int TControladorConfig::CMS() const { return Entero(Valor("cbCMS"), -1); }

void TControladorConfig::Cargar() {
    FSinConexionAvisada = false;
    const auto ini = FDm.Ini();
    for (const auto& a : TablaAjustes::Tabla()) {
        if (!Editable(a)) continue;
        FValores[a.control] =
            EsCredencial(a) ? FDm.LeerCredencial(a.seccion, a.clave, Antiguo(a)) : TablaAjustes::Leer(*ini, a);
    }
    FRutaCargada = Valor("edRutaBDQuiltoERPPrestaShop");
    FGuardados.clear();
    if (!FRutaCargada.empty()) {
        CargarListas();
        SeleccionarGuardado("cbAlmacenPs", FAlmacenes);
        SeleccionarGuardado("cbSeriePrestaShop", FSeries);
        // The stock to export as stored: an entry the options no longer
        // hold (the stored warehouse is not listed) shows nothing chosen,
        // and is kept unless the user chooses one.
        FGuardados["cbStockExportar"] = TGuardado{"", Valor("cbStockExportar")};
    } else {
        // Without a database the lists of the one read before are gone too:
        // accepting must not store their codes.
        FAlmacenes.clear();
        FSeries.clear();
        FAlmacenesMarcados.clear();
    }
    CargarStockExportar();
    CargarEstadosYAlmacenes();
    AplicarEstado();
    FUI.Refrescar();
}

void TControladorConfig::CargarListas() {
    FAlmacenes.clear();
    FSeries.clear();
    if (!ConexionAvisada()) {
        FAlmacenesMarcados.clear();
        return;
    }
    try {
        db::Transaction tr(FBD, {"read_committed", "rec_version", "nowait"});
        db::Query q(FBD, tr);
        q.SQL().Add("SELECT ALMACEN_ FROM ALMACEN");
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) FAlmacenes.push_back(rtl::TrimRight(q.FieldByName("ALMACEN_").AsString()));
        db::Query s(FBD, tr);
        s.SQL().Add("SELECT SERIE_ FROM SERIE");
        s.Open();
        for (s.First(); !s.Eof(); s.Next()) FSeries.push_back(rtl::TrimRight(s.FieldByName("SERIE_").AsString()));
        tr.Commit();
    } catch (const std::exception& e) {
        FUI.Error(e.what());
    }
    FAlmacenesMarcados.assign(FAlmacenes.size(), false);
}

void TControladorConfig::SeleccionarGuardado(const std::string& control, const std::vector<std::string>& lista) {
    const auto ini = FDm.Ini();
    TGuardado g;
    g.posicion = Valor(control);
    for (const auto& a : TablaAjustes::Tabla())
        if (a.control == control + ".codigo") g.codigo = rtl::Trim(TablaAjustes::Leer(*ini, a));
    FGuardados[control] = g;
    // The position only says which entry was chosen while the list stays as
    // it was; the code names it for good.
    if (g.codigo.empty()) return;
    const auto it = std::find(lista.begin(), lista.end(), g.codigo);
    FValores[control] = it == lista.end() ? "-1" : std::to_string(it - lista.begin());
}

std::vector<std::string> TControladorConfig::OpcionesStockExportar() const {
    std::vector<std::string> o{"Stock Total"};
    const int i = Entero(Valor("cbAlmacenPs"), -1);
    if (i >= 0 && i < static_cast<int>(FAlmacenes.size())) o.push_back(FAlmacenes[i]);
    return o;
}

void TControladorConfig::CargarStockExportar() {
    const int stock = Entero(Valor("cbStockExportar"), -1);
    if (stock >= static_cast<int>(OpcionesStockExportar().size())) FValores["cbStockExportar"] = "-1";
}

void TControladorConfig::CargarEstadosYAlmacenes() {
    LeerEstadosYAlmacenes();
    // What the window shows now is what an acceptance leaves as stored:
    // only a list the user changes is stored again.
    FEstadosMostrados = FEstados;
    FEstadosWCMostrados = FEstadosWCMarcados;
    FAlmacenesMostrados = FAlmacenesMarcados;
}

void TControladorConfig::LeerEstadosYAlmacenes() {
    FEstados.clear();
    FValoresEstados.clear();
    FAlmacenesGuardados.clear();
    FEstadosWCMarcados.assign(EstadosWC().size(), false);
    FAlmacenesMarcados.assign(FAlmacenes.size(), false);
    FEstadosCargados = FAlmacenesCargados = false;
    if (Valor("edRutaBDQuiltoERPPrestaShop").empty()) return;
    TConfigPS cfg(FBD);
    TVersionEsquema::TLectura version;
    if (!ConexionAvisada()) return;
    try {
        version = cfg.LeerVersion();
    } catch (const std::exception& e) {
        // Neither the states nor the warehouses can be loaded: each says so.
        FUI.Error(e.what());
        FUI.Error(e.what());
        return;
    }
    if (version.estado != TVersionEsquema::TEstado::Leida) return;
    if (!TVersionEsquema::AlMenos(version, TVersionEsquema::kEstadosPedidos)) {
        FUI.Error(kMensajeVersionEstados);
    } else {
        try {
            FValoresEstados = cfg.LeerEstados();
            for (const auto& valor : FValoresEstados) {
                FEstados.push_back(TConfigPS::Separar(valor));
                const int i = IndiceEstadoWC(FEstados.back().first);
                if (i >= 0) FEstadosWCMarcados[i] = true;
            }
            FEstadosCargados = true;
        } catch (const std::exception& e) {
            FUI.Error(e.what());
        }
    }
    if (!TVersionEsquema::AlMenos(version, TVersionEsquema::kAlmacenesExportacion)) {
        FUI.Error(kMensajeVersionAlmacenes);
        return;
    }
    try {
        const auto guardados = cfg.LeerAlmacenes();
        if (!guardados.empty()) {
            for (size_t i = 0; i < FAlmacenes.size(); ++i)
                FAlmacenesMarcados[i] = std::find(guardados.begin(), guardados.end(), FAlmacenes[i]) != guardados.end();
        } else {
            // None stored: the stock export follows "Stock a Exportar", and
            // the ticks show the warehouses it counts.
            FAlmacenesMarcados = MarcasSegunStock();
        }
        FAlmacenesGuardados = guardados;
        FAlmacenesCargados = true;
    } catch (const std::exception& e) {
        FUI.Error(e.what());
    }
}

std::vector<bool> TControladorConfig::MarcasSegunStock() const {
    const int stock = Entero(Valor("cbStockExportar"), -1);
    const auto opciones = OpcionesStockExportar();
    std::vector<bool> marcas(FAlmacenes.size(), false);
    for (size_t i = 0; i < FAlmacenes.size(); ++i)
        marcas[i] = stock == 0 || (opciones.size() > 1 && FAlmacenes[i] == opciones[1]);
    return marcas;
}

void TControladorConfig::SeguirStockExportar() {
    // Only while no warehouse is stored (the export then counts what
    // "Stock a Exportar" says) and the user has not ticked any himself:
    // the ticks follow the setting, and accepting still stores no list.
    if (!FAlmacenesCargados || !FAlmacenesGuardados.empty() || FAlmacenesMarcados != FAlmacenesMostrados) return;
    FAlmacenesMarcados = FAlmacenesMostrados = MarcasSegunStock();
}

void TControladorConfig::MarcarAlmacen(int indice, bool marcado) {
    if (indice >= 0 && indice < static_cast<int>(FAlmacenesMarcados.size())) FAlmacenesMarcados[indice] = marcado;
}

void TControladorConfig::MarcarEstadoWC(int indice, bool marcado) {
    if (indice >= 0 && indice < static_cast<int>(FEstadosWCMarcados.size())) FEstadosWCMarcados[indice] = marcado;
}

void TControladorConfig::AplicarEstado() {
    const int cms = CMS();
    const bool ps = cms == 0, wc = cms == 1;
    const bool conocida = ps || wc;
    for (const auto& a : TablaAjustes::Tabla()) {
        if (!Editable(a)) continue;
        bool activo = true;
        if (conocida) {
            if (a.tienda == TTiendaAjuste::SoloPrestaShop) FUI.Mostrar(a.control, ps);
            if (a.tienda == TTiendaAjuste::SoloWooCommerce) FUI.Mostrar(a.control, wc);
            if (a.tienda == TTiendaAjuste::ActivoPrestaShop) activo = ps;
            if (a.tienda == TTiendaAjuste::ActivoWooCommerce) activo = wc;
        }
        if (!a.dependeDe.empty() && Valor(a.dependeDe) != "1") activo = false;
        if (a.control == "cbNotificaciones") activo = false;
        if (a.control == "edIntervaloPedidos") activo = Valor("cbIntervaloPedidos") == "0";
        if (a.control == "edIntervaloActualizarProductos") activo = Valor("cbIntervaloProductos") == "0";
        FUI.Habilitar(a.control, activo);
    }
    if (!conocida) return;
    for (const char* c : {"lvEstadosPedidos", "btnAnadirEstado", "btnEliminarEstado", "btnBuscarGrupos"})
        FUI.Mostrar(c, ps);
    for (const char* c : {"clEstadosPedidosWP", "btnTestLoginWp", "grupoDocumentos"}) FUI.Mostrar(c, wc);
    FUI.Habilitar("bbClienteDefecto", wc);
    FUI.Habilitar("btnEliminarTarifasAdicionales", ps);
    FUI.Etiqueta("edGrupoClienteTarifaAdicional", ps ? "Grupo de clientes:" : "Rol de usuario:");
}

void TControladorConfig::Cambiado(const std::string& control) {
    if (control == "cbAlmacenPs" || control == "cbStockExportar") {
        CargarStockExportar();
        SeguirStockExportar();
        FUI.Refrescar();
        return;
    }
    if (control == "edRutaBDQuiltoERPPrestaShop") {
        const std::string valor = Valor(control);
        if (valor == FRutaCargada) return;
        std::string ruta;
        for (char c : valor)
            if (c != '"') ruta += c;
        if (!ruta.empty()) AbrirBaseDatos(Valor("EIPEmpresa"), Valor("edPuertoEmpresa"), ruta);
        FRutaCargada = valor;
        CargarListas();
        CargarStockExportar();
        // The lists now show another database's warehouses: its own rows
        // are read, so that accepting never stores this list over them
        // unread.
        CargarEstadosYAlmacenes();
        FUI.Refrescar();
        return;
    }
    AplicarEstado();
}

std::string TControladorConfig::Comprobar(bool servicio) const {
    for (const auto& a : TablaAjustes::Tabla()) {
        if (!Editable(a) || (servicio && !DeServicio(a))) continue;
        if (a.lista) continue;
        std::string valor = Valor(a.control);
        // The customer-group id is a number for PrestaShop, a role name for WooCommerce.
        if (a.control == "edGrupoClienteTarifaAdicional" && CMS() == 0) {
            TAjuste numero = a;
            numero.tipo = TTipoAjuste::NumeroTexto;
            if (auto e = TablaAjustes::Comprobar(numero, valor); !e.empty()) return e;
        }
        // A number with limits is refused in one wording whether it is no
        // number or out of them.
        if (auto e = ComprobarRango(a, valor); !e.empty()) return e;
        if (auto e = TablaAjustes::Comprobar(a, valor); !e.empty()) return e;
    }
    return {};
}

std::string TControladorConfig::ComprobarRango(const TAjuste& a, const std::string& valor) const {
    // The other keys a range depends on as the window would store them: the
    // control's value, or the stored one for a key the window does not show.
    const auto otro = [this](const std::string& seccion, const std::string& clave) -> std::string {
        const TAjuste* e = TablaAjustes::Buscar(seccion, clave);
        if (!e) return {};
        if (Editable(*e)) return Valor(e->control);
        return TablaAjustes::Leer(*FDm.Ini(), *e);
    };
    for (const TRangoAjuste* r : RangosAjustes::De(a.seccion, a.clave)) {
        if (r->soloAviso || !RangosAjustes::Cuenta(*r, otro)) continue;
        // The text as it would be stored (a number is written in decimal).
        const auto n = rtl::TryStrToInt64(rtl::Trim(valor));
        if (a.tipo != TTipoAjuste::Numero) {
            if (auto e = RangosAjustes::Comprobar(*r, n ? std::to_string(*n) : valor); !e.empty()) return e;
            continue;
        }
        if (n && *n >= r->minimo && *n <= r->maximo) continue;
        // The window's words: its label and both limits, whatever was typed.
        return "El valor \"" + (n ? std::to_string(*n) : valor) + "\" de \"" + rtl::Trim(a.etiqueta.empty() ? a.clave : a.etiqueta) +
               "\" no es válido: debe ser un número entero de " + std::to_string(r->minimo) + " a " +
               std::to_string(r->maximo) + ".";
    }
    return {};
}

bool TControladorConfig::EscribirGrupo(bool servicio, std::string& error) {
    try {
        const auto ini = FDm.Ini();
        for (const auto& a : TablaAjustes::Tabla()) {
            if (a.control.empty() || DeServicio(a) != servicio) continue;
            if (a.lista) {
                // The warehouse and series are kept as they were while their
                // lists could not be read (no connection).
                const bool stock = a.control == "cbStockExportar";
                const bool almacen = a.control.rfind("cbAlmacenPs", 0) == 0 || stock;
                if ((almacen ? FAlmacenes : FSeries).empty()) continue;
                const std::vector<std::string> lista = stock ? OpcionesStockExportar() : almacen ? FAlmacenes : FSeries;
                const std::string base = a.control.substr(0, a.control.find('.'));
                const int i = Entero(Valor(base), -1);
                const bool elegido = i >= 0 && i < static_cast<int>(lista.size());
                // A stored code that the list does not hold (and so nothing
                // chosen) is kept as stored, with its position; the stock to
                // export, which has no code, keeps its stored entry.
                const auto g = FGuardados.find(base);
                const bool conservar = !elegido && g != FGuardados.end() &&
                                       (stock ? !g->second.posicion.empty() : !g->second.codigo.empty());
                if (a.control.find(".codigo") != std::string::npos) {
                    ini->WriteString(a.seccion, a.clave,
                                     conservar ? g->second.codigo : elegido ? lista[i] : "");
                } else {
                    TablaAjustes::Escribir(*ini, a,
                                           conservar ? g->second.posicion : std::to_string(Entero(Valor(base), -1)));
                }
                continue;
            }
            if (EsCredencial(a)) FDm.EscribirCredencial(a.seccion, a.clave, Valor(a.control));
            else TablaAjustes::Escribir(*ini, a, Valor(a.control));
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool TControladorConfig::GuardarConfiguracionServicio() {
    if (auto e = Comprobar(true); !e.empty()) {
        FUI.Error(e + " No se ha guardado ningún ajuste.");
        return false;
    }
    std::string error;
    if (!EscribirGrupo(true, error)) {
        FUI.Error("No se ha podido guardar la configuración: " + error);
        return false;
    }
    return true;
}

bool TControladorConfig::Aceptar() {
    if (auto e = Comprobar(false); !e.empty()) {
        FUI.Error(e + " No se ha guardado ningún ajuste.");
        return false;
    }
    std::string error;
    if (!EscribirGrupo(false, error) || !EscribirGrupo(true, error)) {
        FUI.Error("No se ha podido guardar la configuración: " + error);
        return false;
    }
    if (!Valor("edRutaBDQuiltoERPPrestaShop").empty()) GuardarPSConfig();
    FDm.AbrirIni();
    return true;
}

void TControladorConfig::GuardarPSConfig() {
    TConfigPS cfg(FBD);
    try {
        ComprobarConexion();
        const auto version = cfg.LeerVersion();
        if (version.estado == TVersionEsquema::TEstado::SinTabla) {
            FUI.Error(kMensajeSinTabla);
            return;
        }
        if (version.estado == TVersionEsquema::TEstado::SinFila) return;
        if (!TVersionEsquema::AlMenos(version, TVersionEsquema::kEstadosPedidos)) {
            FUI.Error(kMensajeVersionGuardar);
            return;
        }
        // Each list is stored again only when the user changed it from what
        // the window showed; what the user did not touch stays as stored.
        std::optional<std::vector<std::string>> estados;
        if (FEstadosCargados) {
            if (CMS() == 0 && FEstados != FEstadosMostrados)
                estados = TConfigPS::ValoresLista(FValoresEstados, FEstados);
            else if (CMS() == 1 && FEstadosWCMarcados != FEstadosWCMostrados)
                estados = TConfigPS::ValoresMarcados(FValoresEstados, EstadosWC(), FEstadosWCMarcados);
        }
        std::optional<std::vector<std::string>> almacenes;
        if (FAlmacenesCargados && FAlmacenesMarcados != FAlmacenesMostrados) {
            almacenes.emplace();
            for (size_t i = 0; i < FAlmacenes.size(); ++i)
                if (FAlmacenesMarcados[i]) almacenes->push_back(FAlmacenes[i]);
            // Stored warehouses the ERP no longer lists could not be
            // unticked: they stay.
            for (const auto& g : FAlmacenesGuardados)
                if (std::find(FAlmacenes.begin(), FAlmacenes.end(), g) == FAlmacenes.end()) almacenes->push_back(g);
        }
        if (estados || almacenes) cfg.Guardar(estados, almacenes);
    } catch (const std::exception& e) {
        FUI.Error(e.what());
    }
}

void TControladorConfig::AnadirEstado() {
    const auto elegido = FUI.ElegirEstado();
    if (!elegido || elegido->first.empty()) return;
    for (const auto& e : FEstados)
        if (e.first == elegido->first) {
            FUI.Error(kMensajeEstadoRepetido);
            return;
        }
    FEstados.push_back(*elegido);
    FUI.Refrescar();
}

void TControladorConfig::EliminarEstado(int indice) {
    if (indice < 0 || indice >= static_cast<int>(FEstados.size())) return;
    FEstados.erase(FEstados.begin() + indice);
    FUI.Refrescar();
}

namespace {
// A picker's answer is taken only when it names a code: an accepted empty
// choice ("0" or nothing) keeps the field as it was.
bool CodigoElegido(const std::optional<std::string>& r) {
    return r && !rtl::Trim(*r).empty() && rtl::Trim(*r) != "0";
}
}  // namespace

void TControladorConfig::ElegirClienteDefecto() {
    const int actual = Entero(Valor("edClienteDefecto"), 1);
    const auto r = FUI.ElegirCliente(std::to_string(actual));
    if (!CodigoElegido(r)) return;
    FValores["edClienteDefecto"] = rtl::Trim(*r);
    FUI.Refrescar();
}

void TControladorConfig::ElegirConceptoCobro() {
    const int actual = Entero(Valor("edConceptoCobro"), 1);
    const auto r = FUI.ElegirConcepto(std::to_string(actual));
    if (!CodigoElegido(r)) return;
    FValores["edConceptoCobro"] = rtl::Trim(*r);
    FUI.Refrescar();
}

void TControladorConfig::ElegirTipoVenta() {
    const auto r = FUI.ElegirTipoVenta(Valor("edTipoVentaDefecto"));
    if (!r || rtl::Trim(*r).empty()) return;
    FValores["edTipoVentaDefecto"] = rtl::Trim(*r);
    FUI.Refrescar();
}

void TControladorConfig::ElegirGrupo() {
    if (CMS() != 0) return;
    const auto r = FUI.ElegirGrupo(Valor("edGrupoClienteTarifaAdicional"));
    if (!r || rtl::Trim(*r).empty()) return;
    FValores["edGrupoClienteTarifaAdicional"] = rtl::Trim(*r);
    FUI.Refrescar();
}
