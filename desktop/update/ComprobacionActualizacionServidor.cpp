/*
 * Gives each check a new silent window, executes it only if the pre-check returns true, and
 * returns the destination text, which starts empty.
 */
#include "desktop/update/ComprobacionActualizacionServidor.h"

#include "desktop/update/FActualizar.h"

std::string TComprobacionActualizacionServidor::Comprobar(rtl::IniFile& ini, const std::string& codigoPrograma,
                                                          const TVersion& version) {
    std::string destino;
    TFActualizar ventana(&ini, destino, codigoPrograma, version, FCliente, FCodigoServido);
    ventana.Controlador().SetSilencioso(true);
    if (ventana.Controlador().ComprobacionPrevia()) ventana.exec();
    return destino;
}
