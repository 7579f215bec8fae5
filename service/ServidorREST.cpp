#include "service/ServidorREST.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"
#include "shopdata/TextoLog.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

net::HttpServer::Response Json(int status, const nlohmann::json& v) {
    net::HttpServer::Response r;
    r.status = status;
    r.contentType = "application/json";
    r.body = v.dump();
    return r;
}

net::HttpServer::Response Error(int status, const std::string& mensaje) {
    return Json(status, nlohmann::json{{"error", mensaje}});
}

bool IgualesSeguro(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || b.empty()) return false;
    unsigned char diferencia = 0;
    for (size_t i = 0; i < a.size(); ++i) diferencia |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferencia == 0;
}

}  // namespace

TServidorREST::TServidorREST(TContextoServidor contexto)
    : FContexto(std::move(contexto)),
      FRecepcion([dm = FContexto.dm](const std::string& mensaje) {
          if (dm) dm->EscribirLog(0, true, "RecibirPedido", "-", mensaje);
      }),
      FRechazos(
          [dm = FContexto.dm](const std::string& registro) {
              if (dm) dm->EscribirLog(1, true, "Sistema", "-", registro);
          },
          [](long long contados, const std::string& ultimo) {
              return "Se han rechazado " + std::to_string(contados) + " llamadas más en ese minuto (la última a " +
                     ultimo + ")";
          }),
      FSistemaNoAbre(
          [dm = FContexto.dm](const std::string& registro) {
              // The service has no one to show it to: it goes to both logs.
              if (dm) dm->EscribirLog(0, true, "Sistema", "-", registro);
          },
          [](long long contados, const std::string& ultimo) {
              return "La base de datos de sistema no se ha podido abrir " + std::to_string(contados) +
                     " veces más en ese minuto (la última: " + ultimo + ")";
          }) {
    FContexto.esperandoPedido = &FEsperandoPedido;
    FContexto.conBaseDatos = &FConBaseDatos;
    if (FContexto.dm) {
        FPedidosEnERP = std::make_unique<TPedidosEnERP>(*FContexto.dm, FContexto.segundosConexion);
        FContexto.pedidosEnERP = FPedidosEnERP.get();
    }
    FContexto.recepcion = &FRecepcion;
    FContexto.sistemaNoAbre = &FSistemaNoAbre;
}

TServidorREST::~TServidorREST() { Detener(); }

bool TServidorREST::Local(const std::string& direccion) {
    return direccion == "127.0.0.1" || direccion == "::1" || direccion == "::ffff:127.0.0.1";
}

void TServidorREST::Iniciar() {
    TPrestaShopServerData& dm = *FContexto.dm;
    auto ini = dm.Ini();
    net::HttpServer::Options o;
    FHttps = ini->ReadBool(kSeccion, "Habilitar https", false);
    // An empty value is an absent one: every address, as the desktop's
    // status line reads it.
    o.address = rtl::Trim(ini->ReadString(kSeccion, "Direccion", ""));
    if (o.address.empty()) o.address = "0.0.0.0";
    o.port = static_cast<uint16_t>(FHttps ? ini->ReadInteger(kSeccion, "HttpsPort", 8086)
                                          : ini->ReadInteger(kSeccion, "HttpPort", 8085));
    o.threads = kHilos;
    // The methods read no body, but clients send one (a form, the
    // parameters as JSON): a small one is read and dropped, a larger one
    // refused (413) before it is read, so that nobody fills the service's
    // memory or its places with bodies it would drop. Connections are
    // capped within the process's descriptor limit, with room kept for the
    // handlers' databases and shop clients, in all and from one address, so
    // that neither one caller nor many can take every place (which
    // connection makes room at a cap is net::HttpServer::Options' rule). A
    // connection that does not send its request head within a few seconds
    // is dropped, and a newcomer that gets no place within the same time is
    // answered 503.
    o.bodyLimit = kLimiteCuerpo;
    o.bodyMinBytesPerSecond = kBytesPorSegundoCuerpo;
    o.maxConnections = net::HttpServer::PlacesWithin(kDescriptoresPropios, kMaxConexiones);
    o.placeWait = std::chrono::seconds(kSegundosCabeceras);
    o.maxConnectionsPerPeer = kMaxConexionesPorDireccion;
    o.retryAfterSeconds = kReintentarTras;
    o.idleTimeoutSeconds = kSegundosCabeceras;
    o.silentWait = std::chrono::seconds(kSegundosSilencio);
    if (FHttps) {
        const std::string carpeta = ini->ReadString(kSeccion, "Carpeta certificados", dm.FRutaDatos);
        o.certFile = carpeta + "/server.crt";
        o.keyFile = carpeta + "/server.key";
        // The private key proves who the service is: a copy any account of
        // the machine can read is refused, with the way to mend it.
        struct stat st {};
        if (::stat(o.keyFile.c_str(), &st) == 0 && (st.st_mode & S_IROTH))
            throw TAjusteInvalido("La clave privada " + o.keyFile +
                                 " la pueden leer todos los usuarios del equipo. Quite ese permiso (chmod o-rwx " +
                                 o.keyFile + ") y vuelva a iniciar el servicio.");
    }
    FPuerto = o.port;
    FServidor = std::make_unique<net::HttpServer>([this](const net::HttpServer::Request& r) { return Atender(r); },
                                                  std::move(o));
    FServidor->Start();
}

void TServidorREST::Detener() {
    if (FServidor) FServidor->Stop();
    FRechazos.Cerrar();
    FSistemaNoAbre.Cerrar();
    FRecepcion.Cerrar();
}

void TServidorREST::Pausar() {
    if (FServidor) FServidor->Stop();
}

void TServidorREST::Continuar() {
    if (FServidor && !FServidor->Running()) FServidor->Start();
}

bool TServidorREST::Activo() const { return FServidor && FServidor->Running(); }

uint16_t TServidorREST::Puerto() const { return Activo() ? FServidor->Port() : FPuerto; }

net::HttpServer::Response TServidorREST::Atender(const net::HttpServer::Request& peticion) {
    TPrestaShopServerData& dm = *FContexto.dm;
    std::string ruta = rtl::LowerCase(peticion.path);
    while (ruta.size() > 1 && ruta.back() == '/') ruta.pop_back();
    const std::string prefijo = kRuta;
    if (ruta.compare(0, prefijo.size(), prefijo) != 0 || (peticion.method != "GET" && peticion.method != "POST"))
        return Error(404, "Método desconocido");
    const std::string resto = peticion.path.substr(prefijo.size(), ruta.size() - prefijo.size());
    const size_t barra = resto.find('/');
    const std::string metodo = rtl::LowerCase(resto.substr(0, barra));
    const std::string argumento = barra == std::string::npos ? "" : resto.substr(barra + 1);

    if (metodo != "conectado" && metodo != "update" && metodo != "recibirpedido")
        return Error(404, "Método desconocido");

    if (metodo != "conectado") {
        const std::string secreto = dm.LeerCredencial(kSeccion, kClaveSecreto);
        const std::string autorizacion = peticion.headers.Get("Authorization");
        const std::string bearer = "Bearer ";
        const bool conSecreto = !secreto.empty() && autorizacion.compare(0, bearer.size(), bearer) == 0 &&
                                IgualesSeguro(autorizacion.substr(bearer.size()), secreto);
        const bool permitido = secreto.empty() ? (metodo != "update" || Local(peticion.peerAddress)) : conSecreto;
        if (!permitido) {
            RegistrarRechazo(metodo, peticion.peerAddress);
            return Error(403, "Llamada no autorizada");
        }
    }


    try {
        TPrestaShopServerMethods metodos(FContexto, peticion.peerAddress);
        if (metodo == "conectado") return Json(200, nlohmann::json{{"result", nlohmann::json::array({metodos.Conectado()})}});
        if (metodo == "update") {
            if (!metodos.update()) return Error(500, "La base de datos no se ha actualizado: vea el registro del servicio");
            return Json(200, nlohmann::json{{"result", nlohmann::json::array()}});
        }
        if (!metodos.RecibirPedido(argumento))
            return Error(400, TPrestaShopServerMethods::MotivoIdNoValido(argumento));
        return Json(200, nlohmann::json{{"result", nlohmann::json::array()}});
    } catch (const TPrestaShopServerMethods::TOcupado& e) {
        return Ocupado(e.what());
    } catch (const std::exception& e) {
        // The detail (paths, database messages) stays in the log; the caller
        // learns only that the call failed.
        dm.EscribirLog(0, true, "Sistema", "-", "Server Error: " + TextoLog::Limpio(e.what()));
        return Error(500, kErrorInterno);
    }
}

net::HttpServer::Response TServidorREST::Ocupado(const std::string& mensaje) {
    net::HttpServer::Response r = Error(503, mensaje);
    r.headers.Set("Retry-After", std::to_string(kReintentarTras));
    return r;
}

void TServidorREST::RegistrarRechazo(const std::string& metodo, const std::string& desde) {
    const std::string detalle = metodo + " desde " + TextoLog::Limpio(desde);
    FRechazos.Registrar("Llamada rechazada a " + detalle, detalle);
}
