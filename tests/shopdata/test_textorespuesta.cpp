// An answer's text on its way to a box or the log: the credentials hidden
// wherever they appear, and the length a person is shown.
#include <gtest/gtest.h>

#include <string>

#include "shopdata/TextoRespuesta.h"

namespace prueba_textorespuesta {

TEST(TextoRespuesta, TheKeysAreHiddenWhereverTheyAppear) {
    const std::vector<std::string> claves = {"ck_clave1234", "cs_s+cr/to", "xy", ""};
    struct Caso {
        const char* texto;
        const char* esperado;
    } casos[] = {
        {"{\"key\":\"ck_clave1234\",\"secret\":\"cs_s+cr/to\"}", "{\"key\":\"***\",\"secret\":\"***\"}"},
        // percent-encoded in an address the answer repeats
        {"no: https://t.example/wp-json/wc/v3/orders?consumer_key=ck_clave1234&consumer_secret=cs_s%2Bcr%2Fto",
         "no: https://t.example/wp-json/wc/v3/orders?consumer_key=***&consumer_secret=***"},
        // credentials of an address whose values are not the settings'
        {"https://u:p@t.example/api/?ws_key=OTRA&display=full", "https://t.example/api/?ws_key=***&display=full"},
        // a value ends where its address does: the rest of the text stays
        {"<a href=\"https://t.example/?consumer_secret=zz\">enlace</a> resto",
         "<a href=\"https://t.example/?consumer_secret=***\">enlace</a> resto"},
        {"url: https://t.example/api/?ws_key=ABC.", "url: https://t.example/api/?ws_key=***."},
        {"consumer_key=ck_clave1234&x=1 resto", "consumer_key=***&x=1 resto"},
        // text that is no address is left as written
        {"filtro: 7&ws_key=otra", "filtro: 7&ws_key=otra"},
        // values too short to be keys are left alone
        {"xy y ab", "xy y ab"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.texto);
        EXPECT_EQ(TextoRespuesta::SinClaves(k.texto, claves), k.esperado);
    }
}

// A shop that echoes the request's headers repeats the Authorization
// field: its value goes, in every form the echo takes.
TEST(TextoRespuesta, AnEchoedAuthorizationFieldLosesItsValue) {
    struct Caso {
        const char* texto;
        const char* esperado;
    } casos[] = {
        {"401\r\nAuthorization: Basic Y2tfeDpjc195\r\nHost: t", "401\r\nAuthorization: ***\r\nHost: t"},
        {"{\"headers\":{\"authorization\":\"Basic Y2tfeDpjc195\",\"host\":\"t\"}}",
         "{\"headers\":{\"authorization\":\"***\",\"host\":\"t\"}}"},
        {"{\"m\":\"{\\\"Authorization\\\": \\\"Bearer abc\\\"}\"}", "{\"m\":\"{\\\"Authorization\\\": \\\"***\\\"}\"}"},
        {"[HTTP_AUTHORIZATION] => Basic Y2tfeDpjc195\nfin", "[HTTP_AUTHORIZATION] => ***\nfin"},
        // The word alone is no field.
        {"Authorization required", "Authorization required"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.texto);
        EXPECT_EQ(TextoRespuesta::SinClaves(k.texto, {}), k.esperado);
    }
}

TEST(TextoRespuesta, WhatIsShownIsCutAtAWholeCharacter) {
    EXPECT_EQ(TextoRespuesta::Recortado("corto"), "corto");
    const std::string exacto(TextoRespuesta::kLargoMostrado, 'a');
    EXPECT_EQ(TextoRespuesta::Recortado(exacto), exacto);

    const std::string grande = std::string(4 * 1024 * 1024, 'x') + " FIN";
    const std::string cortado = TextoRespuesta::Recortado(grande);
    EXPECT_EQ(cortado.substr(0, TextoRespuesta::kLargoMostrado), grande.substr(0, TextoRespuesta::kLargoMostrado));
    EXPECT_LT(cortado.size(), TextoRespuesta::kLargoMostrado + 100);
    EXPECT_NE(cortado.find("texto cortado: " + std::to_string(grande.size()) + " bytes"), std::string::npos);

    // "ñ" is two bytes: the cut never splits it.
    const std::string acentos = std::string(9, 'a') + "ñññ";
    EXPECT_EQ(TextoRespuesta::Recortado(acentos, 10).substr(0, 10), std::string(9, 'a') + " ");
    EXPECT_EQ(TextoRespuesta::Recortado(acentos, 11).substr(0, 11), std::string(9, 'a') + "ñ");

    const std::string mostrado =
        TextoRespuesta::ParaMostrar("ck_clave1234 " + std::string(5000, 'z'), {"ck_clave1234"});
    EXPECT_EQ(mostrado.rfind("*** zzz", 0), 0u);
    EXPECT_LT(mostrado.size(), TextoRespuesta::kLargoMostrado + 100);
}

}  // namespace prueba_textorespuesta
