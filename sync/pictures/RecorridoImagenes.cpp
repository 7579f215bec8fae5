/*
 * Turns one article's folder into a series of calls to the shop's picture step. Recorrer gathers
 * the settings, folder, file list and product id first, so a failure there happens before any file
 * is handled. Each file is then classified and either reported through Escribir or passed on.
 * FLineas decides how each report is routed.
 */
#include "sync/pictures/RecorridoImagenes.h"

#include "platform/rtl/Reporter.h"
#include "shopdata/PrestaShopServerData.h"

void TRecorridoImagenes::Escribir(const TLinea& linea, const std::string& mensaje) noexcept {
    // With registrar false the log is skipped, but FSalida below still gets the message.
    if (linea.registrar) FDm.EscribirLog(linea.nivel, linea.alUsuario, linea.categoria, "-", mensaje);
    if (FSalida) {
        try {
            FSalida(mensaje);
        } catch (...) {
            // The walk never raises.
        }
    }
}

void TRecorridoImagenes::Recorrer(db::Query& query, const std::string& articulo,
                                  const std::function<void()>& alEmpezar, const TImagen& imagen) noexcept {
    try {
        alEmpezar();
        const std::string rutaDocumentos = TImagenesArticulo::RutaDocumentos(query);
        rtl::ProcessMessages();
        if (rutaDocumentos.empty()) {
            Escribir(FLineas.rutaVacia, TImagenesArticulo::kRutaVacia);
            return;
        }
        const std::string carpeta = TImagenesArticulo::Carpeta(FDm, rutaDocumentos, articulo);
        if (carpeta.empty()) return;
        std::vector<TImagenesArticulo::TFichero> ficheros = TImagenesArticulo::Listar(carpeta);
        const std::string idTexto = FDm.ObtenerIdProducto(query, articulo);
        query.Close();
        // std::stoi throws on text without a leading number, such as an empty id; the catch below
        // then writes the error line and no file is classified.
        const int32_t idProducto = std::stoi(idTexto);
        rtl::ProcessMessages();
        for (TImagenesArticulo::TFichero& f : ficheros) {
            rtl::ProcessMessages();
            TImagenesArticulo::Clasificar(f);
            // The continue statements belong to the for loop, so just the Imagen case, which
            // breaks out of the switch, reaches the call after it.
            switch (f.clase) {
                case TImagenesArticulo::TClase::NoExiste:
                    Escribir(FLineas.noExiste, "Error al exportar: la imagen " + f.ruta + " no existe");
                    continue;
                case TImagenesArticulo::TClase::Miniatura:
                    Escribir(FLineas.miniatura, FLineas.miniaturaInicio + f.nombre + " no se traspasa.");
                    continue;
                case TImagenesArticulo::TClase::NoCompatible:
                    Escribir(FLineas.noCompatible, TImagenesArticulo::kNoCompatible);
                    continue;
                case TImagenesArticulo::TClase::Pdf: continue;
                case TImagenesArticulo::TClase::Imagen: break;
            }
            imagen(f, idProducto);
        }
    } catch (const std::exception& e) {
        Escribir(FLineas.error, std::string("Error al exportar imagen: ") + e.what());
    }
}
