#include "shopdata/CodigoTienda.h"

#include "platform/rtl/Encoding.h"

bool TCodigoTienda::CodigoArticuloValido(const std::string& codigo) {
    if (codigo.empty() || !rtl::IsValidUtf8(codigo)) return false;
    if (codigo.find("..") != std::string::npos) return false;
    for (unsigned char c : codigo)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    // Every character must be one the ERP's Windows-1252 column stores (a
    // C1 control would come back from a way there and back, but the engine
    // refuses it, and the article's insert would fail).
    return rtl::Utf8InWin1252(codigo) == codigo;
}
