// The price of an article or a variant for a tariff code, and the offers
// in force for an article at a moment.
#include <gtest/gtest.h>

#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/masterdata/Marca.h"
#include "business/promotions/OfertaDto.h"
#include "business/promotions/OfertaVol.h"
#include "business/promotions/OfertaXY.h"
#include "business/catalogue/SubFamilia.h"
#include "platform/rtl/DateTime.h"
#include "tests/business/catalogue/ArticuloPrueba.h"
#include "tests/support/ErpDatabase.h"

using articuloprueba::ArticuloConAdjuntos;
using testsupport::TestDatabase;

namespace {

// Checks how an article resolves its price for a tariff code and which offers it loads for a given
// moment. Both fixtures build article A1 in memory and keep the rows it is matched against in a
// test database, so each result mixes fields of the object with rows read by the call. The price
// tests pass a statement to ObtenerPrecioTarifa and also watch the transaction state it leaves
// behind. The offer tests store offers through Insertar, read them back with CargarOfertasVigentes
// and compare the list as one string, so the order of loading is checked too.
class ArticuloPreciosTest : public ::testing::Test {
protected:
    void SetUp() override {
        a_->SetCodigo("A1");
        // All six prices differ, and each VAT price is its net price times 1.21 (10 gives 12.1),
        // so a wrong result shows which field was read.
        a_->SetTarifa1(10);
        a_->SetTarifa2(20);
        a_->SetTarifa3(30);
        a_->SetTarifa1S(12.1);
        a_->SetTarifa2S(24.2);
        a_->SetTarifa3S(36.3);
        // Variant 1 prices tariff 2 only; variant 2 prices nothing.
        for (int n : {1, 2}) {
            // Variant n ends up at index n - 1, which the price test relies on when it calls
            // GetDesglose.
            auto d = std::make_unique<TDesglose>();
            d->SetDesglose(n);
            if (n == 1) {
                d->SetTarifa2(25);
                d->SetTarifa2S(30.25);
            }
            a_->GetDesgloses().Agregar(std::move(d));
        }
        // The last two values are the net price and the price with VAT. The 999 of ' 2 ' would
        // surface if a built-in code were looked up here. ' ESP' and 'ESP' differ by a leading
        // blank, so trimming the code would give 70 instead of 71. The row of 'OTRO' would give 1
        // if the article were left out of the search.
        t_.Exec("INSERT INTO TARIFARTLIN VALUES (' 2 ', 'A1', NULL, 999, 999);"
                "INSERT INTO TARIFARTLIN VALUES ('ESP', 'A1', NULL, 70, 84.7);"
                "INSERT INTO TARIFARTLIN VALUES ('CERO', 'A1', NULL, 0, 0);"
                "INSERT INTO TARIFARTLIN VALUES ('VAR', 'A1', NULL, 50, 60.5);"
                "INSERT INTO TARIFARTLIN VALUES ('VAR', 'A1', 1, 55, 66.55);"
                "INSERT INTO TARIFARTLIN VALUES (' ESP', 'A1', NULL, 71, 71);"
                "INSERT INTO TARIFARTLIN VALUES ('ESP', 'OTRO', NULL, 1, 1);");
    }
    // Declared before the query and the statement because members are built in this order and
    // destroyed in reverse: both must go before the database they came from.
    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
    ArticuloConAdjuntos a_;
};

TEST_F(ArticuloPreciosTest, PriceForATariffCode) {
    struct Caso {
        const char* codigo;
        int variante;  // 0: the article
        bool conIva;
        double incremento;
        double precio;
    };
    // The increment is a percentage applied after the price has been chosen. For {"1", 1, true,
    // 10} the variant has no tariff 1, so the article's 12.1 is taken and 12.1 * 1.10 gives 13.31.
    // An unknown code such as "7" ends at tariff 1, and the S codes give the VAT price whatever
    // the flag says.
    const Caso casos[] = {
        {"1", 0, false, 0, 10},
        {" 2 ", 0, false, 0, 20},  // built-in: the special row " 2 " is not read
        {"3", 0, false, 0, 30},
        {"1", 0, true, 0, 12.1},
        {"2", 0, true, 0, 24.2},
        {"3", 0, true, 0, 36.3},
        {"1S", 0, false, 0, 12.1},
        {"2S", 0, false, 0, 24.2},  // no special row "2S": tariff 2 with VAT
        {"3S", 0, false, 0, 36.3},
        {"2S", 0, true, 0, 24.2},
        {"3S", 0, true, 0, 36.3},
        {"1S", 0, true, 0, 12.1},
        {"7", 0, false, 0, 10},
        {"7", 0, true, 0, 12.1},
        {"ESP", 0, false, 0, 70},
        {"ESP", 0, true, 0, 84.7},
        {" ESP", 0, false, 0, 71},  // blanks kept for the special read
        {"CERO", 0, false, 0, 0},  // a special price of 0 is the price
        {"2", 1, false, 0, 25},
        {"2S", 1, false, 0, 30.25},
        {"1", 1, false, 0, 10},  // the variant's 0 gives the article's price
        {"1", 1, false, 10, 11},
        {"1", 1, true, 10, 13.31},
        {"VAR", 1, false, 0, 55},
        {"VAR", 1, true, 0, 66.55},
        {"VAR", 2, false, 0, 50},  // no row of variant 2: its 0 gives the article's special row
        {"ESP", 2, false, 0, 70},
        {"2", 0, false, 10, 22},
        {"2", 0, false, -10, 18},
        {"ESP", 0, false, 50, 105},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string("'") + c.codigo + "' variant " + std::to_string(c.variante) +
                     (c.conIva ? " with VAT" : "") + " +" + std::to_string(c.incremento));
        // Variants are numbered from 1 in the table but indexed from 0; a null variant asks for
        // the price of the article itself.
        TDesglose* v = c.variante ? a_->GetDesglose(c.variante - 1) : nullptr;
        // A tolerance is needed because products such as 12.1 * 1.10 have no exact binary value.
        EXPECT_NEAR(a_->ObtenerPrecioTarifa(*s_, c.codigo, v, c.conIva, c.incremento), c.precio, 1e-9);
    }
}

TEST_F(ArticuloPreciosTest, SpecialReadRollsBackOnlyATransactionItStarted) {
    // Without this precondition the check after the first read would prove nothing about who
    // opened the transaction.
    ASSERT_FALSE(t_.Tr().InTransaction());
    EXPECT_DOUBLE_EQ(a_->ObtenerPrecioTarifa(*s_, "ESP", nullptr, false, 0), 70);
    EXPECT_FALSE(t_.Tr().InTransaction());

    // Now the caller owns the transaction. The read must leave it open, or pending work of the
    // caller would be lost with it.
    t_.Tr().StartTransaction();
    EXPECT_DOUBLE_EQ(a_->ObtenerPrecioTarifa(*s_, "ESP", nullptr, false, 0), 70);
    EXPECT_TRUE(t_.Tr().InTransaction());
}

// ----------------------------------------------------------- offers in force

class OfertasVigentesTest : public ::testing::Test {
protected:
    void SetUp() override {
        a_->SetCodigo("A1");
        a_->GetMarca().SetCodigo("M1");
        a_->SubFamilia->SetCodigo("S1");
    }

    // Stores an offer of the kind with one scope row per entry
    // ("ARTICULO:A1", "MARCA_:M1", "SUBFAMILIA:S1") between two moments.
    void Oferta(TOferta&& o, int codigo, rtl::TDateTime desde, rtl::TDateTime hasta,
                std::initializer_list<std::pair<const char*, const char*>> ambito, const char* dias = "1111111") {
        // A moment is split into separate date and time fields, and the tests expect the pair to
        // act as one instant at each end of the window.
        o.SetCodigo(codigo);
        o.SetFechaIni(rtl::DateOf(desde));
        o.SetHoraIni(rtl::TimeOf(desde));
        o.SetFechaFin(rtl::DateOf(hasta));
        o.SetHoraFin(rtl::TimeOf(hasta));
        // Seven flags, Monday first: "1000000" is Mondays and "0000001" is Sundays.
        o.LeerDiasSemana(dias);
        for (const auto& [tipo, cod] : ambito) {
            // Copied into a std::string so that == compares text; on the raw pointers it would
            // compare addresses.
            std::string t = tipo;
            if (t == "ARTICULO") o.AgregarArticulo(cod);
            else if (t == "MARCA_") o.AgregarMarca(cod);
            else o.AgregarSubfamilia(cod);
        }
        // A fatal assertion leaves this helper but not the calling test, which goes on and fails
        // again at its own checks.
        ASSERT_EQ(o.Insertar(*s_), 1);
    }

    // Gives "code:type" entries joined by commas in list order, or an empty string when no offer
    // is in force.
    std::string Cargadas(rtl::TDateTime momento) {
        a_->CargarOfertasVigentes(*q_, momento);
        std::string r;
        for (int i = 0; i < a_->GetNumOfertas(); ++i) {
            auto* o = dynamic_cast<TOferta*>(a_->GetOferta(i));
            r += (i ? "," : "") + std::to_string(o->GetCodigo()) + ":" + o->GetTipo();
        }
        return r;
    }

    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
    ArticuloConAdjuntos a_;
};

// 2024-03-04 is a Monday.
rtl::TDateTime Marzo(int dia, int hora, int minuto, int segundo = 0) {
    return rtl::EncodeDateTime(2024, 3, dia, hora, minuto, segundo);
}

TEST_F(OfertasVigentesTest, WindowIncludesBothEnds) {
    Oferta(TOfertaDto(), 1, Marzo(5, 10, 0), Marzo(5, 12, 0), {{"ARTICULO", "A1"}});
    struct Caso {
        rtl::TDateTime momento;
        const char* esperado;
    };
    // One second outside either end is enough to drop the offer. The 6th at 11:00 lies within the
    // hours but past the end date.
    const Caso casos[] = {{Marzo(5, 10, 0), "1:OFEDTO"}, {Marzo(5, 12, 0), "1:OFEDTO"}, {Marzo(5, 11, 0), "1:OFEDTO"},
                          {Marzo(5, 9, 59, 59), ""},     {Marzo(5, 12, 0, 1), ""},      {Marzo(6, 11, 0), ""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(rtl::DateTimeToStr(c.momento));
        EXPECT_EQ(Cargadas(c.momento), c.esperado);
    }
}

TEST_F(OfertasVigentesTest, WeekdayIsTheMomentsOwn) {
    // The whole month, Mondays only.
    Oferta(TOfertaVol(), 2, Marzo(1, 0, 0), Marzo(31, 23, 59), {{"ARTICULO", "A1"}}, "1000000");
    // Sundays only.
    Oferta(TOfertaXY(), 3, Marzo(1, 0, 0), Marzo(31, 23, 59), {{"MARCA_", "M1"}}, "0000001");
    EXPECT_EQ(Cargadas(Marzo(4, 9, 0)), "2:OFEVOL");  // Monday
    EXPECT_EQ(Cargadas(Marzo(11, 18, 0)), "2:OFEVOL");
    EXPECT_EQ(Cargadas(Marzo(5, 9, 0)), "");  // Tuesday
    // The 10th also rules out a Sunday-first reading of the flags, which would return offer 2
    // here.
    EXPECT_EQ(Cargadas(Marzo(10, 9, 0)), "3:OFEXY");  // Sunday
}

TEST_F(OfertasVigentesTest, ByArticleBrandAndSubfamilyEachOfferOnce) {
    // All in force on the 12th at noon; the later ones start on the day the
    // first one ends, which the conflict rule lets through.
    auto desde = Marzo(12, 0, 0), hasta = Marzo(31, 23, 59);
    Oferta(TOfertaXY(), 1, Marzo(1, 0, 0), Marzo(12, 23, 59),
           {{"ARTICULO", "A1"}, {"MARCA_", "M1"}, {"SUBFAMILIA", "S1"}});
    Oferta(TOfertaDto(), 2, desde, hasta, {{"SUBFAMILIA", "S1"}, {"ARTICULO", "OTRO"}});
    Oferta(TOfertaVol(), 3, desde, hasta, {{"MARCA_", "M1"}});
    // Offers 4 and 5 must stay out: the first names another brand, subfamily and article, the
    // second has no scope rows at all.
    Oferta(TOfertaDto(), 4, desde, hasta, {{"MARCA_", "M2"}, {"SUBFAMILIA", "S2"}, {"ARTICULO", "A2"}});
    Oferta(TOfertaDto(), 5, desde, hasta, {});
    // The order follows the passes: article, brand, subfamily. Offer 1 matches in all three but is
    // kept from the first; offer 3 comes in by brand, and offer 2 by subfamily, hence after 3 in
    // spite of its lower code.
    EXPECT_EQ(Cargadas(Marzo(12, 12, 0)), "1:OFEXY,3:OFEVOL,2:OFEDTO");

    // Each offer is loaded with its scope.
    auto* xy = dynamic_cast<TOfertaXY*>(a_->GetOferta(0));
    ASSERT_NE(xy, nullptr);
    EXPECT_TRUE(xy->GetCargado());
    EXPECT_EQ(xy->GetArticulos().size(), 1u);
    EXPECT_EQ(xy->GetMarcas().size(), 1u);
    EXPECT_EQ(xy->GetSubfamilias().size(), 1u);

    // A scope row of an unknown kind adds no offer; a new load replaces
    // the list.
    t_.Exec("UPDATE OFERTADETALLE SET TIPO = 'ZZ' WHERE OFERTA_ = 3;");
    // Offer 3 had a single scope row, so changing its kind leaves nothing that ties it to the
    // article.
    EXPECT_EQ(Cargadas(Marzo(12, 12, 0)), "1:OFEXY,2:OFEDTO");
}

TEST_F(OfertasVigentesTest, WithoutSubfamilyTheOtherPassesRun) {
    Oferta(TOfertaDto(), 1, Marzo(1, 0, 0), Marzo(31, 23, 59), {{"MARCA_", "M1"}});
    // A plain TArticulo replaces the fixture's article, with a brand but no subfamily set, so the
    // offer has to arrive through the brand pass.
    TArticulo sinSubfamilia;
    sinSubfamilia.SetCodigo("A1");
    sinSubfamilia.GetMarca().SetCodigo("M1");
    sinSubfamilia.CargarOfertasVigentes(*q_, Marzo(12, 12, 0));
    EXPECT_EQ(sinSubfamilia.GetNumOfertas(), 1);
}

}  // namespace
