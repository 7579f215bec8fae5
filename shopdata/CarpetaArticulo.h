#pragma once
// The folder of an article's documents and pictures: the ERP's
// "ArtDocsPath", a backslash and the article code, through the settings
// file's path map. The code comes from the ERP's data: one holding a folder
// separator or ".." would name a folder outside the documents folder, so it
// is refused.
#include <string>

class TPrestaShopServerData;

namespace CarpetaArticulo {

// Whether the code can name a folder under the documents folder.
bool CodigoValido(const std::string& articulo);
// The article's folder on this machine; rtl::Exception for a code that
// CodigoValido refuses.
std::string Ruta(TPrestaShopServerData& dm, const std::string& rutaDocumentos, const std::string& articulo);

}  // namespace CarpetaArticulo
