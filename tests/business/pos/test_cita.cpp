// Appointments and their states stored and read back: the appointment row
// with its booked articles (minutes cut to whole numbers, the chosen variant
// by its number or NULL), the update that replaces the articles, the delete,
// the first free keys, and a cleared appointment that keeps nothing.
#include <gtest/gtest.h>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/customers/Cliente.h"
#include "business/pos/Cita.h"
#include "business/pos/EstadoCita.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Seeds a database for each test, then takes appointments and their states through insert, load,
// update and delete, checking both the objects' getters and the raw rows read with Scalar and
// Count. The fixture's one query serves the reads and its one statement the writes. Booked
// articles come from a helper that loads them first, so an appointment holds articles with their
// variants ready to select. The seed gives COR two variants, numbered 3 and 7, and TIN none; state
// 2 is stored while 1 stays free, which the key test relies on.
const char* kDatos =
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR, AFECTA_STOCK) VALUES ('COR', 'Corte', 1, 'N');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR, AFECTA_STOCK) VALUES ('TIN', 'Tinte', 1, 'N');"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('LARGO', 'Largo');"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('COR', 'LARGO');"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('LARGO', 'C', 'Corto', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('LARGO', 'L', 'Largo', 2);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (3, 'COR', 1);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (7, 'COR', 1);"
    "INSERT INTO DESG_PROP_VAL VALUES ('LARGO', 'C', 3, 'COR');"
    "INSERT INTO DESG_PROP_VAL VALUES ('LARGO', 'L', 7, 'COR');"
    "INSERT INTO ESTADOCITA (ESTADO_, NOMBRE, DESCRIPCION, COLOR) VALUES (2, 'OK', 'Confirmada', 65280);";

class CitaTest : public ::testing::Test {
protected:
    // Must stay the first member: the query and the statement are made from it, and members are
    // destroyed in reverse order, so both go before their database.
    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();

    void SetUp() override { t_.Exec(kDatos); }

    // An article loaded from the database, as the appointment takes it.
    std::unique_ptr<TArticulo> Articulo(const std::string& codigo, const std::string& concepto, double minutos,
                                        int32_t variante) {
        std::unique_ptr<TArticulo> a = TArticulo::CrearConAdjuntos();
        a->SetCodigo(codigo);
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in
        // a function that returns a pointer.
        EXPECT_EQ(a->Cargar(*q_), 1);
        // The booking's concept and minutes travel in the article's name and factor. They are set
        // after the load, in place of the stored name and the stored factor 1.
        a->SetNombre(concepto);
        a->SetFactor(minutos);
        // The argument is the variant's own number, 3 or 7 in the seed, not its position. 0 stands
        // for no variant and leaves the selection empty.
        if (variante) a->GetDesgloses().Seleccionar(variante);
        return a;
    }
};

// One appointment, number 5, goes through its whole life here; each stage works on the row the
// stage before left, so the order of the blocks matters.
TEST_F(CitaTest, AppointmentWithTwoArticlesRoundTrips) {
    TCita c;
    c.SetCita(5);
    c.GetCliente().SetCodigo(6001);
    c.GetVendedor().SetVendedor("V1");
    c.SetContacto("Ana");
    c.SetTelefono("600000000");
    c.SetFechaIni(rtl::EncodeDateTime(2026, 12, 18, 10, 0, 0, 0));
    c.SetFechaFin(rtl::EncodeDateTime(2026, 12, 18, 10, 45, 0, 0));
    c.GetEstado().SetEstado(2);
    c.SetEventId("ev-1");
    c.SetEventSequence(3);
    c.SetEnviadaValor(true);
    c.SetEmail("ana@example.com");
    c.SetObservaciones("Primera visita");
    c.SetFianza(12.5);
    // 45.9 minutes are stored as 45: the fraction is cut, not rounded to 46. The order of these
    // two calls becomes ORDEN 0 and 1.
    c.AgregarArticulo(Articulo("TIN", "Tinte castaño", 45.9, 0));
    c.AgregarArticulo(Articulo("COR", "Corte largo", 30, 7));
    ASSERT_EQ(c.Insertar(*s_), 1);
    // In SQL a NULL joined with || makes the whole text NULL, and LIST skips NULLs. Without
    // COALESCE the article that has no variant would vanish from the result instead of showing as
    // NULL.
    EXPECT_EQ(t_.Scalar("SELECT LIST(ARTICULO_ || ':' || CONCEPTO || ':' || ORDEN || ':' || TIEMPO_MM || ':' || "
                        "COALESCE(CAST(DESGLOSE_ AS VARCHAR(10)), 'NULL'), ';') FROM (SELECT * FROM ARTCITA "
                        "ORDER BY ORDEN)"),
              "TIN:Tinte castaño:0:45:NULL;COR:Corte largo:1:30:7");
    // Four columns run together: sent mark S, state 2, seller V1 and customer 6001.
    EXPECT_EQ(t_.Scalar("SELECT ENVIADA || ESTADO_ || VENDEDOR_ || CLIENTE_ FROM CITA"), "S2V16001");

    // A new object, so that what is checked below can only come from the database.
    TCita leida;
    leida.SetCita(5);
    ASSERT_EQ(leida.Cargar(*q_), 1);
    EXPECT_EQ(leida.GetContacto(), "Ana");
    EXPECT_EQ(leida.GetCliente().GetCodigo(), 6001);
    EXPECT_EQ(leida.GetVendedor().GetVendedor(), "V1");
    EXPECT_EQ(leida.GetEstado().GetEstado(), 2);
    EXPECT_TRUE(leida.GetEnviada());
    EXPECT_DOUBLE_EQ(leida.GetFianza(), 12.5);
    EXPECT_EQ(leida.GetObservaciones(), "Primera visita");
    EXPECT_EQ(rtl::DateTimeToStr(leida.GetFechaFin()), "18/12/2026 10:45:00");
    ASSERT_EQ(leida.GetNumArticulos(), 2);
    EXPECT_EQ(leida.GetArticulo(0).GetNombre(), "Tinte castaño");
    EXPECT_DOUBLE_EQ(leida.GetArticulo(0).GetFactor(), 45);
    // A NULL variant number comes back as no selection at all.
    EXPECT_EQ(leida.GetArticulo(0).GetDesgloses().GetSeleccionado(), nullptr);
    // the variant stored by its number 7 comes back, not the one at position 6
    ASSERT_NE(leida.GetArticulo(1).GetDesgloses().GetSeleccionado(), nullptr);
    EXPECT_EQ(leida.GetArticulo(1).GetDesgloses().GetSeleccionado()->GetDesglose(), 7);

    // an update rewrites the row and replaces the articles as a whole
    leida.GetEstado().SetEstado(0);
    leida.SetEnviadaValor(false);
    leida.GetArticulo(1).GetDesgloses().Seleccionar(3);
    leida.GetArticulo(1).SetFactor(20.99);
    ASSERT_EQ(leida.Actualizar(*s_), 1);
    // N is the sent mark and NULL the state: a state of 0 is stored as NULL, not as the number 0.
    EXPECT_EQ(t_.Scalar("SELECT ENVIADA || COALESCE(CAST(ESTADO_ AS VARCHAR(10)), 'NULL') FROM CITA"), "NNULL");
    // Article 1 was changed to variant 3 and 20.99 minutes, cut to 20; article 0 was not touched
    // and is written again with its 45 minutes.
    EXPECT_EQ(t_.Scalar("SELECT LIST(ARTICULO_ || ':' || TIEMPO_MM || ':' || "
                        "COALESCE(CAST(DESGLOSE_ AS VARCHAR(10)), 'NULL'), ';') FROM (SELECT * FROM ARTCITA "
                        "ORDER BY ORDEN)"),
              "TIN:45:NULL;COR:20:3");
    EXPECT_EQ(leida.SetEnviada(*s_, true), 1);
    EXPECT_EQ(t_.Scalar("SELECT ENVIADA FROM CITA"), "S");
    // Only the stored mark changes; the appointment's own field keeps its
    // value.
    EXPECT_FALSE(leida.GetEnviada());

    // The result is 1 although two article rows go as well: it does not include them.
    EXPECT_EQ(leida.Eliminar(*s_), 1);
    EXPECT_EQ(t_.Count("CITA"), 0);
    EXPECT_EQ(t_.Count("ARTCITA"), 0);
    // Loading a key that is not there returns 0 and does not throw.
    TCita ninguna;
    ninguna.SetCita(5);
    EXPECT_EQ(ninguna.Cargar(*q_), 0);
}

TEST_F(CitaTest, AnUpdateOfAnAppointmentNotStoredWritesNoArticleRows) {
    TCita c;
    c.SetCita(77);
    // Gives the update an article it could write, so that the empty ARTCITA at the end means
    // something.
    c.AgregarArticulo(Articulo("TIN", "Tinte", 10, 0));
    try {
        c.Actualizar(*s_);
        // FAIL records the failure and leaves the test by a return, so the handler below does not
        // swallow it.
        FAIL() << "an appointment without its row was updated";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "No se puede actualizar la cita 77: no existe");
    }
    EXPECT_EQ(t_.Count("ARTCITA"), 0);
}

TEST_F(CitaTest, AnArticleRowThatCannotBeReadWholeRaisesAndKeepsNoHalfReadArticle) {
    // A table without the variant column (an older ERP): the row's article
    // is loaded, then the read fails; what it loaded is freed, not kept.
    t_.Exec("ALTER TABLE ARTCITA DROP DESGLOSE_");
    t_.Exec("INSERT INTO CITA (CITA_) VALUES (4);"
            "INSERT INTO ARTCITA (CITA_, ARTICULO_, CONCEPTO, ORDEN, TIEMPO_MM) VALUES (4, 'TIN', 'Tinte', 0, 30)");
    TCita c;
    c.SetCita(4);
    // Called directly, not through Cargar, so the failure comes from reading the articles and not
    // from the appointment's row.
    EXPECT_THROW(c.CargarArticulos(*q_), std::exception);
    EXPECT_EQ(c.GetNumArticulos(), 0);
}

TEST_F(CitaTest, ClearedAppointmentKeepsNothingOfTheOneBefore) {
    TCita c;
    c.SetCita(9);
    c.SetId("externo");
    c.SetObservaciones("notas");
    c.SetMotivoCancelacion("lluvia");
    c.SetFianza(20);
    c.AgregarArticulo(Articulo("TIN", "Tinte", 10, 0));
    c.Limpiar();
    EXPECT_TRUE(c.GetNuevo());
    EXPECT_EQ(c.GetId(), "");
    EXPECT_EQ(c.GetObservaciones(), "");
    EXPECT_EQ(c.GetMotivoCancelacion(), "");
    EXPECT_EQ(c.GetFianza(), 0);
    EXPECT_EQ(c.GetNumArticulos(), 0);
}

// The next key is the smallest positive number not in use, not the highest plus one: 1,2,5 gives
// 3, and 2,3 gives 1.
TEST_F(CitaTest, FirstFreeKeysAndStates) {
    struct Caso {
        const char* filas;
        int64_t siguiente;
    };
    for (const Caso& c : {Caso{"", 1}, Caso{"1,2,3", 4}, Caso{"1,2,5", 3}, Caso{"2,3", 1},
                          // keys below 1 do not stop the walk on a key in use
                          Caso{"0,1,2", 3}, Caso{"-4,0,1", 2}}) {
        SCOPED_TRACE(c.filas);
        // The cases share one database, so the rows of the case before must go first.
        t_.Exec("DELETE FROM CITA;");
        std::string s = c.filas;
        size_t i = 0;
        // Cuts the list at its commas. For 1,2,5 the last search finds no comma, j becomes the
        // length 5, the 5 is inserted, and i = 6 ends the loop.
        while (i < s.size()) {
            size_t j = s.find(',', i);
            if (j == std::string::npos) j = s.size();
            t_.Exec("INSERT INTO CITA (CITA_) VALUES (" + s.substr(i, j - i) + ");");
            i = j + 1;
        }
        TCita cita;
        EXPECT_EQ(cita.SiguienteCodigo(*q_).AsInteger(), c.siguiente);
    }

    TEstadoCita e;
    // The seed holds only state 2, so 1 is free; once 1 is stored below, the walk passes 1 and 2
    // and gives 3.
    EXPECT_EQ(e.SiguienteCodigo(*q_).AsInteger(), 1);
    e.SetEstado(1);
    e.SetNombre("PEND");
    e.SetDescripcion("Pendiente");
    e.SetColor(255);
    ASSERT_EQ(e.Insertar(*s_), 1);
    EXPECT_EQ(e.SiguienteCodigo(*q_).AsInteger(), 3);
    TEstadoCita leido;
    leido.SetEstado(1);
    ASSERT_EQ(leido.Cargar(*q_), 1);
    EXPECT_EQ(leido.GetDescripcion(), "Pendiente");
    EXPECT_EQ(leido.GetColor(), 255);
    leido.SetColor(128);
    EXPECT_EQ(leido.Actualizar(*s_), 1);
    EXPECT_EQ(t_.Scalar("SELECT COLOR FROM ESTADOCITA WHERE ESTADO_ = 1"), "128");
    EXPECT_EQ(leido.Eliminar(*s_), 1);
    leido.Limpiar();
    EXPECT_EQ(leido.GetNombre(), "");
}

}  // namespace
