// Which texts taken from a shop can become an ERP article code: the code
// names the article's folder of pictures, and the ERP's column holds
// Windows-1252 text.
#include <gtest/gtest.h>

#include "shopdata/CodigoTienda.h"

namespace {

TEST(CodigoTienda, CodeTakenFromAShop) {
    struct Caso {
        const char* codigo;
        bool valido;
    };
    const Caso casos[] = {
        {"CAM-001", true},
        {"Año 2024", true},          // a Windows-1252 letter and a blank
        {"A.B", true},
        {"", false},
        {"ab/cd", false},
        {"ab\\cd", false},
        {"..", false},
        {"A..B", false},
        {"A\tB", false},
        {"A\x7F", false},
        {"\xE2\x82\xAC", true},      // the euro sign is in Windows-1252
        {"\xE4\xB8\xAD", false},     // a letter it cannot hold
        {"C\xC2\x81" "DIGO", false},  // a C1 control, which the engine refuses in the column
        {"\xC3\x83\xC2\x81LVARO", false},  // a double-encoded letter holds one
        {"\xC2\xA0NBSP", true},      // the first letter past the controls
        {"A\xFF", false},            // malformed UTF-8
    };
    for (const Caso& c : casos) EXPECT_EQ(TCodigoTienda::CodigoArticuloValido(c.codigo), c.valido) << c.codigo;
}

}  // namespace
