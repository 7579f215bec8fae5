#pragma once
// The repair tools of the settings window's page "Utilidades". Each asks
// first, reports in the page's log ("hh:nn:ss - text") and commits its own
// work in a transaction of its own on the window's connection: nothing
// waits for the window to close, and no later failure takes it back.
//
// The two link checks clear a link only when the shop said that its element
// is gone, and only after a probe of the shop's base address with the same
// values answered 200: a mistyped address or a disabled web service, which
// answer 404 for everything, clear nothing. A link without a shop id is
// skipped. The tariff deletion probes the saved shop the same way.
#include <string>
#include <vector>

class TControladorConfig;

class TUtilidadesConfig {
public:
    explicit TUtilidadesConfig(TControladorConfig& config);

    void MarcarArticulosWeb();
    void DesmarcarArticulosWeb();
    void MarcarNoSincronizados();
    void ComprobarProductos();
    void ComprobarCombinaciones();
    void EliminarTarifasAdicionales();

private:
    void Log(const std::string& texto);
    void TablaEntera(const char* pregunta, const std::vector<const char*>& sentencias, const char* hecho,
                     const char* error);
    void ComprobarEnlaces(bool combinaciones);
    // Why the shop at the window's values cannot be trusted to say that an
    // element is gone ("" when its base address answered 200).
    std::string Sondear(const std::string& url, const std::string& clave, const std::string& secreto, int cms,
                        bool claveEnUrl, int versionWC);

    TControladorConfig& FConfig;
};
