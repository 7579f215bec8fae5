#include "shopdata/CodigoTienda.h"

#include "platform/rtl/Encoding.h"

bool TCodigoTienda::CodigoArticuloValido(const std::string& codigo) {
    if (codigo.empty() || !rtl::IsValidUtf8(codigo)) return false;
    if (codigo.find("..") != std::string::npos) return false;
    for (unsigned char c : codigo)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    // A character outside Windows-1252 does not survive the way there and back.
    return rtl::Win1252ToUtf8(rtl::Utf8ToWin1252(codigo)) == codigo;
}
