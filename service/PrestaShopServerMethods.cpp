#include "service/PrestaShopServerMethods.h"

#include <future>

#include "business/core/Ustringsutils.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "schema/ActualizacionBD.h"
#include "service/ActualizacionServicio.h"
#include "service/PedidosEnERP.h"
#include "service/PlazoBaseDatos.h"
#include "service/RecepcionPedidos.h"
#include "sync/orders/PasadaPedidos.h"
#include "service/ShopBridgeSessionData.h"
#include "shopdata/TextoLog.h"
#include "shopdata/CorreoAviso.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"

namespace {

const char* const kCategoria = "RecibirPedido";

}  // namespace

TPrestaShopServerMethods::TPrestaShopServerMethods(const TContextoServidor& contexto, std::string direccion)
    : FContexto(contexto), FDm(*contexto.dm), FDireccion(std::move(direccion)) {}

std::string TPrestaShopServerMethods::MotivoIdNoValido(const std::string& idOrder) {
    const char* const kNoNumero = "El identificador del pedido debe ser un número";
    if (idOrder.empty() || idOrder.size() > 18) return kNoNumero;
    long long valor = 0;
    for (char c : idOrder) {
        if (c < '0' || c > '9') return kNoNumero;
        valor = valor * 10 + (c - '0');  // 18 digits at most: no overflow
    }
    // The ERP's column is a 32-bit integer: a larger id names no order it
    // can hold, and the database would refuse the value.
    if (valor > kMayorId)
        return "El identificador del pedido no puede ser mayor que " + std::to_string(kMayorId);
    return "";
}

bool TPrestaShopServerMethods::IdValido(const std::string& idOrder) { return MotivoIdNoValido(idOrder).empty(); }

std::string TPrestaShopServerMethods::LineaImportado(const std::string& idPedido, const TPedidoImportado& pedido) {
    return "Pedido " + idPedido + " importado correctamente a Quilto ERP. (" +
           Ustringsutils::RellenarCeros(std::to_string(pedido.serie), 2) + "/" +
           Ustringsutils::RellenarCeros(std::to_string(pedido.numero), 7) + ")";
}

namespace {

static_assert(TContextoServidor::kSegundosConexion == TShopBridgeSessionData::kSegundosConexion);

const char* const kOcupado = "El servicio está ocupado con otro trabajo. Vuelva a intentarlo más tarde.";
const char* const kSinBaseDatos =
    "No se puede abrir la base de datos del ERP en este momento. Vuelva a intentarlo más tarde.";

// A place among the calls that a cap counts (those that wait for the job
// lock or for another call's look-up), held while the call is there.
struct Plaza {
    std::atomic<int>* n;
    int maximo;
    Plaza(std::atomic<int>* contador, int tope) : n(contador), maximo(tope) {
        if (n) ++*n;
    }
    ~Plaza() {
        if (n) --*n;
    }
    Plaza(const Plaza&) = delete;
    Plaza& operator=(const Plaza&) = delete;
    bool Sobra() const { return n && n->load() > maximo; }
};

}  // namespace

TPlazasPorDireccion::TPlaza TPrestaShopServerMethods::PlazaBaseDatos(std::chrono::milliseconds espera) {
    if (!FContexto.conBaseDatos) return {};
    TPlazasPorDireccion::TPlaza plaza = FContexto.conBaseDatos->Tomar(FDireccion, espera);
    if (!plaza) throw TOcupado(kOcupado);
    return plaza;
}

bool TPrestaShopServerMethods::update() {
    const TPlazasPorDireccion::TPlaza plaza = PlazaBaseDatos(FContexto.esperaPlaza);
    // A long job holds the lock: the call waits for it as the order calls
    // do, not without end on its place.
    std::unique_lock<std::timed_mutex> lock(*FContexto.bloqueoTrabajos, std::defer_lock);
    if (!lock.try_lock_for(FContexto.esperaMaxima)) throw TOcupado(kOcupado);
    TActualizacionBD act(TActualizacionServicio::Entorno(FDm));
    act.LeerVersionBD();
    return act.ActualizarBaseDatos();
}

void TPrestaShopServerMethods::Conocido(const std::string& idOrder) {
    if (FContexto.pedidosEnERP) FContexto.pedidosEnERP->Recordar(idOrder);
}

void TPrestaShopServerMethods::ErrorPedido(const std::string& idOrder, const std::string& mensaje, bool aviso) {
    const std::string limpio = TextoLog::Limpio(mensaje);
    FDm.EscribirLog(0, true, kCategoria, "-", "Error al recibir pedido " + idOrder + ":" + limpio);
    if (aviso) CorreoAviso::AgregarLineaCorreoAviso(FDm, limpio);
}

bool TPrestaShopServerMethods::RecibirPedido(const std::string& idOrder) {
    if (const std::string motivo = MotivoIdNoValido(idOrder); !motivo.empty()) {
        // A flood of such calls leaves a record a minute, not one each.
        const std::string id = TextoLog::Limpio(idOrder.substr(0, 40));
        if (FContexto.recepcion)
            FContexto.recepcion->IdNoValido(id, "Error al recibir pedido " + id + ":" + motivo);
        else
            ErrorPedido(id, motivo, false);
        return false;
    }
    TRecepcionPedidos* recepcion = FContexto.recepcion;
    if (!recepcion) return Consultar(idOrder);
    return recepcion->Consultar(
        idOrder, [&] { return Consultar(idOrder); },
        [this, recepcion](const std::shared_future<bool>& otra) {
            const Plaza plaza(recepcion->Esperando(), TContextoServidor::kMaxEsperando);
            if (plaza.Sobra() || otra.wait_for(FContexto.esperaMaxima) != std::future_status::ready)
                throw TOcupado(kOcupado);
            return otra.get();
        });
}

bool TPrestaShopServerMethods::Consultar(const std::string& idOrder) {
    // The call gives the ERP's databases one wait in all: its turn at the
    // check below, its place and the attaches of the check and of its
    // session share it, so that a database server that hangs is waited for
    // once before the caller is told to come back.
    const TPlazoBaseDatos plazo(FContexto.segundosConexion, FContexto.alConectar);
    // An order the ERP holds is answered before the call takes a place:
    // calls for new orders (each a look-up in the shop) cannot keep it
    // waiting. Not known (no turn soon, the database down): the session
    // below asks again.
    if (FContexto.pedidosEnERP &&
        FContexto.pedidosEnERP->Existe(idOrder, FDireccion, FContexto.esperaPlaza, &plazo) == true)
        return true;
    // The session's databases may hang (their server frozen) until their
    // attach gives up: only a few calls do this at a time.
    const TPlazasPorDireccion::TPlaza plaza = PlazaBaseDatos(plazo.Hasta(FContexto.esperaPlaza));
    // An error while the session is built (an unusable default connection
    // in the ERP's INI files) is not the order's: it reaches the caller.
    TShopBridgeSessionData sesion(FDm, FContexto.sistemaNoAbre, FContexto.segundosConexion, &plazo);
    // The address of the data module's own connection, so that the call
    // works on the very database that the jobs use, through the same server.
    // A database that does not open is logged here; the caller is told to
    // come back, and the order waits in the shop meanwhile.
    if (!sesion.AbrirBaseDatos(FDm.ServidorEmpresa(), FDm.Ini()->ReadString("PrestaShop", "BD Quilto ERP", ""), ""))
        throw TOcupado(kSinBaseDatos);
    // An order already in the ERP is answered at once, without waiting for
    // the job lock: a caller repeating its call must not hold the server's
    // threads while a long pass runs. The check inside the lock stays the
    // one that counts.
    if (FDm.ExistePedido(sesion.IBQuery, idOrder)) {
        Conocido(idOrder);
        return true;
    }
    const Plaza esperando(FContexto.esperandoPedido, TContextoServidor::kMaxEsperando);
    if (esperando.Sobra()) throw TOcupado(kOcupado);
    std::unique_lock<std::timed_mutex> lock(*FContexto.bloqueoTrabajos, std::defer_lock);
    if (!lock.try_lock_for(FContexto.esperaMaxima)) throw TOcupado(kOcupado);
    // A call that waited for the last job of a stopping service imports
    // nothing: the pending-order job of the next start takes the order.
    if (FContexto.parada && FContexto.parada->load()) {
        ErrorPedido(idOrder, "El servicio se está deteniendo", false);
        return true;
    }
    try {
        ImportarPedido(idOrder, sesion);
    } catch (const net::HttpError& e) {
        // The shop does not have the order: a caller asking again soon is
        // answered from memory, and a flood of such calls is counted.
        if (e.Status() == 404 && FContexto.recepcion)
            FContexto.recepcion->Rechazado(idOrder, "Error al recibir pedido " + idOrder + ":" +
                                                        TextoLog::Limpio(e.what()));
        else
            ErrorPedido(idOrder, e.what(), false);
    } catch (const std::exception& e) {
        ErrorPedido(idOrder, e.what(), false);
    }
    return true;
}

void TPrestaShopServerMethods::ImportarPedido(const std::string& idOrder, TShopBridgeSessionData& sesion) {
    const rtl::TDateTime ahora = FContexto.ahora ? FContexto.ahora() : rtl::Now();
    auto ini = FDm.Ini();
    const bool conEstado = ini->ReadInteger("PrestaShop", "Pedidos estado", 0) != 0;
    const bool soloErrores = ini->ReadBool("Email avisos", "NotificarSoloErrores", false);

    const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(FDm);
    const WebServicePS::TPeticion peticion =
        WebServicePS::Preparar(FDm, sesion.IdHTTP1, WebServicePS::TUso::Lectura, a);
    const std::string url = WebServicePS::ConClave(WebServicePS::Direccion(a, "orders/" + idOrder), a);
    const net::HttpResponse respuesta = WebServicePS::Enviar(sesion.IdHTTP1, peticion, net::Method::Get, url);
    pugi::xml_document doc;
    WebServicePS::CargarXml(doc, respuesta.body);
    const pugi::xml_node pedido = doc.document_element().child("order");

    try {
        if (!pedido) throw rtl::Exception("La respuesta de la tienda no contiene el pedido");
        const std::string id = TextoLog::Limpio(WebServicePS::Valor(pedido, "id"));
        if (FDm.ExistePedido(sesion.IBQuery, id)) {
            // already imported: no line
            Conocido(id);
        } else if (conEstado && !FDm.EstadoPedidoImportable(
                                    sesion.IBQuery, rtl::StrToInt(WebServicePS::Valor(pedido, "current_state")))) {
            // not in an accepted state: no line
        } else {
            const int minutos = ini->ReadInteger("PrestaShop", "MinutosPedido", 2);
            const rtl::TDateTime alta = rtl::StrToDateTime(WebServicePS::Valor(pedido, "date_add"));
            if (TPasadaPedidos::MinutosDesde(alta, ahora) < minutos) {
                FDm.EscribirLog(1, true, "Sistema", "-",
                                "El Pedido " + id + " no se importa. Debe de llevar al menos " +
                                    std::to_string(minutos) + " minutos guardado en la tienda online.");
                return;
            }
            const TPedidoImportado creado = FContexto.trabajos->ImportarPedidoPS(pedido, sesion.IBQuery);
            Conocido(id);
            const std::string linea = LineaImportado(id, creado);
            FDm.EscribirLog(3, true, "Sistema", "-", linea);
            if (!soloErrores) CorreoAviso::AgregarLineaCorreoAviso(FDm, linea);
        }
    } catch (const std::exception& e) {
        ErrorPedido(idOrder, e.what(), true);
    }
    if (ini->ReadInteger("PrestaShop", "Importar Pedidos Pendientes", 0) > 0) {
        // The pass ran on the jobs' data module: as after a timer's pass,
        // it holds nothing on the ERP's databases until the next one.
        struct Soltar {
            TPrestaShopServerData& dm;
            ~Soltar() { dm.SoltarBases(); }
        } soltar{FDm};
        FContexto.trabajos->Ejecutar(TTrabajo::PedidosPS, FDm, *FContexto.parada);
    }
}
