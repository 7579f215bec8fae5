// The stored TicketBAI record (keys from the generator, reading by key and
// by document with the QR bytes as stored, texts cut to the column's
// length) and the check code of an identifier.
#include <gtest/gtest.h>

#include <string>

#include "business/pos/RegistroTicketBai.h"
#include "business/pos/Uticketbaiutils.h"
#include "platform/rtl/Reporter.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Keeps the warnings raised while it lives.
class ReporterPrueba : public rtl::Reporter {
public:
    ReporterPrueba() : anterior_(rtl::SetReporter(this)) {}
    ~ReporterPrueba() override { rtl::SetReporter(anterior_); }
    void Error(const std::string&, const std::string& t, const std::string&) override { avisos.push_back(t); }
    void Warning(const std::string&, const std::string& t) override { avisos.push_back(t); }
    void Info(const std::string&, const std::string&) override {}
    rtl::Answer Ask(const std::string&, const std::string&, rtl::Answer d, bool) override { return d; }
    std::vector<std::string> avisos;

private:
    rtl::Reporter* anterior_;
};

// Bytes that are no text: a PNG signature followed by every byte value.
std::string BytesQR() {
    std::string b("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<char>(i));
    return b;
}

TRegistroTicketBai Registro(const std::string& tipo, int serie, int numero) {
    TRegistroTicketBai r;
    r.SetTipoDoc(tipo);
    r.SetSerie(serie);
    r.SetNumero(numero);
    r.SetFechaDoc(46000.5);
    r.SetSignatureValue("FIRMA-" + std::to_string(numero));
    r.SetQRData("https://tbai.example/qr?id=" + std::to_string(numero));
    r.SetIdTbai("TBAI-12345678Z-010126-" + std::to_string(numero));
    return r;
}

}  // namespace

TEST(CRC8TicketBai, ChecksTextsAsTheirUtf8Bytes) {
    struct Caso {
        std::string texto, codigo;
    };
    const Caso casos[] = {
        {"", "000"},
        {"abc", "095"},
        {"123456789", "244"},
        // Characters outside ASCII count with every byte of their UTF-8 form.
        {"\xc3\xb1", "204"},
        {"\xe2\x82\xac", "201"},
    };
    for (const Caso& c : casos) EXPECT_EQ(Uticketbaiutils::Calculate_CRC8(c.texto), c.codigo) << c.texto;
    // Not the code of the single byte F1 that "ñ" is in a single-byte text.
    EXPECT_EQ(Uticketbaiutils::Calculate_CRC8("\xf1"), "217");
    const uint8_t inicio[] = {0, 7, 14, 9, 28, 27, 18, 21};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(Uticketbaiutils::CRC8_Table[i], inicio[i]);
}

TEST(RegistroTicketBaiTest, EachInsertTakesTheGeneratorsKeyAndLoadsBackByKeyAndByDocument) {
    TestDatabase t;
    auto s = t.NewStatement();
    auto q = t.NewQuery();
    TRegistroTicketBai a = Registro("F", 3, 41);
    a.SetQR(BytesQR());
    ASSERT_EQ(a.Insertar(*s), 1);
    TRegistroTicketBai b = Registro("T", 3, 42);
    ASSERT_EQ(b.Insertar(*s), 1);
    EXPECT_GE(a.GetCodigo(), 1);
    EXPECT_EQ(b.GetCodigo(), a.GetCodigo() + 1);
    EXPECT_EQ(t.Scalar("SELECT GEN_ID(GEN_TICKETBAI_ID, 0) FROM RDB$DATABASE"), std::to_string(b.GetCodigo()));
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM TICKETBAI WHERE QR IS NULL"), "1");

    TRegistroTicketBai porClave;
    porClave.SetCodigo(a.GetCodigo());
    ASSERT_EQ(porClave.Cargar(*q), 1);
    EXPECT_EQ(porClave.GetQR(), BytesQR());
    EXPECT_EQ(porClave.GetIdTbai(), "TBAI-12345678Z-010126-41");
    EXPECT_EQ(porClave.GetSerie(), 3);
    EXPECT_DOUBLE_EQ(porClave.GetFechaDoc(), 46000.5);
    EXPECT_GT(porClave.GetFechaTicketBai(), 0);

    TRegistroTicketBai porDocumento;
    porDocumento.SetTipoDoc("T");
    porDocumento.SetSerie(3);
    porDocumento.SetNumero(42);
    ASSERT_EQ(porDocumento.CargarPorDocumento(*q), 1);
    EXPECT_EQ(porDocumento.GetCodigo(), b.GetCodigo());
    EXPECT_FALSE(porDocumento.TieneQR());

    // A key without a row changes nothing.
    porClave.SetCodigo(999);
    EXPECT_EQ(porClave.Cargar(*q), 0);
    EXPECT_EQ(porClave.GetQR(), BytesQR());
}

TEST(RegistroTicketBaiTest, LongTextsAreStoredCutTo254CharactersAndTheCutIsReported) {
    TestDatabase t;
    ReporterPrueba reporter;
    auto s = t.NewStatement();
    TRegistroTicketBai r = Registro("F", 1, 7);
    // 300 characters, the two-byte "ñ" among them.
    std::string firma;
    for (int i = 0; i < 150; ++i) firma += "a\xc3\xb1";
    r.SetSignatureValue(firma);
    ASSERT_EQ(r.Insertar(*s), 1);
    EXPECT_EQ(r.GetSignatureValue(), firma);
    EXPECT_EQ(t.Scalar("SELECT CHAR_LENGTH(SIGNATURE_VALUE) FROM TICKETBAI"), "254");
    EXPECT_EQ(t.Scalar("SELECT SIGNATURE_VALUE FROM TICKETBAI"), TRegistroTicketBai::Cortar(firma, 254));
    ASSERT_EQ(reporter.avisos.size(), 1u);
    EXPECT_NE(reporter.avisos[0].find("SIGNATURE_VALUE"), std::string::npos);
}

TEST(RegistroTicketBaiTest, InvoicesCreateThisRecordOnceInstalled) {
    TRegistroTicketBai::Instalar();
    auto registro = TTicketBai::Crear();
    EXPECT_NE(dynamic_cast<TRegistroTicketBai*>(registro.get()), nullptr);
    TTicketBai::InstalarFabrica(nullptr);
}
