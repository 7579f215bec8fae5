/*
 * Gathers the about window's texts into one plain value and recognises the switch that makes it
 * save its picture.
 */
#include "desktop/main/DatosSplash.h"

#include "desktop/main/AppVersionInfo.h"
#include "platform/rtl/Strings.h"

TDatosSplash TDatosSplash::Leer(const TAppVersionInfo& info, const std::string& versionServicio) {
    TDatosSplash d;
    d.Caption = info.CompanyName() + " - " + info.ProductName() + " -> Acerca";
    d.GUIVersion = "Interface ver.: " + info.ProductVersion();
    d.Copyright = info.LegalCopyright();
    d.Telefono = info.QueryStringValue("Telefono");
    d.WWW = info.QueryStringValue("WWW");
    d.SVCVersion = "Servicio ver.: " + versionServicio;
    return d;
}

bool TDatosSplash::GuardarImagen(const std::vector<std::string>& argumentos) {
    for (size_t i = 1; i < argumentos.size(); ++i) {
        const std::string& a = argumentos[i];
        // "/GI" matches: size 3, and its tail "GI" lowers to "gi". "--gi" has size 4 and does not.
        if (a.size() == 3 && (a[0] == '-' || a[0] == '/') && rtl::LowerCase(a.substr(1)) == "gi") return true;
    }
    return false;
}
