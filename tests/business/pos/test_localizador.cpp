// Restaurant places: the next free code of a type, the stored code's
// letter case and the font style's one-number encoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/pos/Localizador.h"
#include "business/pos/Salon.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

// Checks how a place gets its code and survives a round trip through LOCALIZADOR. The first two
// tests ask SiguienteCodigo for a free code, with the taken ones coming from rows inserted
// beforehand or from a room attached in memory. The last test inserts a place, loads it into a
// second object by its code, then updates it from there, so each step depends on the row left by
// the one before.
TEST(LocalizadorTest, NextCodeWalksTheStoredCodesOfItsLetter) {
    struct Caso {
        std::vector<std::string> guardados;
        std::string tipo, siguiente;
    };
    std::vector<std::string> todasLasBarras;
    // Pads 1 to 9 with a zero, so the list runs B01 to B99 and the next code has to grow to three
    // digits.
    for (int i = 1; i <= 99; ++i) todasLasBarras.push_back((i < 10 ? "B0" : "B") + std::to_string(i));
    const Caso casos[] = {
        {{"M01", "M02", "M04"}, "MESA", "M03"},
        {{}, "BARRA", "B01"},
        {{}, "MESA", "M01"},
        // B00 sorts below B01 and is counted as taken.
        {{"B00", "B01"}, "BARRA", "B03"},
        {todasLasBarras, "BARRA", "B100"},
        // Codes of another letter or that are not a letter and two digits do
        // not count.
        {{"M01", "BXY", "B1"}, "BARRA", "B01"},
        {{"M01"}, "mesa", ""},
        {{"M01"}, "TERRAZA", ""},
    };
    for (const Caso& c : casos) {
        TestDatabase t;
        std::string script;
        for (const std::string& codigo : c.guardados)
            script += "INSERT INTO LOCALIZADOR (LOCALIZADOR_, TIPO) VALUES ('" + codigo + "', 'X');";
        if (!script.empty()) t.Exec(script);
        auto q = t.NewQuery();
        TLocalizador l;
        l.SetTipo(c.tipo);
        // An empty answer means the type has no letter: "mesa" gets none although "MESA" does, so
        // the type is matched with its case.
        EXPECT_EQ(l.SiguienteCodigo(*q).AsString(), c.siguiente) << c.tipo << " after " << c.guardados.size();
    }
}

TEST(LocalizadorTest, ACodeUsedByTheRoomIsSkipped) {
    TestDatabase t;
    t.Exec("INSERT INTO LOCALIZADOR (LOCALIZADOR_, TIPO) VALUES ('M01', 'MESA');");
    TLocalizador enSalon;
    enSalon.SetCodigo("M02");
    TSalon salon;
    // M02 exists only in this list and M01 only in the table, so M03 comes out only if both are
    // consulted.
    salon.Localizadores.push_back(&enSalon);
    TLocalizador l;
    l.SetTipo("MESA");
    l.SetSalon(&salon);
    auto q = t.NewQuery();
    EXPECT_EQ(l.SiguienteCodigo(*q).AsString(), "M03");
}

TEST(LocalizadorTest, StoresTheCodeUpperCasedAndOneFontStyle) {
    TestDatabase t;
    auto s = t.NewStatement();
    auto q = t.NewQuery();
    TLocalizador l;
    l.SetCodigo("m07");
    l.SetTipo("MESA");
    l.SetDescripcion("Terraza");
    l.SetNComensales(4);
    l.GetFuente().Negrita = true;
    l.GetFuente().Cursiva = true;
    ASSERT_EQ(l.Insertar(*s), 1);
    // Bold and italic are both set, yet the single number 1 is stored, and it loads back below as
    // italic alone.
    EXPECT_EQ(t.Scalar("SELECT LOCALIZADOR_ || ':' || FONT_STYLE || ':' || COALESCE(SALON, 0) FROM LOCALIZADOR"),
              "M07:1:0");

    TLocalizador leido;
    leido.SetCodigo("M07");
    ASSERT_EQ(leido.Cargar(*q), 1);
    EXPECT_TRUE(leido.GetFuente().Cursiva);
    EXPECT_FALSE(leido.GetFuente().Negrita);
    EXPECT_EQ(leido.GetNComensales(), 4);
    EXPECT_EQ(leido.TextoDescripcion(), "Terraza");
    EXPECT_TRUE(leido.GetCargado());

    leido.GetFuente().SinEstilo();
    ASSERT_EQ(leido.Actualizar(*s), 1);
    // Clearing the style stores NULL, not 0; the cast lets COALESCE return the text 'NULL' in its
    // place.
    EXPECT_EQ(t.Scalar("SELECT COALESCE(CAST(FONT_STYLE AS VARCHAR(5)), 'NULL') FROM LOCALIZADOR"), "NULL");

    // A new place as the documents hold it.
    TLocalizador nuevo;
    EXPECT_EQ(nuevo.GetTarifa(), "1");
    EXPECT_TRUE(nuevo.GetVisible());
    EXPECT_TRUE(nuevo.GetNuevo());
    EXPECT_EQ(nuevo.GetSalon(), nullptr);
}
