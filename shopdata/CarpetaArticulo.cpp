/*
 * Checks an article code and joins it to the documents folder before the path map translates the
 * result.
 */
#include "shopdata/CarpetaArticulo.h"

#include "platform/rtl/Exception.h"
#include "shopdata/PrestaShopServerData.h"

namespace CarpetaArticulo {

bool CodigoValido(const std::string& articulo) {
    // Two adjacent dots are refused anywhere, so "A..B" fails while "A.B" passes.
    return !articulo.empty() && articulo.find_first_of("/\\") == std::string::npos &&
           articulo.find("..") == std::string::npos;
}

std::string Ruta(TPrestaShopServerData& dm, const std::string& rutaDocumentos, const std::string& articulo) {
    // Checked before the path is built, so a refused code never reaches the map.
    if (!CodigoValido(articulo))
        throw rtl::Exception("El código de artículo \"" + articulo +
                             "\" no puede formar parte de la ruta de sus imágenes: contiene separadores de carpeta "
                             "o \"..\".");
    return dm.MapaRutas().Map(rutaDocumentos + "\\" + articulo);
}

}  // namespace CarpetaArticulo
