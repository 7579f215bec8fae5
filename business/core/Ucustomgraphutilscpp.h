#pragma once
// Loading of the pictures that documents keep in the database (signatures,
// QR codes of fiscal receipts).
#include <istream>
#include <memory>

#include "platform/rtl/Picture.h"

namespace Ucustomgraphutilscpp {

// Reads the picture held in `flujo`, a readable and seekable stream, from its
// start. A PNG (bytes 2 to 4 read "PNG") is loaded as it is; any other
// picture goes through the general loader, which recognises JPEG and PNG by
// their signatures, and comes back marked transparent. Throws rtl::Exception
// ("Formato de imagen no reconocido" for an unknown format, the decoder's
// message for a damaged picture).
std::unique_ptr<rtl::Picture> CargarImagen(std::istream& flujo);

}  // namespace Ucustomgraphutilscpp
