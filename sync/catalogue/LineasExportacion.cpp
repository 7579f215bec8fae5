/*
 * Composes the log lines of exported products and combinations from the selected row. Failures go
 * through TPasosExportacionPS::RegistrarFallo, which receives both possible texts and picks one by
 * the message; successes are written directly at level 3.
 */
#include "sync/catalogue/LineasExportacion.h"

#include "sync/catalogue/PasosExportacionPS.h"
#include "shopdata/PrestaShopServerData.h"

// For article A1 the choice is between the advice to unlink it and "Artículo A1: " followed by the
// message.
void TLineasExportacion::FalloProducto(TPrestaShopServerData& dm, const char* categoria,
                                       const TFilaExportacion& fila, const std::string& mensaje) {
    TPasosExportacionPS::RegistrarFallo(dm, categoria, mensaje,
                                        "El artículo " + fila.articulo +
                                            " no existe en la tienda online. Es necesario desasociarlo del módulo "
                                            "para no seguir intentando actualizarlo.",
                                        "Artículo " + fila.articulo + ": ");
}

void TLineasExportacion::ProductoHecho(TPrestaShopServerData& dm, const char* categoria,
                                       const TFilaExportacion& fila) {
    dm.EscribirLog(3, true, categoria, "-",
                   "Artículo " + fila.id + " (" + fila.articulo + ") actualizado correctamente.");
}

// `aviso404` is joined straight to the id, so it has to begin with a space. The caller supplies
// the rest of the sentence.
void TLineasExportacion::FalloCombinacion(TPrestaShopServerData& dm, const char* categoria,
                                          const TFilaExportacion& fila, const std::string& mensaje,
                                          const char* aviso404) {
    TPasosExportacionPS::RegistrarFallo(dm, categoria, mensaje, "La combinación " + fila.id + aviso404,
                                        "Combinación " + fila.id + ": ");
}

// The variation job passes this as the walk's success callback, which runs after the commit, so
// the line reports a mark that is already permanent.
void TLineasExportacion::CombinacionHecha(TPrestaShopServerData& dm, const char* categoria,
                                          const TFilaExportacion& fila) {
    dm.EscribirLog(3, true, categoria, "-", "Combinación " + fila.id + " actualizada y sincronizada correctamente.");
}
