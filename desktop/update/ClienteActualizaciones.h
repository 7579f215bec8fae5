#pragma once
// The client of the maker's update server: which version of a programme is
// the latest and where its installer lies (GetDatosAPP, GetActualizaciones),
// and events reported back (InsertLOG). The three methods go over HTTPS as
// JSON: a POST of {"parametros": [...]} to
// https://<HostName>:<Port>/datasnap/rest/TZEMA/<method>, answered with
// {"result": {name: value, ...}} (GetDatosAPP, GetActualizaciones; an empty
// object when the server has no data) or {"result": <number>} (InsertLOG).
// The availability probe is an HTTPS GET of "URL", remembered for 15 minutes.
//
// Its settings are those of "zema.ini" in the program's folder, section
// "Server", read at each use and checked before use: "HostName" (a host
// name or address, no default), "Port" (2112), "ConnectTimeout" (2000 ms),
// "CommunicationTimeout" (3000 ms), "URL" (the probe; https://<HostName>:8081
// /datasnap/rest/TZEMA/IsAlive) and "FicheroCA" (an extra PEM file of trusted
// CA certificates; none by default). Certificates are always verified. A
// "zema.ini" that another account of the machine may write is refused.
// Only an answer 200 of the server is a result.
#include <functional>
#include <memory>
#include <string>

#include "desktop/update/ValoresServidor.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/DateTime.h"

class TClienteActualizaciones {
public:
    // `carpeta`: where "zema.ini" lies (the program's folder), ending in "/".
    explicit TClienteActualizaciones(std::string carpeta, std::function<rtl::TDateTime()> reloj = {});

    // Reads and checks the settings for the next calls; raises
    // rtl::Exception "Error abriendo conexión remota:\r\n<why>" when they
    // cannot be used.
    bool Conectar();
    // Whether the server answers the probe: at most 2 tries of 2 seconds;
    // the answer is kept for 15 minutes (also a "no"). Never raises.
    bool ServidorDisponible() noexcept;

    TValoresServidor GetDatosAPP(const std::string& codigo);
    TValoresServidor GetActualizaciones(const std::string& codigo);
    int InsertLOG(const std::string& maquina, const std::string& sistema, const std::string& evento, int numero);
    // The observer of every request's turns (the window's wait: see
    // TEsperaCancelable); empty: none.
    void SetEspera(net::HttpClient::Progress espera);
    // The download client trusts what this client trusts ("FicheroCA").
    void PrepararDescarga(net::HttpClient& cliente) const { cliente.SetCaFile(FAjustes.ficheroCA); }

    // The "Server" settings checked: the message of what is wrong ("" when
    // nothing is). Exposed for the tests of the settings table.
    struct TAjustes {
        std::string host;
        int puerto = 2112;
        int conexionMs = 2000;
        int comunicacionMs = 3000;
        std::string sonda;
        std::string ficheroCA;
    };
    static std::string LeerAjustes(const std::string& rutaIni, TAjustes& ajustes);

    // Requests made by the probe so far (tests).
    int Sondeos() const { return FSondeos; }
    std::string RutaIni() const { return FCarpeta + "zema.ini"; }

private:
    std::string Llamar(const std::string& metodo, const std::string& cuerpo);
    TValoresServidor Valores(const std::string& metodo, const std::string& codigo);
    rtl::TDateTime Ahora() const { return FReloj ? FReloj() : rtl::Now(); }

    std::string FCarpeta;
    std::function<rtl::TDateTime()> FReloj;
    net::HttpClient FCliente;
    net::HttpClient::Progress FEspera;
    TAjustes FAjustes;
    bool FConectado = false;
    rtl::TDateTime FUltimoSondeo = 0;
    bool FUltimoResultado = false;
    int FSondeos = 0;
};
