// An answer's text on its way to a box or the log: the credentials hidden
// wherever they appear, and the length a person is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/net/Url.h"
#include "platform/rtl/Encoding.h"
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

namespace {

std::string Aleatoria(std::mt19937& azar, std::size_t largo, std::string_view prefijo, std::string_view letras) {
    std::string t(prefijo);
    std::uniform_int_distribution<std::size_t> cual(0, letras.size() - 1);
    while (t.size() < largo) t += letras[cual(azar)];
    return t;
}

std::string Reemplazado(std::string t, std::string_view de, std::string_view a) {
    for (std::size_t p = t.find(de); p != std::string::npos; p = t.find(de, p + a.size())) t.replace(p, de.size(), a);
    return t;
}

std::string SinRelleno(std::string t) {
    while (!t.empty() && t.back() == '=') t.pop_back();
    return t;
}

std::string UrlSegura(std::string t) {
    for (char& c : t) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return t;
}

// The secret that any run of Base64 (either alphabet, from any of the four
// places a 3-byte group may start) left in the text reads as, "" none.
std::string SecretoLegible(const std::string& texto, const std::vector<std::string>& secretos) {
    const std::string normal = Reemplazado(net::UrlDecode(texto), "\\/", "/");
    auto esBase64 = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
               c == '-' || c == '_';
    };
    for (std::size_t i = 0; i < normal.size();) {
        if (!esBase64(normal[i])) {
            ++i;
            continue;
        }
        std::size_t fin = i;
        while (fin < normal.size() && esBase64(normal[fin])) ++fin;
        for (std::size_t desde = i; desde < fin && desde < i + 4; ++desde) {
            std::string trozo = normal.substr(desde, fin - desde);
            for (char& c : trozo) c = c == '-' ? '+' : c == '_' ? '/' : c;
            if (trozo.size() % 4 == 1) trozo.pop_back();
            const auto leido = rtl::TryBase64Decode(trozo);
            if (!leido) continue;
            for (const std::string& s : secretos)
                if (leido->find(s) != std::string::npos) return s;
        }
        i = fin;
    }
    return {};
}

}  // namespace

// A shop may repeat a request's Basic credential anywhere, without the
// field's name, in any shape: what is left after stripping never holds
// anything that reads as the key, the secret or the password. Keys whose
// length plus one is a multiple of 3 (32 and 35 characters) make the form
// of "key:" the exact start of those of "key:key" and "key:secret". Twelve
// seeds of random keys; SEMILLAS_CLAVES sets how many.
TEST(TextoRespuesta, NoShapeOfAnEchoedCredentialLeavesASecretBehind) {
    constexpr std::string_view kHex = "0123456789abcdef";
    constexpr std::string_view kAlfanumerico = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr std::string_view kCualquiera = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789?>~!";
    const int semillas = std::getenv("SEMILLAS_CLAVES") ? std::atoi(std::getenv("SEMILLAS_CLAVES")) : 12;
    for (int semilla = 1; semilla <= semillas; ++semilla) {
        std::mt19937 azar(static_cast<unsigned>(semilla));
        for (const std::size_t largo : {32u, 35u, 43u}) {
            const std::string clave = largo == 32 ? Aleatoria(azar, 32, "", kAlfanumerico) : Aleatoria(azar, largo, "ck_", kHex);
            const std::string secreto = Aleatoria(azar, 43, "cs_", kHex);
            const std::string usuario = "tienda";
            const std::string password = Aleatoria(azar, 24, "", kCualquiera);
            const std::vector<std::string> secretos = {clave, secreto, password};
            const std::vector<std::string> claves = TextoRespuesta::Claves(clave, secreto, usuario, password);
            const std::pair<std::string, std::string> pares[] = {
                {clave, ""}, {clave, clave}, {clave, secreto}, {usuario, password}};
            for (const auto& [u, p] : pares) {
                const std::string b = rtl::Base64Encode(u + ":" + p);
                const std::string formas[] = {
                    b,
                    net::UrlEncode(b),
                    SinRelleno(b),
                    net::UrlEncode(SinRelleno(b)),
                    UrlSegura(b),
                    UrlSegura(SinRelleno(b)),
                    Reemplazado(b, "/", "\\/"),
                    Reemplazado(Reemplazado(Reemplazado(net::UrlEncode(b), "%2F", "%2f"), "%2B", "%2b"), "%3D", "%3d"),
                };
                for (const std::string& forma : formas) {
                    for (const std::string& texto :
                         {forma, "eco: " + forma + " fin", "{\"h\":\"Basic " + forma + "\"}", "a=1&b=" + forma + "&c=2"}) {
                        SCOPED_TRACE("semilla " + std::to_string(semilla) + ", clave de " + std::to_string(largo) +
                                     ": " + texto);
                        const std::string limpio = TextoRespuesta::SinClaves(texto, claves);
                        for (const std::string& s : secretos) EXPECT_EQ(limpio.find(s), std::string::npos) << limpio;
                        EXPECT_EQ(SecretoLegible(limpio, secretos), "") << limpio;
                    }
                }
            }
        }
    }
}

namespace {

// Percent-encoders of other libraries and proxies: each keeps its own set
// of characters as they are and writes the rest as escapes.
std::string Codificado(std::string_view t, std::string_view guardados, bool blancoComoMas, bool hexMinuscula,
                       bool hexAlterno = false) {
    std::string r;
    int escapes = 0;
    for (const char ch : t) {
        const auto c = static_cast<unsigned char>(ch);
        const bool alfanumerico = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (alfanumerico || guardados.find(ch) != std::string_view::npos) {
            r += ch;
        } else if (ch == ' ' && blancoComoMas) {
            r += '+';
        } else {
            const bool minuscula = hexAlterno ? (escapes++ % 2 == 1) : hexMinuscula;
            const char* hex = minuscula ? "0123456789abcdef" : "0123456789ABCDEF";
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 0x0F];
        }
    }
    return r;
}

struct Codificador {
    const char* nombre;
    std::string (*codificar)(std::string_view);
};

const Codificador kCodificadores[] = {
    {"todo escapado", [](std::string_view t) { return Codificado(t, "", false, false); }},
    {"guarda la barra", [](std::string_view t) { return Codificado(t, "-._~/", false, false); }},
    {"formulario (~ como %7E, blanco como +)", [](std::string_view t) { return Codificado(t, "*-._", true, false); }},
    {"hex en minúscula", [](std::string_view t) { return Codificado(t, "-._~", false, true); }},
    {"hex alterno", [](std::string_view t) { return Codificado(t, "-._~", false, false, true); }},
    {"dirección entera", [](std::string_view t) { return Codificado(t, "-._~!'()*;,/?:@&=+$#", false, false); }},
    {"componente", [](std::string_view t) { return Codificado(t, "-._~!'()*", false, false); }},
    {"dos veces", [](std::string_view t) { return net::UrlEncode(net::UrlEncode(t)); }},
};

// Every reading of a text that a person or a program could make of it:
// as it is and decoded once, twice and three times, '+' kept or a blank.
std::vector<std::string> Lecturas(const std::string& texto) {
    std::vector<std::string> lecturas = {texto};
    for (const bool mas : {false, true}) {
        std::string t = texto;
        for (int i = 0; i < 3; ++i) lecturas.push_back(t = net::UrlDecode(t, mas));
    }
    return lecturas;
}

}  // namespace

// A proxy or a shop that echoes a credential percent-encoded in its own
// way (keeping "/" or "~", writing "~" as "%7E", a blank as "+", hex in
// either case, twice) leaves no reading of the stripped text that holds the
// key, the secret or the WordPress password, nor Base64 that reads as one:
// for passwords with every ASCII punctuation character.
TEST(TextoRespuesta, NoPercentEncoderLeavesACredentialReadable) {
    constexpr std::string_view kPuntuacion = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    const std::string kLetras = std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") +
                                std::string(kPuntuacion);
    const int semillas = std::getenv("SEMILLAS_CLAVES") ? std::atoi(std::getenv("SEMILLAS_CLAVES")) : 12;
    std::vector<std::string> passwords = {"W?pa?ss~0rd1", "a" + std::string(kPuntuacion) + "z"};
    for (int semilla = 1; semilla <= semillas; ++semilla) {
        std::mt19937 azar(static_cast<unsigned>(semilla));
        passwords.push_back(Aleatoria(azar, 24, "", kLetras));
    }
    std::mt19937 azar(7);
    const std::string clave = Aleatoria(azar, 43, "ck_", "0123456789abcdef");
    const std::string secreto = Aleatoria(azar, 43, "cs_", "0123456789abcdef");
    for (const std::string& password : passwords) {
        const std::vector<std::string> secretos = {clave, secreto, password};
        const std::vector<std::string> claves = TextoRespuesta::Claves(clave, secreto, "tienda", password);
        std::vector<std::string> valores = {password, secreto};
        for (const auto& [u, p] : {std::pair{clave, secreto}, {std::string("tienda"), password}}) {
            const std::string b = rtl::Base64Encode(u + ":" + p);
            valores.push_back("Basic " + b);
            valores.push_back("Basic " + UrlSegura(SinRelleno(b)));
        }
        for (const Codificador& c : kCodificadores) {
            for (const std::string& valor : valores) {
                const std::string forma = c.codificar(valor);
                for (const std::string& texto : {forma, "eco: " + forma + " fin", "{\"h\":\"" + forma + "\"}",
                                                 "a=1&auth=" + forma + "&c=2"}) {
                    SCOPED_TRACE(std::string(c.nombre) + ": " + texto);
                    const std::string limpio = TextoRespuesta::SinClaves(texto, claves);
                    for (const std::string& lectura : Lecturas(limpio)) {
                        for (const std::string& s : secretos) EXPECT_EQ(lectura.find(s), std::string::npos) << limpio;
                        EXPECT_EQ(SecretoLegible(lectura, secretos), "") << limpio;
                    }
                }
            }
        }
    }
    // What surrounds an encoded credential stays as it was.
    const std::vector<std::string> claves = TextoRespuesta::Claves(clave, secreto, "tienda", "W?pa?ss~0rd1");
    EXPECT_EQ(TextoRespuesta::SinClaves("pw=W%3Fpa%3Fss%7E0rd1&x=%41%42", claves), "pw=***&x=%41%42");
    EXPECT_EQ(TextoRespuesta::SinClaves("auth: Basic%20" + Codificado(rtl::Base64Encode(clave + ":" + secreto), "/", false, false) + "; resto 100%",
                                        claves),
              "auth: Basic%20***; resto 100%");
}

// A password of words (a WordPress application password) whose only
// encoded characters are its blanks, written '+' by a form's encoder, in a
// form body or the JSON that echoes it: no reading of the stripped text
// holds it.
TEST(TextoRespuesta, APasswordWhoseOnlyEncodedCharactersAreBlanksIsHidden) {
    for (const std::string password : {"abcd EFGH ijkl MNOP qrst UVWX", "uno dos", "a b"}) {
        const std::vector<std::string> claves = TextoRespuesta::Claves("", "", "tienda", password);
        std::string mas = password;
        std::replace(mas.begin(), mas.end(), ' ', '+');
        const std::string dosVeces = net::UrlEncode(mas);  // the '+' escaped in its turn
        for (const std::string& texto :
             {"log=tienda&pwd=" + mas + "&wp-submit=Acceder", "{\"body\":\"log=tienda&pwd=" + mas + "\"}",
              "eco: pwd=" + mas + " fin", mas, "pwd=" + dosVeces}) {
            SCOPED_TRACE(texto);
            const std::string limpio = TextoRespuesta::SinClaves(texto, claves);
            for (const std::string& lectura : Lecturas(limpio)) EXPECT_EQ(lectura.find(password), std::string::npos) << limpio;
        }
    }
    // What surrounds it stays, and a '+' of other text is left alone.
    const std::vector<std::string> claves = TextoRespuesta::Claves("", "", "tienda", "abcd EFGH ijkl MNOP qrst UVWX");
    EXPECT_EQ(TextoRespuesta::SinClaves("log=tienda&pwd=abcd+EFGH+ijkl+MNOP+qrst+UVWX&x=1+2", claves),
              "log=tienda&pwd=***&x=1+2");
}

// The stripping goes through a text once: a long list of addresses
// separated by commas or semicolons (from each of which it used to look
// back to the start of the list) grows with its length, not with its
// square. Sixteen times the length takes about sixteen times as long; a
// look back to the start would take 256 times. The bound, 64, leaves room
// for a loaded machine and for the caches, which a text of 256 KB fits and
// one of 4 MB may not (1 MB against 2 MB alone was seen to take four times
// as long on a linear pass). Each length is timed at the best of several
// runs.
TEST(TextoRespuesta, StrippingALongListOfAddressesGrowsAsItsLength) {
    const std::vector<std::string> claves = TextoRespuesta::Claves("CLAVEDELATIENDA", "", "", "");
    struct Forma {
        const char* nombre;
        std::string trozo;
    };
    const Forma formas[] = {
        {"commas, with user and password", "http://usuario:clave@tienda.example,"},
        {"semicolons, hosts alone", "https://tienda.example;"},
        {"commas, with queries", "https://tienda.example/api/?ws_key=CLAVE&limit=5,"},
        {"semicolons, mixed schemes", "ftp://a.example;mailto:b@c.example;"},
    };
    auto texto = [](const std::string& trozo, std::size_t kilos) {
        std::string t;
        t.reserve((kilos << 10) + trozo.size());
        while (t.size() < (kilos << 10)) t += trozo;
        return t;
    };
    auto tiempo = [&claves](const std::string& t) {
        double mejor = 1e300;
        for (int i = 0; i < 5; ++i) {
            const auto inicio = std::chrono::steady_clock::now();
            const std::string limpio = TextoRespuesta::SinClaves(t, claves);
            const std::chrono::duration<double> d = std::chrono::steady_clock::now() - inicio;
            EXPECT_FALSE(limpio.empty());
            mejor = std::min(mejor, d.count());
        }
        return mejor;
    };
    for (const Forma& f : formas) {
        SCOPED_TRACE(f.nombre);
        const double corto = tiempo(texto(f.trozo, 256));
        const double uno = tiempo(texto(f.trozo, 1024));
        const double cuatro = tiempo(texto(f.trozo, 4096));
        EXPECT_LE(cuatro, 64 * corto) << "256 KB " << corto << " s, 1 MB " << uno << " s, 4 MB " << cuatro << " s";
    }
    // Each address of a list still loses its credentials.
    EXPECT_EQ(TextoRespuesta::SinClaves("mailto:x@y.example,http://u:p@a.example,http://b.example;"
                                        "https://v:q@c.example/?ws_key=K",
                                        claves),
              "mailto:x@y.example,http://a.example,http://b.example;https://c.example/?ws_key=***");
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
