#pragma once
// The service's server methods over HTTP (HTTPS when "Habilitar https" is
// set): "/datasnap/rest/TPrestaShopServerMethods/<method>[/<argument>]",
// path compared without regard to case, answers in JSON:
//   Conectado                -> {"result":[true]}
//   update                   -> {"result":[]}
//   RecibirPedido/<id>       -> {"result":[]}
// A refused or failed call answers {"error":"<message>"} with 400 (bad
// argument), 403 (refused), 404 (unknown method) or 500 (failure; logged as
// "Server Error: " and the message).
//
// Who may call: update only from this machine, or with the shared secret;
// once the secret ("Clave servidor" of section "DataSnap Server", stored
// protected) is set, every call but Conectado must carry it as
// "Authorization: Bearer <secret>".
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/HttpServer.h"
#include "service/PrestaShopServerMethods.h"

class TServidorREST {
public:
    static constexpr const char* kSeccion = "DataSnap Server";
    static constexpr const char* kClaveSecreto = "Clave servidor";
    static constexpr const char* kRuta = "/datasnap/rest/tprestashopservermethods/";

    explicit TServidorREST(TContextoServidor contexto);
    ~TServidorREST();

    // Reads "Habilitar https", "HttpPort" (8085), "HttpsPort" (8086),
    // "Direccion" ("0.0.0.0") and "Carpeta certificados" (the data folder,
    // holding "server.crt" and "server.key"). Raises rtl::Exception when
    // the address cannot be bound or the certificate cannot be loaded.
    void Iniciar();
    void Detener();
    bool Activo() const;
    bool Https() const { return FHttps; }
    // The port as configured (before Iniciar) or as bound (after).
    uint16_t Puerto() const;

    net::HttpServer::Response Atender(const net::HttpServer::Request& peticion);

    static bool Local(const std::string& direccion);

private:
    TContextoServidor FContexto;
    std::unique_ptr<net::HttpServer> FServidor;
    bool FHttps = false;
    uint16_t FPuerto = 0;
};
