// Loyalty-card types: save and load with their rules, the NULL rules of the
// save, a failed rule that fails the whole save, and the rule look-up order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/SubFamilia.h"
#include "business/masterdata/Marca.h"
#include "business/promotions/DetalleTjtaFidelizacion.h"
#include "business/promotions/TipoTarjetaFidelizacion.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Reporter.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Takes the place of the global error reporter for as long as it lives and collects the error
// texts, so that a test can count the failures reported. Errors are not passed on to the base
// class.
class ErroresCapturados : public rtl::StderrReporter {
public:
    // The vector is declared before anterior_, so it already exists when this object is registered
    // and could receive an error.
    ErroresCapturados() : anterior_(rtl::SetReporter(this)) {}
    // The destructor body runs before the members are destroyed, so no error can reach a dead
    // vector. If the previous reporter was this same object, it is not put back, as that would
    // leave a dangling pointer.
    ~ErroresCapturados() override { rtl::SetReporter(anterior_ == this ? nullptr : anterior_); }
    void Error(const std::string&, const std::string& text, const std::string&) override { textos.push_back(text); }
    std::vector<std::string> textos;

private:
    rtl::Reporter* anterior_;
};

// Builds a rule in memory; an empty code leaves that criterion unset. The article, subfamily and
// brand objects carry only their code, and the rule takes ownership of them.
std::unique_ptr<TDetalleTjtaFidelizacion> Regla(const std::string& articulo, const std::string& subfamilia,
                                                const std::string& marca, int puntos) {
    auto d = std::make_unique<TDetalleTjtaFidelizacion>();
    if (!articulo.empty()) {
        auto a = std::make_unique<TArticulo>();
        a->SetCodigo(articulo);
        d->SetArticulo(std::move(a));
    }
    if (!subfamilia.empty()) {
        auto s = std::make_unique<TSubFamilia>();
        s->SetCodigo(subfamilia);
        d->SetSubFamilia(std::move(s));
    }
    if (!marca.empty()) {
        auto m = std::make_unique<TMarca>();
        m->SetCodigo(marca);
        d->SetMarca(std::move(m));
    }
    d->SetPuntosAcumulados(puntos);
    return d;
}

TEST(TipoTarjetaTest, SavesAndReloadsWithItsRules) {
    TestDatabase t;
    // The article and the brand are stored so that reloading the rules can find their names.
    t.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Tinto');"
           "INSERT INTO MARCA (MARCA_, MARCA) VALUES ('M1', 'Acme');");
    auto q = t.NewQuery();
    auto s = t.NewStatement();
    TTipoTarjetaFidelizacion tipo;
    tipo.SetCodigo(2);
    tipo.SetDescripcion("Oro");
    tipo.SetPuntosAcum(3);
    tipo.SetImporteAcum(10);
    tipo.SetTodosArt(false);
    tipo.SetCtaContable("   ");  // blanks only: stored as NULL
    tipo.AnadirDetalle(Regla("A1", "", "", 5));
    tipo.AnadirDetalle(Regla("", "S1", "", 6));
    auto conVentana = Regla("", "", "M1", 7);
    conVentana->SetFechaInicio(rtl::EncodeDate(2025, 1, 1));
    conVentana->SetFechaFin(rtl::EncodeDate(2025, 1, 31));
    // Ownership passes to the type here, so the window had to be set beforehand; conVentana is
    // empty afterwards.
    tipo.AnadirDetalle(std::move(conVentana));
    // A rule already stored under the same type code. Insertar has to remove it, or the count
    // below would be 4 instead of 3.
    t.Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_ARTICULO_) VALUES (2, 'VIEJA');");

    EXPECT_EQ(tipo.Insertar(*s), 1);
    EXPECT_FALSE(tipo.GetNuevo());
    // The expected text reads as NULL account, NULL points goal, NULL discount amount, 'N' for all
    // articles and 'S' for article exchange. The two numbers were never set: 0 is stored as NULL,
    // and a NULL goal is read back as 0.
    EXPECT_EQ(t.Scalar("SELECT COALESCE(FIDE_TT_CTA_CONTABLE, '~') || COALESCE(FIDE_TT_PUNTOS_META, -1) || "
                       "COALESCE(CAST(FIDE_TT_IMP_DTO AS INTEGER), -1) || FIDE_TT_TODOS_ART || FIDE_TT_CANJE_ART "
                       "FROM FIDE_TIPO_TARJETA WHERE FIDE_TT_TIPO_ = 2"),
              "~-1-1NS");
    // The stored rules are replaced by those in memory.
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM FIDE_DETALLE_TIPO_TARJETA WHERE FIDE_TT_TIPO_ = 2"), "3");

    TTipoTarjetaFidelizacion leido;
    leido.SetCodigo(2);
    ASSERT_EQ(leido.Cargar(*q), 1);
    EXPECT_EQ(leido.GetDescripcion(), "Oro");
    EXPECT_EQ(leido.GetCtaContable(), "");
    EXPECT_EQ(leido.GetPuntosMeta(), 0);
    EXPECT_FALSE(leido.GetTodosArt());
    ASSERT_EQ(leido.GetNumDetalles(), 3);
    int puntos = 0;
    for (int i = 0; i < leido.GetNumDetalles(); ++i) {
        const auto& d = leido.GetDetalle(i);
        // Each loaded rule points back to the type that holds it.
        EXPECT_EQ(d.GetTipoTarjeta(), &leido);
        puntos += d.GetPuntosAcumulados();
        if (d.GetArticulo()) {
            EXPECT_EQ(d.GetArticulo()->GetNombre(), "Tinto");
        }
        if (d.GetMarca()) {
            EXPECT_EQ(d.GetMarca()->GetMarca(), "Acme");
        }
    }
    // The sum 5 + 6 + 7 proves that all three rules came back without relying on the order in
    // which they are loaded.
    EXPECT_EQ(puntos, 18);

    // A copy owns copies of the rules.
    TTipoTarjetaFidelizacion copia;
    copia.Asignar(leido);
    ASSERT_EQ(copia.GetNumDetalles(), 3);
    // The copied rules must point to the copy; if they still pointed to the source, they would
    // dangle once it was gone.
    EXPECT_EQ(copia.GetDetalle(0).GetTipoTarjeta(), &copia);

    // Update rewrites the rules; delete leaves them.
    leido.LimpiarDetalles();
    leido.AnadirDetalle(Regla("A1", "", "", 9));
    leido.SetDescripcion("Platino");
    EXPECT_EQ(leido.Actualizar(*s), 1);
    EXPECT_EQ(t.Scalar("SELECT FIDE_TT_DESCRIPCION FROM FIDE_TIPO_TARJETA WHERE FIDE_TT_TIPO_ = 2"), "Platino");
    // The three earlier rules are gone and only the new one, with 9 points, remains.
    EXPECT_EQ(t.Scalar("SELECT LIST(FIDE_TT_PTOS_ACUM) FROM FIDE_DETALLE_TIPO_TARJETA WHERE FIDE_TT_TIPO_ = 2"), "9");
    EXPECT_EQ(leido.Eliminar(*s), 1);
    EXPECT_EQ(t.Count("FIDE_TIPO_TARJETA"), 0);
    // That one rule outlives its type, since Eliminar removes only the type's own row.
    EXPECT_EQ(t.Count("FIDE_DETALLE_TIPO_TARJETA"), 1);

    TTipoTarjetaFidelizacion ninguno;
    ninguno.SetCodigo(8);
    EXPECT_EQ(ninguno.Cargar(*q), 0);
    EXPECT_TRUE(ninguno.GetNuevo());
}

// A type whose rules cannot all be written is not a half success: the
// failure reaches the caller, which rolls back and keeps nothing of it.
TEST(TipoTarjetaTest, FailingRuleFailsTheWholeSave) {
    TestDatabase t;
    ErroresCapturados errores;
    auto s = t.NewStatement();
    TTipoTarjetaFidelizacion tipo;
    tipo.SetCodigo(5);
    tipo.AnadirDetalle(Regla("A1", "", "", 1));
    tipo.AnadirDetalle(Regla("A2", "", "", 2));
    // The bad rule comes last, after the type and two valid rules, so the failure strikes when
    // part of the save is already done.
    tipo.AnadirDetalle(Regla("", "DEMASIADO-LARGA", "", 3));  // longer than the column
    EXPECT_ANY_THROW(tipo.Insertar(*s));
    // The failure is reported once as well as thrown.
    EXPECT_EQ(errores.textos.size(), 1u);
    // The object is no longer marked as new although the save failed, so this flag is no proof
    // that the type was stored.
    EXPECT_FALSE(tipo.GetNuevo());
    // Undoing the partial save is left to the caller; the counts below are taken after that
    // rollback.
    t.Tr().Rollback();
    EXPECT_EQ(t.Count("FIDE_TIPO_TARJETA"), 0);
    EXPECT_EQ(t.Count("FIDE_DETALLE_TIPO_TARJETA"), 0);

    // The type's own row failing is reported as well.
    t.Exec("INSERT INTO FIDE_TIPO_TARJETA (FIDE_TT_TIPO_) VALUES (5);");
    TTipoTarjetaFidelizacion repetido;
    repetido.SetCodigo(5);
    // Code 5 is already taken by the row just inserted, so the type's own insert fails. The same
    // collector is still installed, which brings its total to 2.
    EXPECT_ANY_THROW(repetido.Insertar(*s));
    EXPECT_EQ(errores.textos.size(), 2u);
}

// Taken together, the cases fix this order: article, brand and subfamily with a window that covers
// the date, then article, subfamily and brand without a window. Brand and subfamily change places
// between the two groups, so one ranking cannot serve both.
TEST(TipoTarjetaTest, RuleLookUpOrder) {
    // Each case stores some rules of type 1 (points tell them apart) and
    // looks up article A1, subfamily S1, brand M1 on 15 March 2025 at 20:00.
    const char* const ART = "FIDE_TT_ARTICULO_";
    const char* const SUBF = "FIDE_TT_SUBFAMILIA_";
    const char* const MARCA = "FIDE_TT_MARCA_";
    // Within this test the name hides the function Regla above.
    struct Regla {
        const char* columna;
        const char* codigo;
        const char* inicio;  // NULL or a date
        const char* fin;
        int puntos;
    };
    // The dates are pasted into the SQL as they stand, so they bring their own quotes and NULL
    // goes without; the code is quoted by the insert.
    const char* const SIN = "NULL";
    const char* const MARZO_INI = "'2025-03-01'";
    const char* const MARZO_FIN = "'2025-03-31'";
    // Where two rules compete, the one that must lose is stored first, so taking the first row
    // found would not pass.
    struct Caso {
        const char* nombre;
        std::vector<Regla> reglas;
        int puntos;  // -1: none
    } casos[] = {
        {"windowed brand beats unwindowed article",
         {{ART, "A1", SIN, SIN, 4}, {MARCA, "M1", MARZO_INI, MARZO_FIN, 2}}, 2},
        {"windowed article beats windowed brand",
         {{MARCA, "M1", MARZO_INI, MARZO_FIN, 2}, {ART, "A1", "'2025-03-15'", "'2025-03-15'", 1}}, 1},
        {"windowed brand beats windowed subfamily",
         {{SUBF, "S1", MARZO_INI, MARZO_FIN, 3}, {MARCA, "M1", MARZO_INI, MARZO_FIN, 2}}, 2},
        {"windowed subfamily beats unwindowed article", {{ART, "A1", SIN, SIN, 4}, {SUBF, "S1", MARZO_INI, MARZO_FIN, 3}}, 3},
        {"unwindowed subfamily beats unwindowed brand", {{MARCA, "M1", SIN, SIN, 6}, {SUBF, "S1", SIN, SIN, 5}}, 5},
        {"unwindowed article beats unwindowed subfamily", {{SUBF, "S1", SIN, SIN, 5}, {ART, "A1", SIN, SIN, 4}}, 4},
        {"window past: the unwindowed brand applies",
         {{ART, "A1", "'2025-01-01'", "'2025-03-14'", 1}, {MARCA, "M1", SIN, SIN, 6}}, 6},
        {"half a window never matches", {{ART, "A1", "'2025-01-01'", SIN, 1}, {ART, "A1", SIN, "'2025-12-31'", 1}}, -1},
        {"the article's code as a brand does not match", {{MARCA, "A1", SIN, SIN, 6}}, -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        TestDatabase t;
        for (const auto& r : c.reglas)
            t.Exec(std::string("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, ") + r.columna +
                   ", FIDE_TT_INICIO, FIDE_TT_FIN, FIDE_TT_PTOS_ACUM) VALUES (1, '" + r.codigo + "', " + r.inicio +
                   ", " + r.fin + ", " + std::to_string(r.puntos) + ");");
        // Another type's rule never applies.
        t.Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_ARTICULO_, FIDE_TT_PTOS_ACUM) "
               "VALUES (2, 'A1', 99);");
        TTipoTarjetaFidelizacion tipo;
        tipo.SetCodigo(1);
        auto q = t.NewQuery();
        // The look-up is at 20:00, yet a window that runs from 15 March to 15 March matches: both
        // end days count in full, whatever the time. The window that ends on 14 March is over.
        auto regla = tipo.BuscarDetalle(*q, "A1", "S1", "M1", rtl::EncodeDateTime(2025, 3, 15, 20, 0, 0));
        if (c.puntos < 0) {
            // When no rule applies the result is a null pointer, which callers must check for.
            EXPECT_EQ(regla, nullptr);
        } else {
            ASSERT_NE(regla, nullptr);
            EXPECT_EQ(regla->GetPuntosAcumulados(), c.puntos);
        }
    }
}

}  // namespace
