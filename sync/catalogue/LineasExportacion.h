#pragma once
// The log lines of an element of the catalogue export jobs of both shops:
// the line of a failed product or combination (a 404 advises unlinking
// it) and the line of one that was sent and marked.
#include <string>

#include "sync/catalogue/SeleccionExportacion.h"

class TPrestaShopServerData;

class TLineasExportacion {
public:
    static void FalloProducto(TPrestaShopServerData& dm, const char* categoria, const TFilaExportacion& fila,
                              const std::string& mensaje);
    static void ProductoHecho(TPrestaShopServerData& dm, const char* categoria, const TFilaExportacion& fila);
    static void FalloCombinacion(TPrestaShopServerData& dm, const char* categoria, const TFilaExportacion& fila,
                                 const std::string& mensaje, const char* aviso404);
    static void CombinacionHecha(TPrestaShopServerData& dm, const char* categoria, const TFilaExportacion& fila);
};
