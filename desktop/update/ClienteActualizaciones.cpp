/*
 * Reads the "Server" section of zema.ini into checked settings and makes HTTPS requests with them.
 * Conectar stores what LeerAjustes returns in FAjustes for the method calls, while the probe reads
 * a copy of its own each time it has to ask. A method call goes through Llamar, which connects
 * first if needed and accepts only status 200; Valores then turns the JSON answer into names and
 * texts. Failures of these calls raise, whereas the probe turns its own into false.
 */
#include "desktop/update/ClienteActualizaciones.h"

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "desktop/update/PermisosFichero.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Number.h"

namespace {

constexpr const char* kSeccion = "Server";
constexpr const char* kRuta = "/datasnap/rest/TZEMA/";

// The host is pasted into addresses as it stands, so ':', '/' and '@' must not get through: they
// would change the port, the path or the host. An IPv6 literal is refused too, for its colons.
bool HostValido(const std::string& h) {
    if (h.empty() || h.size() > 253 || h.front() == '-' || h.front() == '.') return false;
    for (char c : h)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    return true;
}

// A whole number within [minimo, maximo], or an explanation in `error`.
int Entero(const rtl::IniFile& ini, const char* clave, int defecto, int minimo, int maximo, std::string& error) {
    const std::string texto = ini.ReadString(kSeccion, clave, std::to_string(defecto));
    const auto v = rtl::TryStrToInt(texto);
    if (!v || *v < minimo || *v > maximo) {
        // The first mistake found is the one reported. Port=70000 returns 2112 here, but the
        // message makes Conectar refuse the settings as a whole.
        if (error.empty())
            error = "el valor de \"" + std::string(clave) + "\" de zema.ini no es válido (" + texto + ")";
        return defecto;
    }
    return *v;
}

// Rounds up to the whole seconds the HTTP client takes: 2000 ms gives 2, 2001 gives 3, and 1 gives
// 1 rather than 0.
int Segundos(int ms) { return std::max(1, (ms + 999) / 1000); }

}  // namespace

TClienteActualizaciones::TClienteActualizaciones(std::string carpeta, std::function<rtl::TDateTime()> reloj)
    : FCarpeta(std::move(carpeta)), FReloj(std::move(reloj)) {
    if (!FCarpeta.empty() && FCarpeta.back() != '/') FCarpeta += '/';
}

std::string TClienteActualizaciones::LeerAjustes(const std::string& rutaIni, TAjustes& a) {
    // Nothing of an earlier reading may survive. Without a file the caller gets an empty host,
    // which Conectar rejects, and an empty probe address, which the probe takes as a no.
    a = TAjustes{};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(rutaIni, ec)) return "";
    // It chooses the server the program trusts for its updates.
    if (std::string ajeno = TPermisosFichero::Ajeno(rutaIni, "el fichero zema.ini"); !ajeno.empty()) return ajeno;
    rtl::IniFile ini(rutaIni, rtl::IniFile::Mode::Buffered);
    std::string error;
    a.host = ini.ReadString(kSeccion, "HostName", "");
    if (!a.host.empty() && !HostValido(a.host))
        error = "el valor de \"HostName\" de zema.ini no es un nombre de servidor (" + a.host + ")";
    a.puerto = Entero(ini, "Port", 2112, 1, 65535, error);
    a.conexionMs = Entero(ini, "ConnectTimeout", 2000, 1, 600000, error);
    a.comunicacionMs = Entero(ini, "CommunicationTimeout", 3000, 1, 600000, error);
    a.sonda = ini.ReadString(kSeccion, "URL", "");
    if (a.sonda.empty() && !a.host.empty()) a.sonda = "https://" + a.host + ":8081" + kRuta + "IsAlive";
    if (!a.sonda.empty()) {
        bool limpia = a.sonda.rfind("https://", 0) == 0;
        // The cast keeps bytes from 0x80 up from counting as negative, so accented letters pass
        // and only blanks and control characters fail.
        for (char c : a.sonda)
            if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) limpia = false;
        if (!limpia && error.empty())
            error = "el valor de \"URL\" de zema.ini no es una dirección https:// válida (" + a.sonda + ")";
    }
    a.ficheroCA = ini.ReadString(kSeccion, "FicheroCA", "");
    return error;
}

bool TClienteActualizaciones::Conectar() {
    TAjustes a;
    std::string error;
    try {
        error = LeerAjustes(RutaIni(), a);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (error.empty() && a.host.empty())
        error = "no se ha indicado el servidor de actualizaciones (\"HostName\" de zema.ini)";
    if (!error.empty()) {
        FConectado = false;
        throw rtl::Exception("Error abriendo conexión remota:\r\n" + error);
    }
    // Replaced only once every check has passed. After a failure FConectado is false, so the next
    // Llamar reads the file again.
    FAjustes = a;
    FConectado = true;
    return true;
}

bool TClienteActualizaciones::ServidorDisponible() noexcept {
    const rtl::TDateTime ahora = Ahora();
    // A TDateTime counts days, so the factors give minutes. At 14 min 59 s the floor is 14 and the
    // remembered answer stands; at 15 min a new probe runs, the 1e-7 making up for a product just
    // under 15. Zero means no probe yet.
    if (FUltimoSondeo != 0 && std::floor((ahora - FUltimoSondeo) * 24.0 * 60.0 + 1e-7) < 15)
        return FUltimoResultado;
    TAjustes a;
    try {
        if (!LeerAjustes(RutaIni(), a).empty() || a.sonda.empty()) {
            // Nothing to ask: no answer, remembered as one.
            FUltimoResultado = false;
            FUltimoSondeo = ahora;
            return false;
        }
    } catch (...) {
        // Not remembered, unlike the case above: the next call reads the settings again.
        return false;
    }
    bool resultado = false;
    for (int intento = 0; intento < 2 && !resultado; ++intento) {
        try {
            net::HttpClient cliente;
            if (FEspera) cliente.SetProgress(FEspera);
            cliente.SetConnectTimeout(2);
            cliente.SetTimeout(4);
            cliente.SetMaxRedirects(0);
            cliente.SetRaiseOnErrorStatus(true);
            if (!a.ficheroCA.empty()) cliente.SetCaFile(a.ficheroCA);
            ++FSondeos;
            const net::HttpResponse r = cliente.Get(a.sonda);
            resultado = r.status >= 200 && r.status < 300;
        } catch (...) {
            resultado = false;
        }
    }
    FUltimoResultado = resultado;
    // The clock is read again, so the 15 minutes run from the end of the tries.
    FUltimoSondeo = Ahora();
    return resultado;
}

void TClienteActualizaciones::SetEspera(net::HttpClient::Progress espera) {
    // Kept as well as passed on, because each try of the probe builds a client of its own.
    FEspera = std::move(espera);
    FCliente.SetProgress(FEspera);
}

std::string TClienteActualizaciones::Llamar(const std::string& metodo, const std::string& cuerpo) {
    if (!FConectado) Conectar();
    // Set before each request, since Conectar may have replaced FAjustes after the last one.
    FCliente.SetConnectTimeout(Segundos(FAjustes.conexionMs));
    FCliente.SetAnswerTimeout(Segundos(FAjustes.comunicacionMs));
    FCliente.SetMaxRedirects(0);
    FCliente.SetRaiseOnErrorStatus(true);
    FCliente.SetCaFile(FAjustes.ficheroCA);
    const std::string url = "https://" + FAjustes.host + ":" + std::to_string(FAjustes.puerto) + kRuta + metodo;
    net::HttpResponse r = FCliente.Post(url, cuerpo, "application/json");
    // Redirects are not followed: any answer but 200 is a failure, never a result.
    if (r.status != 200)
        throw rtl::Exception("El servidor de actualizaciones ha respondido " + std::to_string(r.status) + " a " +
                             metodo + ".");
    // A member of a local is not moved implicitly; without std::move the body would be copied.
    return std::move(r.body);
}

TValoresServidor TClienteActualizaciones::Valores(const std::string& metodo, const std::string& codigo) {
    const nlohmann::json cuerpo = {{"parametros", nlohmann::json::array({codigo})}};
    // With exceptions off, malformed text gives a discarded value, which is no object and so ends
    // in the same error as a wrong shape.
    const nlohmann::json r = nlohmann::json::parse(Llamar(metodo, cuerpo.dump()), nullptr, false);
    if (!r.is_object() || !r.contains("result") || !r["result"].is_object())
        throw rtl::Exception("El servidor de actualizaciones ha devuelto una respuesta no válida a " + metodo + ".");
    TValoresServidor v;
    // A number 12 becomes "12", null the empty text, and a nested value its JSON text.
    for (const auto& [nombre, valor] : r["result"].items())
        v.Poner(nombre, valor.is_string() ? valor.get<std::string>() : valor.is_null() ? "" : valor.dump());
    return v;
}

TValoresServidor TClienteActualizaciones::GetDatosAPP(const std::string& codigo) {
    return Valores("GetDatosAPP", codigo);
}

TValoresServidor TClienteActualizaciones::GetActualizaciones(const std::string& codigo) {
    return Valores("GetActualizaciones", codigo);
}

int TClienteActualizaciones::InsertLOG(const std::string& maquina, const std::string& sistema,
                                       const std::string& evento, int numero) {
    const nlohmann::json cuerpo = {{"parametros", nlohmann::json::array({maquina, sistema, evento, numero})}};
    const nlohmann::json r = nlohmann::json::parse(Llamar("InsertLOG", cuerpo.dump()), nullptr, false);
    // An answer of another shape gives 0 instead of raising; a failed request still raises from
    // Llamar.
    return r.is_object() && r.contains("result") && r["result"].is_number_integer() ? r["result"].get<int>() : 0;
}
