// Offers of the three kinds: what a save stores and a load gives back, the
// conflict rule that refuses a collision of scope and dates, the update that
// keeps an offer in place once a sales line records it, the first free
// code, the weekday text and the time windows.
#include <gtest/gtest.h>

#include <functional>

#include "business/catalogue/Articulo.h"
#include "business/masterdata/Marca.h"
#include "business/promotions/OfertaDto.h"
#include "business/promotions/OfertaVol.h"
#include "business/promotions/OfertaXY.h"
#include "business/sales/LineaVenta.h"
#include "business/catalogue/SubFamilia.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// The tests record the use of an offer by inserting its code into one of these tables,
// LINEACOMANDA or LINEAVENTA. The names are in upper case because they are compared with the
// system tables, where Firebird keeps unquoted names that way.
const char* const kLineas[] = {"LINEASALIDA",         "LINEAVENTA",           "LINEAFACTURA",   "LINEAVENTA_APARCADO",
                               "LINEAVENTA_RESERVADO", "LINEAVENTA_TEMP", "LINEACOMANDA"};

// The sales-line tables belong to the documents; a database without them
// gets the one column the offers ask about.
void ConLineasDeVenta(TestDatabase& t) {
    for (const char* tabla : kLineas) {
        std::string existe =
            t.Scalar(std::string("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '") + tabla + "'");
        std::string columna = t.Scalar(std::string("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE "
                                                   "RDB$RELATION_NAME = '") +
                                       tabla + "' AND RDB$FIELD_NAME = 'OFERTA_'");
        // A missing table gives 0 for both counts, so its test has to come first; otherwise the
        // ALTER would run against a table that is not there. A table that already has the column
        // is left as it is.
        if (existe == "0") t.Exec(std::string("CREATE TABLE ") + tabla + " (OFERTA_ INTEGER);");
        else if (columna == "0") t.Exec(std::string("ALTER TABLE ") + tabla + " ADD OFERTA_ INTEGER;");
    }
}

// Returns the first column of the first row as text. The two markers keep a missing row apart from
// a stored NULL, and the query runs on the fixture's own transaction, so it sees writes that are
// not yet committed.
std::string Valor(TestDatabase& t, const std::string& sql) {
    db::Query q(t.Db(), t.Tr());
    q.SQL().SetText(sql);
    q.Open();
    if (q.IsEmpty()) return "<no row>";
    return q.Fields(0).IsNull() ? "NULL" : q.Fields(0).AsString();
}

// Every scope row of an offer as "TIPO|TIPO_|SUBFAMILIA|MARCA_|ARTICULO|APLICADTO", in insert order.
std::string Ambito(TestDatabase& t, int oferta) {
    // Each column goes through COALESCE because in SQL one NULL operand would turn the whole
    // concatenated text into NULL. A discount offer for brand M1 alone comes out as
    // "DTO|1|NULL|M1|NULL|NULL;".
    db::Query q(t.Db(), t.Tr());
    q.SQL().Add("SELECT COALESCE(TIPO, 'NULL') || '|' || COALESCE(CAST(TIPO_ AS VARCHAR(9)), 'NULL') || '|' || COALESCE(SUBFAMILIA, "
                "'NULL') || '|' || COALESCE(MARCA_, 'NULL') || '|' || COALESCE(ARTICULO, 'NULL') || '|' || "
                "COALESCE(CAST(APLICADTO AS VARCHAR(9)), 'NULL') FROM OFERTADETALLE WHERE OFERTA_ = :O");
    q.ParamByName("O").SetInteger(oferta);
    q.Open();
    std::string texto;
    for (q.First(); !q.Eof(); q.Next()) texto += q.Fields(0).AsString() + ";";
    return texto;
}

// A day of March 2024, so that the date ranges in the tests can be read as plain day numbers.
rtl::TDateTime Dia(int d) { return rtl::EncodeDate(2024, 3, d); }

// Every test gets its own database object. The query and the statement are made from t_, so t_
// must stay declared first: members are initialised in declaration order and destroyed in reverse.
class OfertaTest : public ::testing::Test {
protected:
    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
};

// --------------------------------------------------------------- round trip

TEST_F(OfertaTest, EachKindStoresAndLoadsItsRowScopeAndWindows) {
    // The offers are given codes alone; these rows supply the names that the load is later
    // expected to put into the scope elements.
    t_.Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES ('REF', 'BEB', 'Refrescos');"
            "INSERT INTO MARCA VALUES ('ACME', 'Acme', 'Marca Acme');"
            "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Agua');");
    struct Caso {
        // A factory and not an object, since each case needs two separate instances: one to save
        // and a fresh one to load into.
        std::function<std::unique_ptr<TOferta>()> crear;
        std::string tabla, tipo;
        int32_t tipoNumero;
        const char* aplicaDto;  // what the insert writes into APLICADTO
    };
    // The position in this list decides the code: the four offers are stored as 1 to 4. The typed
    // loads after the loop ask for 1, 3 and 4, so inserting or reordering a case means changing
    // those codes too.
    const Caso casos[] = {
        {[] {
             auto o = std::make_unique<TOfertaDto>();
             o->SetDto(12.5);
             return o;
         },
         "OFERTA_DTO", "DTO", 1, "NULL"},
        {[] {
             auto o = std::make_unique<TOfertaDto>();
             o->SetPrecio(8);
             return o;
         },
         "OFERTA_DTO", "DTO", 1, "NULL"},
        {[] {
             auto o = std::make_unique<TOfertaVol>();
             o->SetVolVentaMin(3);
             o->SetVolVentaMax(5);
             o->SetDto(10);
             o->SetPrecio(1.5);
             return o;
         },
         "OFERTA_VOL", "VOL", 3, "NULL"},
        {[] {
             auto o = std::make_unique<TOfertaXY>();
             o->SetX(3);
             o->SetY(2);
             return o;
         },
         "OFERTA_XY", "XY", 2, "1"},
    };
    int codigo = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tabla + " " + std::to_string(codigo + 1));
        auto o = c.crear();
        // The code also serves as the month, so offer 3 runs from 1 to 20 March. Without separate
        // months the second insert would be refused, as all four share the same subfamily, brand
        // and article.
        o->SetCodigo(++codigo);
        // Each one alone in its month: the scope is the same for all.
        o->SetFechaIni(rtl::EncodeDate(2024, codigo, 1));
        o->SetFechaFin(rtl::EncodeDate(2024, codigo, 20));
        o->SetHoraIni(rtl::EncodeTime(10, 0, 0, 0));
        o->SetHoraFin(rtl::EncodeTime(12, 30, 0, 0));
        o->SetCodigoPromocion("PROMO");
        o->SetAcumulaPorArt(false);
        o->SetTextoMailing("Texto del correo");
        o->SetSincronizado(true);
        o->SetDiaSemana(1, false);
        o->SetDiaSemana(7, false);
        o->AgregarSubfamilia("REF", "", 1);
        o->AgregarMarca("ACME");
        o->AgregarArticulo("A1", "", 1);
        o->AgregarHorario(rtl::EncodeTime(9, 0, 0, 0), rtl::EncodeTime(13, 0, 0, 0));
        // Both flags are raised on purpose, so that finding them false afterwards shows that
        // Insertar itself resets them.
        o->SetNuevo(true);
        o->SetCargado(true);
        EXPECT_EQ(o->Insertar(*s_), 1);
        EXPECT_FALSE(o->GetNuevo());
        EXPECT_FALSE(o->GetCargado());
        EXPECT_EQ(Valor(t_, "SELECT TIPO_ || CODIGO_PROMOCION || ACUMULA_POR_ART || ENVIADA FROM OFERTA WHERE OFERTA_ = " +
                                std::to_string(codigo)),
                  std::to_string(c.tipoNumero) + "PROMONN");
        // Days 1 and 7 were switched off, which gives 0111110; then come the S for synchronised
        // and the kind number. For the volume offer the whole text is "0111110S3".
        EXPECT_EQ(Valor(t_, "SELECT DIASEMANA || SINCRONIZADO || TIPO_ FROM " + c.tabla + " WHERE OFERTA_ = " +
                                std::to_string(codigo)),
                  "0111110S" + std::to_string(c.tipoNumero));
        const std::string n = std::to_string(c.tipoNumero);
        const std::string a = c.aplicaDto;
        // The brand is added without a mark while the other two get 1. The X-for-Y kind therefore
        // writes 1, 0, 1 over its three rows, and the other kinds write NULL in all of them,
        // whatever mark was given.
        const std::string a0 = a == "1" ? "0" : a;
        EXPECT_EQ(Ambito(t_, codigo), c.tipo + "|" + n + "|REF|NULL|NULL|" + a + ";" + c.tipo + "|" + n +
                                          "|NULL|ACME|NULL|" + a0 + ";" + c.tipo + "|" + n + "|NULL|NULL|A1|" + a +
                                          ";");

        // The object is cleared and given nothing but the code, so every value checked below has
        // to come from the database.
        auto leida = c.crear();
        leida->Limpiar();
        leida->SetCodigo(codigo);
        // The result counts the rows read, one for each scope entry, and not the offers:
        // subfamily, brand and article make 3.
        EXPECT_EQ(leida->Cargar(*q_), 3);
        EXPECT_TRUE(leida->GetCargado());
        EXPECT_FALSE(leida->GetNuevo());
        EXPECT_EQ(leida->GetTipoOferta(), c.tipoNumero);
        EXPECT_DOUBLE_EQ(leida->GetFechaIni(), rtl::EncodeDate(2024, codigo, 1));
        EXPECT_DOUBLE_EQ(leida->GetFechaFin(), rtl::EncodeDate(2024, codigo, 20));
        // Dates are whole numbers and compare exactly, but a time is a fraction of a day that the
        // database rounds. The tolerance of 1e-9 days is under a tenth of a millisecond.
        EXPECT_NEAR(leida->GetHoraIni(), rtl::EncodeTime(10, 0, 0, 0), 1e-9);
        EXPECT_NEAR(leida->GetHoraFin(), rtl::EncodeTime(12, 30, 0, 0), 1e-9);
        EXPECT_EQ(leida->GetCodigoPromocion(), "PROMO");
        EXPECT_FALSE(leida->GetAcumulaPorArt());
        EXPECT_EQ(leida->GetTextoMailing(), "Texto del correo");
        EXPECT_TRUE(leida->GetSincronizado());
        EXPECT_EQ(leida->TextoDiasSemana(), "0111110");
        ASSERT_EQ(leida->GetSubfamilias().size(), 1u);
        EXPECT_EQ(leida->GetSubfamilias()[0].Elemento->GetNombre(), "Refrescos");
        ASSERT_EQ(leida->GetMarcas().size(), 1u);
        EXPECT_EQ(leida->GetMarcas()[0].Elemento->GetMarca(), "Acme");
        ASSERT_EQ(leida->GetArticulos().size(), 1u);
        EXPECT_EQ(leida->GetArticulos()[0].Elemento->GetNombre(), "Agua");
        // Only the X-for-Y scope carries its marks.
        EXPECT_EQ(leida->GetArticulos()[0].AplicaDto, c.tipoNumero == 2 ? 1 : 0);
        ASSERT_EQ(leida->GetHorarios().size(), 1u);
        // 13:00:00 is the very end of the window and still counts. The date asked is 1 January for
        // all four offers, outside the validity of offers 2 to 4, so EnHorario judges the time and
        // leaves the dates to others.
        EXPECT_TRUE(leida->EnHorario(rtl::EncodeDateTime(2024, 1, 1, 13, 0, 0)));
        // Cargar has to leave the shared query closed, as the next round uses it again.
        EXPECT_FALSE(q_->Active());
    }
    // The loop handles the offers through TOferta; the values that belong to one kind are read
    // back here through the concrete classes.
    TOfertaDto dto;
    dto.SetCodigo(1);
    ASSERT_EQ(dto.Cargar(*q_), 3);
    EXPECT_DOUBLE_EQ(dto.GetDto(), 12.5);
    TOfertaVol vol;
    vol.SetCodigo(3);
    ASSERT_EQ(vol.Cargar(*q_), 3);
    EXPECT_DOUBLE_EQ(vol.GetVolVentaMin(), 3);
    EXPECT_DOUBLE_EQ(vol.GetVolVentaMax(), 5);
    EXPECT_DOUBLE_EQ(vol.GetDto(), 10);
    EXPECT_DOUBLE_EQ(vol.GetPrecio(), 1.5);
    TOfertaXY xy;
    xy.SetCodigo(4);
    ASSERT_EQ(xy.Cargar(*q_), 3);
    EXPECT_EQ(xy.GetX(), 3);
    EXPECT_EQ(xy.GetY(), 2);
}

TEST_F(OfertaTest, OfferWithoutScopeStoresOneEmptyRowAndLoadsWithoutWindows) {
    TOfertaDto o;
    o.SetCodigo(5);
    o.SetDto(10);
    o.AgregarHorario(rtl::EncodeTime(9, 0, 0, 0), rtl::EncodeTime(10, 0, 0, 0));
    EXPECT_EQ(o.Insertar(*s_), 1);
    EXPECT_EQ(Ambito(t_, 5), "DTO|1|NULL|NULL|NULL|NULL;");

    TOfertaDto leida;
    leida.SetCodigo(5);
    // A leftover entry from before the load. The list must be empty afterwards, which shows that
    // Cargar replaces the scope and does not append to it.
    leida.AgregarArticulo("VIEJO");
    // No scope row names anything: the count is 1 and the windows are not
    // read (the empty scope row is still a row).
    EXPECT_EQ(leida.Cargar(*q_), 1);
    EXPECT_TRUE(leida.GetArticulos().empty());
    // With the empty scope row present the stored window does arrive. Once that row is deleted,
    // the second load still finds the offer and returns 1, but brings no windows.
    EXPECT_EQ(leida.GetHorarios().size(), 1u);

    t_.Exec("DELETE FROM OFERTADETALLE WHERE OFERTA_ = 5;");
    TOfertaDto sinAmbito;
    sinAmbito.SetCodigo(5);
    EXPECT_EQ(sinAmbito.Cargar(*q_), 1);
    EXPECT_TRUE(sinAmbito.GetHorarios().empty());
}

TEST_F(OfertaTest, LoadOfAnUnknownCodeReturnsZeroAndChangesNothing) {
    TOfertaXY o;
    o.SetCodigo(77);
    o.SetX(4);
    o.AgregarMarca("M");
    // When no row is found the object keeps its values, scope and new flag, so the clearing seen
    // in a successful load must not happen before a row has been found. Callers have to test for
    // 0.
    EXPECT_EQ(o.Cargar(*q_), 0);
    EXPECT_EQ(o.GetX(), 4);
    EXPECT_EQ(o.GetMarcas().size(), 1u);
    EXPECT_TRUE(o.GetNuevo());
}

TEST_F(OfertaTest, RowReadingDefaultsAndTwoForOne) {
    t_.Exec("INSERT INTO OFERTA_XY (OFERTA_, X, Y, TIPO2X1DTOARTCHECKED, DIASEMANA) VALUES (1, 3, 2, 1, '1010011');"
            "INSERT INTO OFERTA_DTO (OFERTA_, DTO) VALUES (2, 5);");
    TOfertaXY xy;
    q_->SQL().Add("SELECT OFERTA_, X, Y, TIPO2X1DTOARTCHECKED, DIASEMANA FROM OFERTA_XY");
    q_->Open();
    xy.LeerDeDataSet(*q_);
    // The row holds 3 and 2, but its two-for-one column is set, and that overrides them with 2 and
    // 1. The select also leaves out most offer columns, which LeerDeDataSet has to tolerate.
    EXPECT_EQ(xy.GetX(), 2);
    EXPECT_EQ(xy.GetY(), 1);
    EXPECT_TRUE(xy.GetTipo2x1DtoArtChecked());
    EXPECT_EQ(xy.GetTipoOferta(), 2);
    EXPECT_EQ(xy.TextoDiasSemana(), "1010011");

    TOfertaDto dto;
    // A wrong number is set first, so the 1 found below can't be a value left over from
    // construction.
    dto.SetTipo(9);
    q_->Close();
    // Add appends to the text, so without this the second select would be joined to the first.
    q_->SQL().Clear();
    q_->SQL().Add("SELECT OFERTA_, DTO FROM OFERTA_DTO");
    q_->Open();
    dto.LeerDeDataSet(*q_);
    EXPECT_EQ(dto.GetTipoOferta(), 1);  // no TIPO_ column: the kind's own number
    EXPECT_DOUBLE_EQ(dto.GetDto(), 5);
}

// ------------------------------------------------------------ conflict rule

// A stored offer on March 10 to 20 and a new offer whose scope and dates
// vary.
TEST_F(OfertaTest, ConflictRule) {
    // A1 belongs to brand ACME and subfamily REF in the catalogue. That gives the brand case below
    // its meaning: an offer for ACME does not collide with an offer for A1, because the scope
    // codes are compared directly and not through the article.
    t_.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MARCA_, SUBFAMILIA_) VALUES ('A1', 'Agua', 'ACME', 'REF');");
    TOfertaVol existente;
    existente.SetCodigo(1);
    existente.SetFechaIni(Dia(10));
    existente.SetFechaFin(Dia(20));
    existente.AgregarArticulo("A1");
    existente.AgregarMarca("M1");
    existente.AgregarSubfamilia("S1");
    ASSERT_EQ(existente.Insertar(*s_), 1);
    // This offer covers the dates of every case but names nothing, so the cases expected to be
    // false also show that an empty scope collides with no one.
    TOfertaDto sinAmbito;
    sinAmbito.SetCodigo(2);
    sinAmbito.SetFechaIni(Dia(1));
    sinAmbito.SetFechaFin(Dia(30));
    ASSERT_EQ(sinAmbito.Insertar(*s_), 1);

    struct Caso {
        const char* nombre;
        int ini, fin;
        const char *articulo, *marca, *subfamilia;
        bool conflicto;
    };
    // The expected results fit one rule against the stored range 10 to 20: the new start lies
    // before 20 and the new end is 10 or later. So 5 to 10 collides on the first day, while 20 to
    // 25 does not collide on the last.
    const Caso casos[] = {
        {"same article, inside", 12, 14, "A1", "", "", true},
        {"same article, starting before and ending inside", 5, 12, "A1", "", "", true},
        {"same article, containing it", 5, 25, "A1", "", "", true},
        {"same article, starting on its end", 20, 25, "A1", "", "", false},
        {"same article, ending on its start", 5, 10, "A1", "", "", true},
        {"same article, before it", 1, 9, "A1", "", "", false},
        {"same article, after it", 21, 25, "A1", "", "", false},
        {"same brand", 12, 14, "", "M1", "", true},
        {"same subfamily", 12, 14, "", "", "S1", true},
        {"the article's brand is not the article", 12, 14, "", "ACME", "", false},
        {"another article", 12, 14, "A2", "", "", false},
        {"article code as a brand", 12, 14, "", "A1", "", false},
        {"one of several articles", 12, 14, "A9", "", "", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The stored offer is of the volume kind and this one is X for Y, so the rule works across
        // kinds. It is asked about and not stored, which is why code 3 can be used again in each
        // round.
        TOfertaXY nueva;
        nueva.SetCodigo(3);
        nueva.SetFechaIni(Dia(c.ini));
        nueva.SetFechaFin(Dia(c.fin));
        if (*c.articulo) nueva.AgregarArticulo(c.articulo);
        if (*c.marca) nueva.AgregarMarca(c.marca);
        if (*c.subfamilia) nueva.AgregarSubfamilia(c.subfamilia);
        EXPECT_EQ(nueva.ComprobarConflicto(*q_), c.conflicto);
    }
    // Several entries: one colliding is enough.
    TOfertaXY varias;
    varias.SetCodigo(3);
    varias.SetFechaIni(Dia(12));
    varias.SetFechaFin(Dia(12));
    varias.AgregarArticulo("A7");
    varias.AgregarArticulo("A1");
    EXPECT_TRUE(varias.ComprobarConflicto(*q_));
    // The offer never collides with itself.
    EXPECT_FALSE(existente.ComprobarConflicto(*q_));
    // Nothing in scope: nothing asked.
    TOfertaDto vacia;
    vacia.SetFechaIni(Dia(1));
    vacia.SetFechaFin(Dia(30));
    EXPECT_FALSE(vacia.ComprobarConflicto(*q_));
}

TEST_F(OfertaTest, ConflictRaisesBeforeWritingAnything) {
    TOfertaDto primera;
    primera.SetCodigo(1);
    primera.SetFechaIni(Dia(1));
    primera.SetFechaFin(Dia(10));
    primera.AgregarArticulo("A1");
    ASSERT_EQ(primera.Insertar(*s_), 1);

    TOfertaXY segunda;
    segunda.SetCodigo(2);
    segunda.SetFechaIni(Dia(5));
    segunda.SetFechaFin(Dia(15));
    segunda.AgregarArticulo("A1");
    // The window is there so that the count of 0 in OFERTAHORARIO below proves something: had the
    // insert begun to write before the test, a row could be left behind.
    segunda.AgregarHorario(0, 0.5);
    try {
        segunda.Insertar(*s_);
        FAIL() << "no conflict";
    } catch (const rtl::Exception& e) {
        // The text is compared byte for byte, with its line break and accented letters, so this
        // source and the one that raises the message must use the same encoding.
        EXPECT_STREQ(e.what(), "ESTA OFERTA ENTRA EN CONFLICTO CON ALGUNA OTRA.\nREVISE CONFIGURACIÓN DE ARTÍCULOS, "
                               "MARCAS, SUBFAMILIAS Y VALIDEZ!");
    }
    EXPECT_EQ(t_.Count("OFERTA"), 1);
    EXPECT_EQ(t_.Count("OFERTA_XY"), 0);
    EXPECT_EQ(t_.Count("OFERTAHORARIO"), 0);

    // Starting on the other's end date is no collision.
    segunda.SetFechaIni(Dia(10));
    segunda.SetFechaFin(Dia(15));
    EXPECT_EQ(segunda.Insertar(*s_), 1);
}

// ------------------------------------------------------------------ update

TEST_F(OfertaTest, UnusedOfferIsReplacedAndUsedOfferIsUpdatedInPlace) {
    // Actualizar chooses its path by asking whether a sales line records the offer, so the tables
    // must exist before the first update.
    ConLineasDeVenta(t_);
    TOfertaDto o;
    o.SetCodigo(4);
    o.SetFechaIni(Dia(1));
    o.SetFechaFin(Dia(5));
    o.SetDto(5);
    o.AgregarArticulo("A1");
    o.AgregarHorario(rtl::EncodeTime(9, 0, 0, 0), rtl::EncodeTime(10, 0, 0, 0));
    ASSERT_EQ(o.Insertar(*s_), 1);

    // Not used on any line: stored anew, scope rows as an insert writes them.
    o.SetDto(7);
    o.LimpiarArticulos();
    o.AgregarMarca("M1", "", 1);
    o.SetNuevo(true);
    EXPECT_EQ(o.Actualizar(*s_), 1);
    EXPECT_TRUE(o.GetCargado());
    EXPECT_FALSE(o.GetNuevo());
    EXPECT_EQ(Valor(t_, "SELECT DTO FROM OFERTA_DTO WHERE OFERTA_ = 4"), "7");
    // The brand was given mark 1, yet NULL is stored: this is what an insert writes for a discount
    // offer, and so it shows that the replacing path was taken. The old article row is gone.
    EXPECT_EQ(Ambito(t_, 4), "DTO|1|NULL|M1|NULL|NULL;");
    EXPECT_EQ(t_.Count("OFERTA"), 1);
    EXPECT_EQ(t_.Count("OFERTAHORARIO"), 1);

    // Recorded by a line (in the last table asked): kept in place, its scope
    // rewritten with the marks.
    t_.Exec("INSERT INTO LINEACOMANDA (OFERTA_) VALUES (4);");
    EXPECT_TRUE(o.VecesAplicada(*q_));
    o.SetDto(9);
    o.AgregarArticulo("A2");
    o.AgregarHorario(rtl::EncodeTime(17, 0, 0, 0), rtl::EncodeTime(18, 0, 0, 0));
    EXPECT_EQ(o.Actualizar(*s_), 1);
    EXPECT_EQ(Valor(t_, "SELECT DTO FROM OFERTA_DTO WHERE OFERTA_ = 4"), "9");
    // Here the marks are written, 1 for M1 and the default 0 for A2, unlike on the replacing path.
    // The windows are rewritten as well: two remain, where appending would have left three.
    EXPECT_EQ(Ambito(t_, 4), "DTO|1|NULL|M1|NULL|1;DTO|1|NULL|NULL|A2|0;");
    EXPECT_EQ(t_.Count("OFERTAHORARIO"), 2);

    TOfertaDto otra;
    otra.SetCodigo(5);
    EXPECT_FALSE(otra.VecesAplicada(*q_));
}

TEST_F(OfertaTest, UpdateRunsTheConflictTest) {
    ConLineasDeVenta(t_);
    TOfertaDto a;
    a.SetCodigo(1);
    a.SetFechaIni(Dia(1));
    a.SetFechaFin(Dia(5));
    a.AgregarSubfamilia("S1");
    ASSERT_EQ(a.Insertar(*s_), 1);
    TOfertaVol b;
    b.SetCodigo(2);
    b.SetFechaIni(Dia(10));
    b.SetFechaFin(Dia(15));
    b.AgregarSubfamilia("S1");
    ASSERT_EQ(b.Insertar(*s_), 1);
    // Fixes the two offers, so that the rollback further down discards the sales line and the
    // refused update but not the setup.
    t_.Tr().Commit();

    t_.Exec("INSERT INTO LINEAVENTA (OFERTA_) VALUES (2);");
    // Moves the range to 3 to 15, which now overlaps the first offer's 1 to 5 on the same
    // subfamily. The sales line just inserted sends this through the in-place path, which must run
    // the conflict test too.
    b.SetFechaIni(Dia(3));
    EXPECT_THROW(b.Actualizar(*s_), rtl::Exception);
    t_.Tr().Rollback();
    EXPECT_EQ(Valor(t_, "SELECT EXTRACT(DAY FROM FECHAINI) FROM OFERTA_VOL WHERE OFERTA_ = 2"), "10");
}

TEST_F(OfertaTest, DeleteRemovesTheOfferWithItsRows) {
    TOfertaXY o;
    o.SetCodigo(6);
    o.AgregarArticulo("A1");
    o.AgregarHorario(0, 0.5);
    ASSERT_EQ(o.Insertar(*s_), 1);
    TOfertaXY otra;
    otra.SetCodigo(7);
    otra.SetFechaIni(Dia(1));
    otra.SetFechaFin(Dia(1));
    ASSERT_EQ(otra.Insertar(*s_), 1);

    EXPECT_EQ(o.Eliminar(*s_), 1);
    // After a delete the flags stand as after Actualizar, loaded and not new; Insertar leaves both
    // false.
    EXPECT_TRUE(o.GetCargado());
    EXPECT_FALSE(o.GetNuevo());
    // The one row left in each table belongs to the second offer, including its empty scope row,
    // so the delete is limited to its own code. The window belonged to the deleted offer, hence 0
    // below.
    for (const char* tabla : {"OFERTA", "OFERTA_XY", "OFERTADETALLE"}) EXPECT_EQ(t_.Count(tabla), 1) << tabla;
    EXPECT_EQ(t_.Count("OFERTAHORARIO"), 0);
}

TEST_F(OfertaTest, MarcarEnviadaWritesTheColumnOnly) {
    TOfertaDto o;
    o.SetCodigo(1);
    ASSERT_EQ(o.Insertar(*s_), 1);
    EXPECT_EQ(o.MarcarEnviada(*s_, true), 1);
    EXPECT_EQ(Valor(t_, "SELECT ENVIADA FROM OFERTA"), "S");
    // The column was written with S but the object still says false. Code that goes on using the
    // object has to call SetEnviada itself.
    EXPECT_FALSE(o.GetEnviada());
    EXPECT_EQ(o.MarcarEnviada(*s_, false), 1);
    EXPECT_EQ(Valor(t_, "SELECT ENVIADA FROM OFERTA"), "N");
}

// ---------------------------------------------------------------- next code

TEST_F(OfertaTest, SiguienteCodigoTakesTheFirstGapOverAllKinds) {
    TOfertaDto o;
    EXPECT_EQ(o.SiguienteCodigo(*q_).AsInteger(), 1);
    t_.Exec("INSERT INTO OFERTA_DTO (OFERTA_) VALUES (1);"
            "INSERT INTO OFERTA_XY (OFERTA_) VALUES (2);"
            "INSERT INTO OFERTA_VOL (OFERTA_) VALUES (4);");
    // Codes 1, 2 and 4 are spread over the three tables, so 3 is found only if the kinds are
    // searched together.
    EXPECT_EQ(o.SiguienteCodigo(*q_).AsInteger(), 3);
    t_.Exec("INSERT INTO OFERTA_VOL (OFERTA_) VALUES (3);");
    EXPECT_EQ(o.SiguienteCodigo(*q_).AsInteger(), 5);

    // The terminator is switched to ^ because the block contains semicolons of its own, which
    // would otherwise cut it into pieces. It fills codes 1 to 9998 and leaves 9999 as the last
    // free one.
    t_.Exec("DELETE FROM OFERTA_DTO; DELETE FROM OFERTA_XY; DELETE FROM OFERTA_VOL;\n"
            "SET TERM ^ ;\n"
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 9998) DO BEGIN "
            "INSERT INTO OFERTA_DTO (OFERTA_) VALUES (:I); I = I + 1; END END^\n"
            "SET TERM ; ^\n");
    EXPECT_EQ(o.SiguienteCodigo(*q_).AsInteger(), 9999);
    t_.Exec("INSERT INTO OFERTA_XY (OFERTA_) VALUES (9999);");
    // With 1 to 9999 all taken the answer stays at 9999, so that value alone does not tell a free
    // code from a full range.
    EXPECT_EQ(o.SiguienteCodigo(*q_).AsInteger(), 9999);
}

// ------------------------------------------------------- days, windows, marks

TEST(OfertaLogicaTest, WeekdayText) {
    TOfertaDto o;
    EXPECT_EQ(o.TextoDiasSemana(), "1111111");
    o.LeerDiasSemana("0111110");
    EXPECT_FALSE(o.GetDiaSemana(1));
    EXPECT_TRUE(o.GetDiaSemana(2));
    EXPECT_FALSE(o.GetDiaSemana(7));
    EXPECT_EQ(o.TextoDiasSemana(), "0111110");
    o.LeerDiasSemana("11111110000");  // beyond the seventh: ignored
    EXPECT_EQ(o.TextoDiasSemana(), "1111111");
    // A character other than 1, here the x, switches its day off, and the days that the short text
    // does not reach come out as 1.
    o.LeerDiasSemana("x0");
    EXPECT_EQ(o.TextoDiasSemana(), "0011111");
}

TEST(OfertaLogicaTest, TimeWindows) {
    TOfertaDto o;
    // An offer without windows is valid at any hour; adding the first window is what begins to
    // restrict it.
    EXPECT_TRUE(o.EnHorario(rtl::EncodeDateTime(2024, 3, 1, 3, 0, 0)));
    o.AgregarHorario(rtl::EncodeTime(9, 0, 0, 0), rtl::EncodeTime(13, 0, 0, 0));
    // The start carries a date in 2020 and the question is put for 2024, yet 17:00 is inside: the
    // date part is dropped on both sides.
    o.AgregarHorario(rtl::EncodeDateTime(2020, 1, 1, 17, 0, 0), rtl::EncodeTime(20, 0, 0, 0));
    o.AgregarHorario(rtl::EncodeTime(23, 0, 0, 0), rtl::EncodeTime(1, 0, 0, 0));  // across midnight: never
    struct Caso {
        int h, m, s;
        bool dentro;
    };
    // Both ends are inclusive to the second: 13:00:00 is in and 13:00:01 is out.
    const Caso casos[] = {{9, 0, 0, true},   {13, 0, 0, true},  {13, 0, 1, false}, {16, 59, 59, false},
                          {17, 0, 0, true},  {20, 0, 0, true},  {23, 30, 0, false}, {0, 30, 0, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.h) + ":" + std::to_string(c.m) + ":" + std::to_string(c.s));
        EXPECT_EQ(o.EnHorario(rtl::EncodeDateTime(2024, 3, 5, c.h, c.m, c.s)), c.dentro);
    }
}

TEST(OfertaLogicaTest, ScopeTestsAndMarks) {
    TOfertaXY o;
    o.AgregarArticulo("A1", "", 0);
    o.AgregarArticulo("A1", "", 1);
    // A mark of 2 is expected to count as marked below, so the test is for a value other than 0
    // and not for exactly 1.
    o.AgregarMarca("M1", "", 2);
    o.AgregarSubfamilia("S1");
    EXPECT_TRUE(o.ContieneArticulo("A1"));
    // Codes are compared exactly: neither a different case nor a trailing space matches.
    EXPECT_FALSE(o.ContieneArticulo("a1"));
    EXPECT_FALSE(o.ContieneArticulo("A1 "));
    EXPECT_TRUE(o.ContieneMarca("M1"));
    EXPECT_TRUE(o.ContieneSubfamilia("S1"));
    EXPECT_FALSE(o.ContieneSubfamilia("M1"));
    // Only the first entry of a code counts.
    EXPECT_TRUE(o.ContieneArticuloDto("A1", false));
    EXPECT_FALSE(o.ContieneArticuloDto("A1", true));
    EXPECT_TRUE(o.ContieneMarcaDto("M1", true));
    EXPECT_FALSE(o.ContieneSubfamiliaDto("S1", true));
    // A code outside the scope gives false even when asked for the unmarked state, so false from
    // this method can mean either another mark or no entry at all.
    EXPECT_FALSE(o.ContieneSubfamiliaDto("S9", false));
}

TEST(OfertaLogicaTest, DiscountOnALine) {
    struct Caso {
        // The amount is price by quantity by percentage: 10 x 3 x 12.5% = 3.75, and 3.75 / 3 =
        // 1.25 for each unit.
        double cantidad, dto, importe, porUnidad;
        const char* concepto;
    } casos[] = {{3, 10, 3, 1, "Vino 10.00%"}, {3, 12.5, 3.75, 1.25, "Vino 12.50%"}, {0, 10, 0, 0, "Vino 10.00%"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.concepto);
        TLineaVenta linea;
        linea.SetConcepto("Vino");
        linea.SetPrecio(10);
        linea.SetCantidad(c.cantidad);
        TOfertaDto dto;
        dto.SetDto(c.dto);
        EXPECT_DOUBLE_EQ(dto.AplicarDescuento(linea), c.importe);
        EXPECT_EQ(linea.GetConcepto(), c.concepto);
        EXPECT_EQ(linea.GetDto(), c.dto);
        EXPECT_DOUBLE_EQ(linea.GetImpDto(), c.porUnidad);  // quantity 0: no division by zero
        EXPECT_DOUBLE_EQ(linea.GetImporteDto(), c.importe);
        EXPECT_TRUE(linea.GetEnOferta());
    }
    TLineaVenta linea;
    linea.SetPrecio(4);
    linea.SetCantidad(2);
    TOfertaVol vol;
    vol.SetDto(50);
    // The volume kind uses the same sum: 4 x 2 x 50% = 4.
    EXPECT_DOUBLE_EQ(vol.AplicarDescuento(linea), 4);
}

TEST(OfertaLogicaTest, FreeUnits) {
    struct Caso {
        int x, y;
        double cantidad;
        int gratis;
    };
    // The results fit the whole groups of X in the quantity, each giving X minus Y free units. For
    // 3x2 of 7 there are two groups, so 2 are free; 8.9 is also two groups, and -7 gives -2
    // because the division is cut towards zero, as a return needs. An X of 0 gives 0 instead of
    // dividing.
    const Caso casos[] = {{3, 2, 7, 2}, {3, 2, 2, 0}, {2, 1, 5, 2}, {3, 2, 8.9, 2}, {3, 2, -7, -2}, {0, 0, 3, 0},
                          {0, 2, 5, 0}};
    for (const auto& c : casos) {
        TOfertaXY o;
        o.SetX(c.x);
        o.SetY(c.y);
        EXPECT_EQ(o.UnidadesGratis(c.cantidad), c.gratis) << c.x << "x" << c.y << " of " << c.cantidad;
    }
}

TEST(OfertaLogicaTest, IdentityAndClear) {
    TOfertaDto dto;
    TOfertaXY xy;
    TOfertaVol vol;
    EXPECT_EQ(dto.GetTabla(), "OFERTA_DTO");
    EXPECT_EQ(xy.GetTabla(), "OFERTA_XY");
    EXPECT_EQ(vol.GetTabla(), "OFERTA_VOL");
    EXPECT_EQ(dto.GetCaption(), "Oferta Descuento");
    EXPECT_EQ(xy.GetCaption(), "Oferta X por Y");
    EXPECT_EQ(vol.GetCaption(), "Oferta Volumen");
    EXPECT_EQ(dto.GetTipo(), "OFEDTO");
    EXPECT_EQ(xy.GetTipo(), "OFEXY");
    EXPECT_EQ(vol.GetTipo(), "OFEVOL");
    EXPECT_EQ(dto.GetTipoOferta(), 1);
    EXPECT_EQ(xy.GetTipoOferta(), 2);
    EXPECT_EQ(vol.GetTipoOferta(), 3);
    EXPECT_TRUE(dto.GetCodigoNumerico());
    EXPECT_EQ(dto.GetCamposClave(), "OFERTA_");
    EXPECT_TRUE(dto.GetAcumulaPorArt());
    // The default end is the last whole second of the day, not midnight, which as a time would be
    // 0 and lie before every other hour.
    EXPECT_NEAR(dto.GetHoraFin(), rtl::EncodeTime(23, 59, 59, 0), 1e-12);

    // Each of these values differs from its default, so that the checks after Limpiar can tell a
    // reset from a field that was never touched.
    xy.SetCodigo(8);
    xy.SetX(3);
    xy.SetTipo(9);
    xy.SetTipo2x1DtoArtChecked(true);
    xy.SetDiaSemana(3, false);
    xy.AgregarArticulo("A");
    xy.AgregarHorario(0, 0.1);
    xy.SetEnviada(true);
    xy.SetAcumulaPorArt(false);
    xy.SetCargado(true);
    xy.Limpiar();
    EXPECT_EQ(xy.GetCodigo(), 0);
    EXPECT_EQ(xy.GetX(), 0);
    // Clearing brings back the number of the kind and not 0, so a cleared object can be saved
    // again as the same kind.
    EXPECT_EQ(xy.GetTipoOferta(), 2);
    EXPECT_FALSE(xy.GetTipo2x1DtoArtChecked());
    EXPECT_EQ(xy.TextoDiasSemana(), "1111111");
    EXPECT_TRUE(xy.GetArticulos().empty());
    EXPECT_TRUE(xy.GetHorarios().empty());
    EXPECT_FALSE(xy.GetEnviada());
    EXPECT_TRUE(xy.GetAcumulaPorArt());
    EXPECT_TRUE(xy.GetNuevo());
    EXPECT_FALSE(xy.GetCargado());
    EXPECT_EQ(xy.GetClave().AsInteger(), 0);
    // The key and the code are one value: writing the key through the generic interface changes
    // what GetCodigo returns.
    xy.SetClave(rtl::Variant(12));
    EXPECT_EQ(xy.GetCodigo(), 12);
}

}  // namespace
