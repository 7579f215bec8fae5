#pragma once
// The service's server methods over HTTP (HTTPS when "Habilitar https" is
// set): "/datasnap/rest/TPrestaShopServerMethods/<method>[/<argument>]",
// path compared without regard to case, answers in JSON:
//   Conectado                -> {"result":[true]}
//   update                   -> {"result":[]}
//   RecibirPedido/<id>       -> {"result":[]}
// A refused or failed call answers {"error":"<message>"} with 400 (bad
// argument, an order id beyond the ERP's range among them), 403 (refused),
// 404 (unknown method), 503 with "Retry-After"
// (an order call or update while the job lock stays held, or while too many order
// calls already wait for it, or when the ERP database does not open; an
// order call or update that finds no place among the calls working on the
// databases within a few seconds, in all or for its address;
// any call on a connection over the server's limits, in all or from one
// address) or 500 (failure; the caller gets a plain
// message, the log "Server Error: " and the detail). The first refused call
// of a minute is logged, the rest of that minute as one summary line; so
// are the order calls whose id is not a number.
//
// Who may call: update only from this machine, or with the shared secret;
// once the secret ("Clave servidor" of section "DataSnap Server", stored
// protected) is set, every call but Conectado must carry it as
// "Authorization: Bearer <secret>".
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/HttpServer.h"
#include "service/PedidosEnERP.h"
#include "service/PlazasPorDireccion.h"
#include "service/PrestaShopServerMethods.h"
#include "service/RecepcionPedidos.h"
#include "service/RegistroPorMinuto.h"

class TServidorREST {
public:
    static constexpr const char* kSeccion = "DataSnap Server";
    static constexpr const char* kClaveSecreto = "Clave servidor";
    static constexpr const char* kRuta = "/datasnap/rest/tprestashopservermethods/";

    // A setting of the server that the service cannot use (a private key
    // every account may read): the service does not start until it is
    // corrected, as with the other settings faults.
    class TAjusteInvalido : public rtl::Exception {
    public:
        using rtl::Exception::Exception;
    };

    explicit TServidorREST(TContextoServidor contexto);
    ~TServidorREST();

    // Reads "Habilitar https", "HttpPort" (8085), "HttpsPort" (8086),
    // "Direccion" ("0.0.0.0", every address, also when empty) and "Carpeta
    // certificados" (the data folder, holding "server.crt" and
    // "server.key"). Raises rtl::Exception when the address cannot be bound
    // or the certificate cannot be loaded, TAjusteInvalido when the private
    // key is readable by every account.
    void Iniciar();
    void Detener();
    // A pause stops the HTTP(S) server (no method answers, Conectado
    // included) and a continue starts it again on the same port; both are
    // harmless when there is nothing to do. Continuar raises rtl::Exception
    // as Iniciar does.
    void Pausar();
    void Continuar();
    bool Activo() const;
    bool Https() const { return FHttps; }
    // The port as configured (before Iniciar) or as bound (after).
    uint16_t Puerto() const;

    net::HttpServer::Response Atender(const net::HttpServer::Request& peticion);

    static bool Local(const std::string& direccion);

    static constexpr int kReintentarTras = 60;  // seconds, in "Retry-After"
    // The threads that answer. The calls that may wait (for a database, the
    // job lock or another call's look-up) are capped well below them, so
    // that Conectado and the answers that wait for nothing always find one.
    static constexpr int kHilos = 16;
    static_assert(TPedidosEnERP::kLimites.Hilos() + TContextoServidor::kLimitesBaseDatos.Hilos() +
                          TContextoServidor::kMaxEsperando <
                      kHilos - 1,
                  "the waiting calls would take every thread");
    // The most of a request's body that is read (and dropped): the methods
    // read none, but clients send a form or the parameters as JSON.
    static constexpr std::size_t kLimiteCuerpo = 8 * 1024;
    // Places at most; fewer when the descriptor limit leaves less once
    // kDescriptoresPropios are kept for the handlers (databases, shop
    // clients, files) and the rest of the process (the unit's LimitNOFILE
    // leaves all of them). More than one for each of 512 addresses with a
    // busy kept-alive connection each, none of which is ever without
    // progress: with 512, a newcomer beside them waited for its whole wait
    // and was told to come back.
    static constexpr std::size_t kMaxConexiones = 1024;
    static constexpr std::size_t kDescriptoresPropios = 256;
    static constexpr std::size_t kMaxConexionesPorDireccion = 64;
    static constexpr int kSegundosCabeceras = 10;
    // A connection that says nothing is left with the system this long
    // before the service takes it in (and gives it its head's time): shop
    // clients send their request with the connection.
    static constexpr int kSegundosSilencio = 3;
    // The body's time: that of the head, and a second more for every so many
    // bytes of it that arrived.
    static constexpr std::size_t kBytesPorSegundoCuerpo = 500;
    // Said once at the start when no secret is set.
    static constexpr const char* kSinSecreto =
        "No hay clave de servidor (\"Clave servidor\" de la sección \"DataSnap Server\"): cualquier equipo que "
        "alcance el puerto puede pedir la importación de un pedido.";
    static constexpr const char* kErrorInterno = "Error interno del servicio. Consulte el registro del servicio.";

    // The clock of the refused-call summaries, of the system database's
    // and of the refused orders' memory (tests).
    void SetReloj(std::function<std::chrono::steady_clock::time_point()> reloj) {
        FRecepcion.SetReloj(reloj);
        FRechazos.SetReloj(reloj);
        FSistemaNoAbre.SetReloj(std::move(reloj));
    }

    // The places of the calls working on databases (tests).
    const TPlazasPorDireccion& PlazasBaseDatos() const { return FConBaseDatos; }

private:
    static net::HttpServer::Response Ocupado(const std::string& mensaje);
    void RegistrarRechazo(const std::string& metodo, const std::string& desde);

    TContextoServidor FContexto;
    std::atomic<int> FEsperandoPedido{0};
    TPlazasPorDireccion FConBaseDatos{TContextoServidor::kLimitesBaseDatos};
    std::unique_ptr<TPedidosEnERP> FPedidosEnERP;
    TRecepcionPedidos FRecepcion;
    // The refused calls, and the system database that the order calls'
    // sessions cannot open: each written once a minute with a count.
    TRegistroPorMinuto FRechazos;
    TRegistroPorMinuto FSistemaNoAbre;
    std::unique_ptr<net::HttpServer> FServidor;
    bool FHttps = false;
    uint16_t FPuerto = 0;
};
