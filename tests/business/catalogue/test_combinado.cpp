// Combined articles: the base article inserted with the combined-article
// defaults when missing, updated in full only when it is the combined
// article's own, the NULL rules of the header, load, the stored component
// list, delete and copy.
#include <gtest/gtest.h>

#include "business/catalogue/Combinado.h"
#include "business/catalogue/SubFamilia.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "platform/rtl/DateTime.h"
#include "tests/business/catalogue/CompuestoPrueba.h"

namespace {

// Drives combined articles through insert, update, load, delete and copy against a test database,
// then checks the objects and the stored rows. A combined article spreads over three tables: its
// header in COMBINADO, its components in ARTCOMBINADO and a base article in ARTICULO, whose code
// may be its own or another one. LlenarCombinado builds the object in memory for the insert and
// copy tests, while the update, load and delete tests write their starting rows directly. Cabecera
// reads the K1 header back as one string, so four columns are compared at once.
class CombinadoTest : public compuestoprueba::CompuestoTest {
protected:
    // Combined article K1 "Menu queso y vino": C1 x1, C2 x2.
    void LlenarCombinado(TCombinado& c) {
        c.SetCodigo("K1");
        c.SetNombre("Queso y vino");
        c.SetPrecio(9);
        // The first pair fixes the element type, which lets the second one be written with bare
        // braces. With a unit cost of 1 the factors alone decide the total cost: 1 x 1 + 1 x 2 =
        // 3.
        for (auto [codigo, factor] : {std::pair{"C1", 1.0}, {"C2", 2.0}}) {
            TArticulo& a = c.NuevoComponente();
            a.SetCodigo(codigo);
            a.SetPrecioCoste(1);
            a.SetFactor(factor);
        }
    }
    // Concatenating a NULL in SQL makes the whole result NULL, so each nullable column is replaced
    // by the word NULL first. A header without base article or property then still gives a
    // readable string such as "NULL/Queso y vino/COLOR/A".
    std::string Cabecera() {
        return Valor("SELECT COALESCE(ARTICULO_, 'NULL') || '/' || NOMBRE || '/' || COALESCE(TRIM(PROPIEDAD_), "
                     "'NULL') || '/' || COALESCE(VALOR_PROP, 'NULL') FROM COMBINADO WHERE COMBINADO_ = 'K1'");
    }
};

TEST_F(CombinadoTest, ANewCombinedArticleIsItsOwnBaseArticle) {
    TCombinado c;
    LlenarCombinado(c);
    // Set to true on purpose: the insert must store N whatever the object held, as the
    // SINCRONIZADO check below shows.
    c.GetArticulo().SetSincronizado(true);
    rtl::TDateTime antes = rtl::Now();
    EXPECT_EQ(c.Insertar(*s_), 1);
    EXPECT_FALSE(c.GetNuevo());
    // An insert ends the new state but does not count as a load, unlike the update test, where the
    // object stays loaded.
    EXPECT_FALSE(c.GetCargado());
    EXPECT_EQ(Cabecera(), "K1/Queso y vino/NULL/NULL");
    // The inner ordered select gives LIST a fixed order, and the cast drops the decimals of the
    // factor, so the text can be compared exactly.
    EXPECT_EQ(Valor("SELECT LIST(ARTICULO_ || 'x' || CAST(FACTOR AS INTEGER)) FROM (SELECT * FROM ARTCOMBINADO "
                    "ORDER BY ARTICULO_)"),
              "C1x1,C2x2");
    EXPECT_EQ(Valor("SELECT NOMBRE || '/' || SINCRONIZADO || '/' || FAMILIA_ || '/' || SUBFAMILIA_ || '/' || IVA_ "
                    "|| '/' || IVACOMPRA_ || '/' || MAGNITUD_ FROM ARTICULO WHERE ARTICULO_ = 'K1'"),
              "Queso y vino/N/COM/COMB/10/10/U");
    // Dates count in days, so 1.0 / 86400 is one second of tolerance for a stored time that is
    // slightly coarser than the clock reading taken before the insert.
    EXPECT_GE(Numero("SELECT FECHAALTA FROM ARTICULO WHERE ARTICULO_ = 'K1'"), antes - 1.0 / 86400);
    // The base article's cost is the sum over the components, 1 x 1 + 1 x 2, while its first
    // tariff is the price given to the combined article.
    EXPECT_DOUBLE_EQ(Numero("SELECT PRECIOCOSTE FROM ARTICULO WHERE ARTICULO_ = 'K1'"), 3);
    EXPECT_DOUBLE_EQ(Numero("SELECT TARIFA1 FROM ARTICULO WHERE ARTICULO_ = 'K1'"), 9);
}

TEST_F(CombinadoTest, ABaseArticleOfAnotherCodeIsInsertedWithTheDefaultsWhenMissing) {
    TCombinado c;
    LlenarCombinado(c);
    // Must follow LlenarCombinado: setting the combined code also gives the base article that
    // code, which is why the previous test ends with K1 in both places.
    c.GetArticulo().SetCodigo("BASE1");
    c.Insertar(*s_);
    EXPECT_EQ(Cabecera(), "BASE1/Queso y vino/NULL/NULL");
    EXPECT_EQ(Valor("SELECT SINCRONIZADO || '/' || FAMILIA_ || '/' || SUBFAMILIA_ || '/' || IVA_ FROM ARTICULO WHERE "
                    "ARTICULO_ = 'BASE1'"),
              "N/COM/COMB/10");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM ARTICULO WHERE ARTICULO_ = 'K1'"), "0");
}

// Property and value are stored as a pair: if either is blank, both columns become NULL. A blank
// base article code also becomes NULL, without affecting the pair.
TEST_F(CombinadoTest, HeaderNullRules) {
    struct Caso {
        const char* base;
        const char* propiedad;
        const char* valor;
        const char* cabecera;
    };
    // Codes of spaces count as blank, as in the second case, where the value "  " also drops
    // COLOR. The blank base code comes last, and the clean-up between cases removes only article
    // K1, so a wrongly written blank article would still be there for the final count.
    const Caso casos[] = {
        {"K1", "COLOR", "A", "K1/Queso y vino/COLOR/A"},
        {"K1", "COLOR", "  ", "K1/Queso y vino/NULL/NULL"},
        {"K1", "", "A", "K1/Queso y vino/NULL/NULL"},
        {"   ", "COLOR", "A", "NULL/Queso y vino/COLOR/A"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.base) + "|" + caso.propiedad + "|" + caso.valor);
        // Every case inserts K1 again, so the header, the components and the base article of the
        // previous case have to go first.
        t_.Exec("DELETE FROM COMBINADO; DELETE FROM ARTCOMBINADO; DELETE FROM ARTICULO WHERE ARTICULO_ = 'K1';");
        TCombinado c;
        LlenarCombinado(c);
        c.GetArticulo().SetCodigo(caso.base);
        c.GetPropiedad().SetCodigo(caso.propiedad);
        c.GetValorPropiedad().SetValor(caso.valor);
        c.Insertar(*s_);
        EXPECT_EQ(Cabecera(), caso.cabecera);
    }
    // A blank base article code writes no article.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM ARTICULO WHERE TRIM(ARTICULO_) = ''"), "0");
}

TEST_F(CombinadoTest, UpdateRewritesOnlyItsOwnBaseArticle) {
    // The starting article differs from the expected result in name, synchronised flag and cost,
    // so each of the three checks proves that the update rewrote the column.
    t_.Exec(articuloprueba::InsertarArticulo("K1", "Viejo", ", SINCRONIZADO, PRECIOCOSTE", ", 'S', 50") +
            "INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE) VALUES ('K1', 'K1', 'Viejo');"
            "INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('K1', 'C3', 5);");
    TCombinado propio;
    propio.SetCodigo("K1");
    ASSERT_TRUE(propio.Existe(*q_));
    ASSERT_EQ(propio.Cargar(*q_), 1);
    propio.SetNombre("Nuevo");
    EXPECT_EQ(propio.Actualizar(*s_), 1);
    EXPECT_TRUE(propio.GetCargado());
    EXPECT_EQ(Valor("SELECT NOMBRE || '/' || SINCRONIZADO FROM ARTICULO WHERE ARTICULO_ = 'K1'"), "Nuevo/N");
    // Five units of C3 at 0.25 give 1.25, which replaces the stored 50: the cost is worked out
    // again from the loaded components.
    EXPECT_DOUBLE_EQ(Numero("SELECT PRECIOCOSTE FROM ARTICULO WHERE ARTICULO_ = 'K1'"), 5 * 0.25);
    EXPECT_EQ(Cabecera(), "K1/Nuevo/NULL/NULL");

    // Based on another article that exists: that article stays as it is.
    t_.Exec("UPDATE COMBINADO SET ARTICULO_ = 'C1' WHERE COMBINADO_ = 'K1';");
    // A fresh object is needed to pick up the base code changed directly in the table. The new
    // name then reaches the header only, and component C3 survives the update.
    TCombinado ajeno;
    ajeno.SetCodigo("K1");
    ASSERT_EQ(ajeno.Cargar(*q_), 1);
    EXPECT_EQ(ajeno.GetArticulo().GetCodigo(), "C1");
    ajeno.SetNombre("Otro nombre");
    ajeno.Actualizar(*s_);
    EXPECT_EQ(Valor("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'C1'"), "Queso");
    EXPECT_EQ(Cabecera(), "C1/Otro nombre/NULL/NULL");
    EXPECT_EQ(Valor("SELECT LIST(ARTICULO_) FROM ARTCOMBINADO"), "C3");
}

TEST_F(CombinadoTest, LoadReadsBaseArticlePropertyValueAndComponents) {
    t_.Exec("INSERT INTO COMBINADO VALUES ('K1', 'C1', 'Queso y vino', 'COLOR', 'A');"
            "INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('K1', 'C2', 2);"
            "INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('K1', 'C3', 4);"
            "INSERT INTO COMBINADO (COMBINADO_, NOMBRE) VALUES ('K2', 'Vacio');");
    TCombinado c;
    c.SetCodigo("K1");
    // The result follows the component rows, here two. A header without components still gives 1,
    // as K2 shows, and 0 means that the code does not exist.
    EXPECT_EQ(c.Cargar(*q_), 2);
    EXPECT_EQ(c.GetNombre(), "Queso y vino");
    EXPECT_EQ(c.GetArticulo().GetCodigo(), "C1");
    EXPECT_EQ(c.GetPropiedad().GetCodigo(), "COLOR");
    EXPECT_EQ(c.GetValorPropiedad().GetValor(), "A");
    // The value points at the property held by the same object, so both must live and be copied
    // together.
    EXPECT_EQ(c.GetValorPropiedad().Propiedad, &c.GetPropiedad());
    ASSERT_EQ(c.GetNumComponentes(), 2);
    EXPECT_DOUBLE_EQ(c.CalcularCoste(), 3.5 * 2 + 0.25 * 4);

    // NULL base article and property columns are read as empty codes.
    TCombinado vacio;
    vacio.SetCodigo("K2");
    EXPECT_EQ(vacio.Cargar(*q_), 1);
    EXPECT_EQ(vacio.GetNumComponentes(), 0);
    EXPECT_EQ(vacio.GetArticulo().GetCodigo(), "");
    EXPECT_EQ(vacio.GetPropiedad().GetCodigo(), "");

    TCombinado ausente;
    ausente.SetCodigo("K9");
    EXPECT_FALSE(ausente.Existe(*q_));
    EXPECT_EQ(ausente.Cargar(*q_), 0);
}

TEST_F(CombinadoTest, StoredComponentListAndDelete) {
    t_.Exec("INSERT INTO COMBINADO VALUES ('K1', 'C1', 'Queso y vino', NULL, NULL);"
            "INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('K1', 'C3', 4);"
            "INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('K1', 'GONE', 1);"
            "INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('K1', 'C2', 2);");
    TCombinado c;
    c.SetCodigo("K1");
    // Reads the header too: base code and name are filled although Cargar was not called. Of the
    // three stored rows two become components, without GONE, and C2 comes before C3 although it
    // was inserted after it.
    c.CargarComponentes(*q_);
    EXPECT_EQ(c.GetArticulo().GetCodigo(), "C1");
    EXPECT_EQ(c.GetNombre(), "Queso y vino");
    ASSERT_EQ(c.GetNumComponentes(), 2);
    EXPECT_EQ(c.GetComponente(0)->GetCodigo(), "C2");
    EXPECT_FALSE(c.GetComponente(0)->GetAfectaStock());
    EXPECT_EQ(c.GetComponente(1)->GetCodigo(), "C3");
    EXPECT_DOUBLE_EQ(c.GetComponente(1)->GetFactor(), 4);

    // Removes the header and all three component rows, GONE included, and empties the list in
    // memory. The base article C1 is left in place.
    EXPECT_EQ(c.Eliminar(*s_), 1);
    EXPECT_EQ(c.GetNumComponentes(), 0);
    EXPECT_EQ(t_.Count("COMBINADO"), 0);
    EXPECT_EQ(t_.Count("ARTCOMBINADO"), 0);
    EXPECT_EQ(Valor("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'C1'"), "Queso");
}

TEST_F(CombinadoTest, PlainRowsAndHeaderRows) {
    t_.Exec("INSERT INTO COMBINADO VALUES ('K1', 'C1', 'Queso y vino', 'COLOR', 'A');");
    q_->SQL().SetText("SELECT * FROM COMBINADO");
    q_->Open();
    TCombinado c;
    // Both readers take the current row of the open query and do not move it, so the second object
    // reads the same row. They differ in the base article: this one leaves it with the combined
    // code, the header reader leaves it empty.
    c.LeerDeDataSet(*q_);
    EXPECT_EQ(c.GetCodigo(), "K1");
    EXPECT_EQ(c.GetNombre(), "Queso y vino");
    EXPECT_EQ(c.GetArticulo().GetNombre(), "Queso y vino");
    // The plain row has no base-article column: the base article keeps the
    // combined code.
    EXPECT_EQ(c.GetArticulo().GetCodigo(), "K1");
    EXPECT_EQ(c.GetPropiedad().GetCodigo(), "COLOR");
    TCombinado cabecera;
    cabecera.LeerCabeceraDeDataSet(*q_);
    EXPECT_EQ(cabecera.GetCodigo(), "K1");
    EXPECT_EQ(cabecera.GetArticulo().GetCodigo(), "");
    EXPECT_TRUE(cabecera.GetCargado());
    q_->Close();
}

TEST_F(CombinadoTest, CopyAndClear) {
    TCombinado copia;
    {
        // The source is destroyed before the checks, so the copy has to own its components,
        // property and value.
        TCombinado origen;
        LlenarCombinado(origen);
        origen.GetArticulo().SetCodigo("BASE1");
        origen.GetPropiedad().SetCodigo("COLOR");
        origen.GetPropiedad().SetNombre("Color");
        origen.GetValorPropiedad().SetValor("A");
        origen.GetValorPropiedad().SetDescripcion("Azul");
        copia.Asignar(origen);
    }
    EXPECT_EQ(copia.GetCodigo(), "K1");
    EXPECT_EQ(copia.GetArticulo().GetCodigo(), "BASE1");
    EXPECT_DOUBLE_EQ(copia.GetPrecio(), 9);
    EXPECT_EQ(copia.GetNumComponentes(), 2);
    EXPECT_EQ(copia.GetPropiedad().GetNombre(), "Color");
    EXPECT_EQ(copia.GetValorPropiedad().GetDescripcion(), "Azul");
    // The copied value must point at the copy's own property; the source's property no longer
    // exists here.
    EXPECT_EQ(copia.GetValorPropiedad().Propiedad, &copia.GetPropiedad());

    // Clearing does not leave the base article bare: family, subfamily and VAT go back to the
    // combined-article defaults that the insert relies on.
    copia.Limpiar();
    EXPECT_EQ(copia.GetCodigo(), "");
    EXPECT_EQ(copia.GetNumComponentes(), 0);
    EXPECT_EQ(copia.GetPropiedad().GetCodigo(), "");
    EXPECT_EQ(copia.GetValorPropiedad().GetValor(), "");
    EXPECT_EQ(copia.GetArticulo().Familia->GetCodigo(), "COM");
    EXPECT_EQ(copia.GetArticulo().SubFamilia->GetCodigo(), "COMB");
    EXPECT_EQ(copia.GetArticulo().Iva->GetCodigo(), 10);
    EXPECT_TRUE(copia.GetNuevo());
}

}  // namespace
