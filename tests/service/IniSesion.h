#pragma once
// The ERP's INI files as the single-order session reads them on the test
// machine of tests/shopdata/Instalacion.h: "ZWTP.ini" in the ERP's company
// folder of the all-users application data, and the connections INI
// "ZWTP.ini" directly in that folder.
#include <filesystem>
#include <string>

#include "tests/shopdata/Instalacion.h"

namespace inisesion {

inline std::string CarpetaEmpresa() { return instalacion::Raiz() + "/var/lib/Varnelia/Quilto ERP"; }
inline std::string RutaIniERP() { return CarpetaEmpresa() + "/ZWTP.ini"; }
inline std::string RutaConexiones() { return instalacion::Raiz() + "/var/lib/ZWTP.ini"; }

// Writes both files anew; an empty text removes the file.
inline void Escribir(const std::string& iniERP, const std::string& conexiones = "") {
    for (const auto& [ruta, texto] : {std::pair{RutaIniERP(), iniERP}, std::pair{RutaConexiones(), conexiones}}) {
        std::error_code ec;
        std::filesystem::remove(ruta, ec);
        if (!texto.empty()) instalacion::Escribir(ruta, texto);
    }
}

// The system database opened by its path on this machine.
inline std::string SistemaLocal(const std::string& carpetaSistema) {
    return "[Sistema]\nIPServidor=0.0.0.0\nRutaBD=" + carpetaSistema + "\n";
}

}  // namespace inisesion
