// Texts a shop gives, made storable and stored through the embedded engine
// in every text column an order import writes (the database's columns are
// Windows-1252, the connection UTF8): the engine accepts the row, and what
// it gives back is the text with "?" for each character the column cannot
// hold, every other character (NUL and the other controls included, which
// a Windows-1252 column holds as they are) kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/rtl/Encoding.h"
#include "shopdata/TextosERP.h"
#include "tests/support/ErpDatabase.h"

namespace {

struct TMuestra {
    std::string nombre;  // what the sample is, for a failure's message
    std::string texto;   // as the shop gives it
    std::string guardado;
};

std::string Caracter(char32_t cp) {
    std::string s;
    rtl::AppendUtf8(s, cp);
    return s;
}

std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : bytes) {
        r += d[c >> 4];
        r += d[c & 15];
        r += ' ';
    }
    return r;
}

std::vector<TMuestra> Muestras() {
    std::vector<TMuestra> m;
    auto agregar = [&m](std::string nombre, const std::string& texto, const std::string& guardado) {
        m.push_back({std::move(nombre), "<" + texto + ">", "<" + guardado + ">"});
    };
    // Each of the 256 places of Windows-1252, as the character it holds; the
    // five places it leaves undefined hold none (a reader that keeps bytes
    // round reads them as the C1 control of the same number).
    for (int b = 0; b < 256; ++b) {
        const std::string c = rtl::Win1252ToUtf8(std::string(1, static_cast<char>(b)));
        const bool indefinido = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        agregar("1252 " + std::to_string(b), c, indefinido ? "?" : c);
    }
    // Every C0 control (NUL too) and DEL are Windows-1252 characters; no C1
    // control is (its bytes hold other characters).
    for (char32_t cp = 0; cp < 0x20; ++cp) agregar("C0 " + std::to_string(cp), Caracter(cp), Caracter(cp));
    agregar("DEL", "\x7F", "\x7F");
    for (char32_t cp = 0x80; cp < 0xA0; ++cp) agregar("C1 " + std::to_string(cp), Caracter(cp), "?");
    // A double-encoded capital A with acute, as shops store it.
    agregar("Ã + U+0081", "Ã\u0081lvaro", "Ã?lvaro");
    // Characters of every plane, one "?" each, and Windows-1252 letters
    // around them kept.
    for (char32_t cp : {0x100u, 0x2192u, 0x260Eu, 0xFEFFu, 0xFFFDu, 0xFFFFu, 0x1F642u, 0x20000u, 0x30000u, 0x40000u,
                        0x50000u, 0x60000u, 0x70000u, 0x80000u, 0x90000u, 0xA0000u, 0xB0000u, 0xC0000u, 0xD0000u,
                        0xE0001u, 0xF0000u, 0x10FFFDu})
        agregar("U+" + std::to_string(cp), "ñ" + Caracter(cp) + "€", "ñ?€");
    // Malformed UTF-8: one "?" for each byte of the sequence.
    const std::pair<const char*, const char*> malformados[] = {
        {"\xF1", "?"},                  // a Windows-1252 byte
        {"\x80", "?"},                  // a lone continuation byte
        {"\xC0\xAF", "??"},             // overlong
        {"\xE0\x80\xAF", "???"},        // overlong
        {"\xED\xA0\x80", "???"},        // a surrogate
        {"\xF4\x90\x80\x80", "????"},   // above U+10FFFF
        {"\xE2\x86", "??"},             // cut short
        {"\xFF\xFE", "??"},
    };
    for (const auto& [texto, guardado] : malformados) agregar("malformado " + Hex(texto), texto, guardado);
    return m;
}

struct TTabla {
    const char* nombre;
    const char* fila;   // the row's insert
    const char* clave;  // its condition
    std::vector<const char*> columnas;
};

// The text columns of the order (SALIDAALMACEN), its lines, the customer
// and the customer's delivery addresses that the imports write.
const std::vector<TTabla>& Tablas() {
    static const std::vector<TTabla> t = {
        {"SALIDAALMACEN", "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (9, 1, 7001)",
         "TIPO_ = 9 AND SERIE_ = 1 AND NUMEROSALIDA_ = 7001",
         {"OBSERVACIONES", "ENVIO_DIRECCION", "ENVIO_POBLACION", "ENVIO_CPOSTAL", "ENVIO_TELEFONO1", "ENVIO_TELEFONO2",
          "ENVIO_FAX", "ENVIO_EMAIL", "ENVIO_OBRA", "NOMCLI", "NOMCOMERCIALCLI", "NIFCLI", "DIRECCIONCLI", "CPOSTALCLI",
          "POBLACIONCLI", "PROVINCIACLI"}},
        {"LINEASALIDA", "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN) VALUES (9, 1, 7001, 1)",
         "TIPO_ = 9 AND SERIE_ = 1 AND NUMERO_ = 7001 AND NUM_LIN = 1", {"CONCEPTO", "COMENTARIO"}},
        {"CLIENTE", "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (7001, 'x')", "CLIENTE_ = 7001",
         {"NOMBRE", "NOMCOMERCIAL", "NIF", "DIRECCION", "CPOSTAL", "POBLACION", "TLFMOVIL", "EMAIL", "OBSERVACIONES"}},
        {"DIRECCIONENVIO", "INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO) VALUES (7001, 1)",
         "CLIENTE_ = 7001 AND NUMERO = 1",
         {"ENVIO_DIRECCION", "ENVIO_POBLACION", "ENVIO_CPOSTAL", "ENVIO_TELEFONO1", "ENVIO_TELEFONO2", "ENVIO_FAX",
          "ENVIO_EMAIL", "ENVIO_OBRA"}},
    };
    return t;
}

TEST(TextosERP, EveryKindOfCharacterIsStoredInEveryImportedColumnWithQuestionMarksForWhatItCannotHold) {
    testsupport::TestDatabase bd;
    for (const TTabla& t : Tablas()) bd.Exec(t.fila);
    const std::vector<TMuestra> muestras = Muestras();
    for (const TTabla& t : Tablas()) {
        std::string update = std::string("UPDATE ") + t.nombre + " SET ";
        std::string select = "SELECT ";
        for (size_t i = 0; i < t.columnas.size(); ++i) {
            update += std::string(i ? ", " : "") + t.columnas[i] + " = :P" + std::to_string(i);
            select += std::string(i ? ", " : "") + t.columnas[i];
        }
        update += std::string(" WHERE ") + t.clave;
        select += std::string(" FROM ") + t.nombre + " WHERE " + t.clave;
        for (const TMuestra& m : muestras) {
            SCOPED_TRACE(std::string(t.nombre) + ", " + m.nombre + ": " + Hex(m.texto));
            std::vector<std::string> textos(t.columnas.size(), m.texto);
            TTextosERP ajuste;
            for (size_t i = 0; i < t.columnas.size(); ++i) ajuste.Agregar(t.nombre, t.columnas[i], textos[i]);
            db::Query q(bd.Db(), bd.Tr());
            EXPECT_EQ(ajuste.Ajustar(q), m.guardado != m.texto);
            q.SQL().Add(update);
            for (size_t i = 0; i < t.columnas.size(); ++i) q.ParamByName("P" + std::to_string(i)).SetString(textos[i]);
            try {
                q.ExecSQL();
            } catch (const db::Error& e) {
                ADD_FAILURE() << "refused: " << e.what();
                if (bd.Tr().InTransaction()) bd.Tr().Rollback();
                continue;
            }
            bd.Tr().Commit();
            db::Query leer(bd.Db(), bd.Tr());
            leer.SQL().Add(select);
            leer.Open();
            ASSERT_FALSE(leer.IsEmpty());
            for (size_t i = 0; i < t.columnas.size(); ++i)
                EXPECT_EQ(Hex(leer.FieldByName(t.columnas[i]).AsString()), Hex(m.guardado)) << t.columnas[i];
            leer.Close();
            if (bd.Tr().InTransaction()) bd.Tr().Commit();
        }
    }
}

}  // namespace
