#pragma once
// Checks of codes that come from a shop before the ERP takes them as keys.
#include <string>

class TCodigoTienda {
public:
    // Whether a text taken from a shop (a product's SKU) can become an ERP
    // article code: the code names the article's folder of pictures and
    // documents, so a path separator ("/" or "\") or ".." is refused, and
    // so is any character the ERP's code column cannot hold (control
    // characters, characters outside Windows-1252, malformed UTF-8). The
    // empty text is not a code either.
    static bool CodigoArticuloValido(const std::string& codigo);
};
