#pragma once
// The texts of the splash and about window, read once from the program's
// version block and the installed service's version.
#include <string>
#include <vector>

class TAppVersionInfo;

class TDatosSplash {
public:
    std::string Caption;
    std::string GUIVersion = "Interface ver.: Debug";
    std::string SVCVersion = "Servicio ver.: Debug";
    std::string Copyright;
    std::string Telefono;
    std::string WWW;  // the support page

    static TDatosSplash Leer(const TAppVersionInfo& info, const std::string& versionServicio);
    // The switch "gi" ("-gi" or "/gi", any case): the window saves its own
    // picture to "Splash.bmp" each time it is shown.
    static bool GuardarImagen(const std::vector<std::string>& argumentos);
};
