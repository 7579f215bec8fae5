/*
 * Exercises the invoicing series against the SERIE table: defaults, insert, load, update, delete,
 * copy and the counters that number documents. Values are reached by column name, without regard
 * to case, as text, counter or flag. A load reads the columns in groups and records those it could
 * not get; the update then leaves these out, so that defaults in memory never replace stored
 * numbering. The fixture captures reported errors and reads whole rows as text, so tests can
 * compare a row before and after an operation.
 */
#include <gtest/gtest.h>

#include <map>

#include "business/masterdata/Serie.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Keeps title and text of each error under the same index; tests count the entries to prove that
// an operation reported something or stayed silent.
class SerieReporter : public rtl::StderrReporter {
public:
    void Error(const std::string& title, const std::string& text, const std::string&) override {
        titles.push_back(title);
        texts.push_back(text);
    }
    std::vector<std::string> titles, texts;
};

using Fila = std::map<std::string, std::string>;  // column -> text ("<null>" for NULL)

// Columns that hold 1 in a new series. SIGMOVIMIENTOCAJA belongs here but needs care: the general
// update and the copy leave it out, so the tests on those treat it apart.
const char* const kContadores[] = {
    "SIGUIENTETICKET", "SIGUIENTEFACTURA", "SIGFACTURACOMPRA", "SIGALBARANVENTA", "SIGALBARANCOMPRA",
    "SIGPEDIDOVENTA", "SIGPEDIDOCOMPRA", "SIGPRESUPUESTOVENTA", "SIGPRESUPUESTOCOMPRA", "SIGPARTEENTRADA",
    "SIGPARTESALIDA", "SIGPARTETRANSFERENCIA", "SIGPARTEINVENTARIO", "SIGPARTEFABRICACION", "INIFACTURAVENTA",
    "INIFACTURACOMPRA", "INIALBARANVENTA", "INIALBARANCOMPRA", "SIGMOVIMIENTOCAJA", "SIGNUMCOMANDA",
    "SIGORDENREPARACION", "INIPEDIDOCLI", "INIPEDIDOCOM", "INIOFERTACOM", "INIOFERTACLI", "SIGRESERVAHOTEL",
    "INIRESERVAHOTEL",
};

// Gives each test its own database and reporter, plus helpers that reach SERIE without going
// through TSerie, so what the class wrote is checked independently.
class SerieTest : public ::testing::Test {
protected:
    void SetUp() override { old_ = rtl::SetReporter(&reporter_); }
    // The fixture's reporter is about to be destroyed and must not stay installed. Null is passed
    // when the saved pointer is the reporter now in force, since putting that one back would leave
    // it there.
    void TearDown() override { rtl::SetReporter(old_ == &rtl::CurrentReporter() ? nullptr : old_); }

    // Returns one stored row as text by column name. By default it takes all columns, so comparing
    // two results compares the whole row.
    Fila Leer(int codigo, const std::string& columnas = "*") {
        db::Query q(t_.Db(), t_.Tr());
        q.SQL().Add("SELECT " + columnas + " FROM SERIE WHERE SERIE_ = :S");
        q.ParamByName("S").SetInteger(codigo);
        q.Open();
        Fila f;
        // No such series gives an empty map, which differs from a row full of NULLs, where each
        // column has its "<null>" entry.
        if (q.IsEmpty()) return f;
        for (int i = 0; i < q.FieldCount(); ++i)
            f[q.Fields(i).FieldName()] = q.Fields(i).IsNull() ? "<null>" : q.Fields(i).AsString();
        return f;
    }

    // Every column of SERIE in table order with its type name.
    std::vector<std::pair<std::string, std::string>> Columnas() {
        db::Query q(t_.Db(), t_.Tr());
        // The system tables pad names with blanks; without TRIM they would not match the column
        // names used as map keys.
        q.SQL().Add("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH FROM RDB$RELATION_FIELDS RF");
        q.SQL().Add("JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE");
        // Table order fixes the position from which InsertarFila derives its values.
        q.SQL().Add("WHERE RF.RDB$RELATION_NAME = 'SERIE' ORDER BY RF.RDB$FIELD_POSITION");
        q.Open();
        std::vector<std::pair<std::string, std::string>> r;
        for (q.First(); !q.Eof(); q.Next()) {
            int tipo = q.Fields(1).AsInteger();
            // Sorts columns into three kinds: type 8 is an integer, type 14 with length 1 an S/N
            // flag, and the rest text.
            r.emplace_back(q.Fields(0).AsString(), tipo == 8 ? "int" : tipo == 14 && q.Fields(2).AsInteger() == 1 ? "sn" : "text");
        }
        return r;
    }

    // A stored row whose every column holds a value of its own; `extra`
    // overrides columns with SQL literals.
    void InsertarFila(int codigo, const std::map<std::string, std::string>& extra = {}) {
        auto cols = Columnas();
        std::string nombres, valores;
        int n = 0;
        for (const auto& [col, tipo] : cols) {
            // Counted for every column, SERIE_ and overridden ones included, so the value depends
            // on the position alone. The fourth column, for example, gets 104 if it is an integer
            // and 'v4' if it is text. Flags are the exception: they all get 'S'.
            ++n;
            std::string v;
            if (col == "SERIE_") v = std::to_string(codigo);
            else if (tipo == "int") v = std::to_string(100 + n);
            else if (tipo == "sn") v = "'S'";
            else v = "'v" + std::to_string(n) + "'";
            // The override goes into the SQL as it stands, so texts need their own quotes and NULL
            // has none. A name that matches no column has no effect.
            auto it = extra.find(col);
            if (it != extra.end()) v = it->second;
            nombres += (nombres.empty() ? "" : ", ") + col;
            valores += (valores.empty() ? "" : ", ") + v;
        }
        t_.Exec("INSERT INTO SERIE (" + nombres + ") VALUES (" + valores + ");");
    }

    // Lists the columns of SERIE except the given ones, to build rows in which chosen columns are
    // missing. Names must be in upper case, as the comparison is exact.
    std::string TodasMenos(const std::vector<std::string>& fuera) {
        std::string r;
        for (const auto& [col, tipo] : Columnas()) {
            bool omitir = false;
            for (const auto& f : fuera) omitir = omitir || f == col;
            if (!omitir) r += (r.empty() ? "" : ", ") + col;
        }
        return r;
    }

    TestDatabase t_;
    SerieReporter reporter_;
    rtl::Reporter* old_ = nullptr;
};

// The state that both the constructor and Limpiar must leave: counters at 1, not 0, and Spain as
// the country, while province and municipality have no code.
void ExpectNueva(const TSerie& s) {
    EXPECT_EQ(s.GetCodigo(), 0);
    for (const char* c : kContadores) EXPECT_EQ(s.GetContador(c), 1) << c;
    EXPECT_EQ(s.GetCriterioCaja(), 'N');
    EXPECT_EQ(s.GetPais().GetCodigo(), 724);
    EXPECT_EQ(s.GetPais().GetNombre(), "España");
    EXPECT_EQ(s.GetProvincia().GetCodigo(), 0);
    EXPECT_EQ(s.GetMunicipio().GetCodigo(), 0);
    EXPECT_EQ(s.GetDescripcion(), "");
    EXPECT_FALSE(s.GetTasas());
    EXPECT_FALSE(s.GetRetSobreTotal());
}

TEST_F(SerieTest, NewSeriesAndItsInsert) {
    TSerie nueva;
    ExpectNueva(nueva);
    EXPECT_EQ(nueva.GetCaption(), "Serie");
    EXPECT_EQ(nueva.GetTabla(), "SERIE");
    EXPECT_TRUE(nueva.GetCodigoNumerico());

    TSerie limpia;
    // Each of these calls moves something away from its default, so that Limpiar has to bring it
    // back.
    limpia.SetCodigo(5);
    limpia.SetTexto("DESCRIPCION", "x");
    limpia.SetContador("SIGALBARANVENTA", 40);
    limpia.SetLogico("TASAS", true);
    limpia.GetProvincia().SetCodigo(8);
    limpia.GetPais().SetCodigo(250);
    limpia.GetMunicipio().SetCodigo(3);
    limpia.SetCriterioCaja('S');
    limpia.SetNuevo(false);
    limpia.SetCargado(true);
    limpia.Limpiar();
    ExpectNueva(limpia);
    EXPECT_TRUE(limpia.GetNuevo());
    EXPECT_FALSE(limpia.GetCargado());

    limpia.SetCodigo(7);
    db::Statement st(t_.Db(), t_.Tr());
    EXPECT_EQ(limpia.Insertar(st), 1);
    // Inserting does not make the object count as loaded; it also stops being new or modified.
    EXPECT_FALSE(limpia.GetNuevo() || limpia.GetModificado() || limpia.GetCargado());
    Fila f = Leer(7);
    // Code 0 means none chosen and is stored as NULL, for the province and the municipality alike,
    // and the municipality's name goes with its code.
    EXPECT_EQ(f["PROVINCIA_"], "<null>");
    EXPECT_EQ(f["MUNICIPIO_"], "<null>");
    EXPECT_EQ(f["MUNICIPIO"], "<null>");
    EXPECT_EQ(f["PAIS_"], "724");
    EXPECT_EQ(f["CRITERIOCAJA"], "N");
    EXPECT_EQ(f["TASAS"], "N");
    EXPECT_EQ(f["SIGMOVIMIENTOCAJA"], "1");  // the column default
    for (const char* c : kContadores) EXPECT_EQ(f[c], "1") << c;
}

TEST_F(SerieTest, InsertLoadUpdateDeleteRoundTrip) {
    TSerie s;
    s.Limpiar();
    s.SetCodigo(3);
    s.SetTexto("PREFIJO", "A-");
    s.SetTexto("DESCRIPCION", "Tienda online");
    // This text is a column of its own, apart from the name held by the province object, which is
    // left empty here.
    s.SetTexto("PROVINCIA", "Barcelona");
    s.SetTexto("CTACON_COMPRAS", "600");
    // Mixed case is accepted: the value set here is read back below as FMTFACTURAVENTA.
    s.SetTexto("FmtFacturaVenta", "fra.rpt");
    s.SetTexto("PrinterFmtCartaBienvenida", "PDF");
    s.SetTexto("TEXTORGPD", "Sus datos ...");
    s.SetContador("SIGALBARANVENTA", 12);
    s.SetContador("INIOFERTACLI", 7);
    s.SetLogico("RetSobreTotal", true);
    s.SetLogico("POCKETDESK", true);
    s.GetProvincia().SetCodigo(8);
    s.GetPais().SetCodigo(250);
    s.GetMunicipio().SetCodigo(19);
    s.GetMunicipio().SetNombre("Badalona");
    s.SetCriterioCaja('S');
    db::Statement st(t_.Db(), t_.Tr());
    ASSERT_EQ(s.Insertar(st), 1);

    TSerie l;
    // The code is all that a load needs; everything checked afterwards comes from the row.
    l.SetCodigo(3);
    db::Query q(t_.Db(), t_.Tr());
    ASSERT_EQ(l.Cargar(q), 1);
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(l.GetNuevo() || l.GetModificado());
    EXPECT_TRUE(l.GetCargado());
    EXPECT_EQ(l.GetPrefijo(), "A-");
    EXPECT_EQ(l.TextoDescripcion(), "Tienda online");
    EXPECT_EQ(l.TextoSecundario(), "");
    EXPECT_EQ(l.GetProvinciaTexto(), "Barcelona");
    EXPECT_EQ(l.GetTexto("CTACON_COMPRAS"), "600");
    EXPECT_EQ(l.GetTexto("FMTFACTURAVENTA"), "fra.rpt");
    EXPECT_EQ(l.GetTexto("PrinterFmtCartaBienvenida"), "PDF");
    EXPECT_EQ(l.GetTexto("TEXTORGPD"), "Sus datos ...");
    EXPECT_EQ(l.GetContador("SIGALBARANVENTA"), 12);
    EXPECT_EQ(l.GetContador("INIOFERTACLI"), 7);
    EXPECT_TRUE(l.GetRetSobreTotal());
    EXPECT_TRUE(l.GetLogico("POCKETDESK"));
    EXPECT_EQ(l.GetProvincia().GetCodigo(), 8);
    // PAIS_ serves two objects: the series' country and the country inside its province.
    EXPECT_EQ(l.GetProvincia().GetPais().GetCodigo(), 250);
    EXPECT_EQ(l.GetPais().GetCodigo(), 250);
    EXPECT_EQ(l.GetPais().GetNombre(), "Francia");  // the country is loaded by its code
    EXPECT_EQ(l.GetMunicipio().GetCodigo(), 19);
    EXPECT_EQ(l.GetMunicipio().GetNombre(), "Badalona");
    EXPECT_EQ(l.GetCriterioCaja(), 'S');
    // A complete row leaves no column unread, so the update that follows writes the texts and
    // counters it holds.
    EXPECT_TRUE(l.GetColumnasNoLeidas().empty());

    l.SetTexto("DESCRIPCION", "Otra");
    // Just the code is set to 0, yet the update must store NULL for the municipality's name as
    // well as for both codes.
    l.GetMunicipio().SetCodigo(0);
    l.GetPais().SetCodigo(0);
    EXPECT_EQ(l.Actualizar(st), 1);
    // An update keeps a loaded object loaded, unlike the insert above.
    EXPECT_TRUE(l.GetCargado());
    Fila f = Leer(3);
    EXPECT_EQ(f["DESCRIPCION"], "Otra");
    EXPECT_EQ(f["MUNICIPIO_"], "<null>");
    EXPECT_EQ(f["MUNICIPIO"], "<null>");
    EXPECT_EQ(f["PAIS_"], "<null>");

    TSerie ninguna;
    ninguna.SetCodigo(99);
    // Updating a series that has no row is no error; the count of 0 is the only sign.
    EXPECT_EQ(ninguna.Actualizar(st), 0);

    EXPECT_EQ(l.Eliminar(st), 1);
    EXPECT_EQ(t_.Count("SERIE"), 0);
    // The whole cycle, including the update that found no row, reports nothing.
    EXPECT_TRUE(reporter_.texts.empty());
}

TEST_F(SerieTest, LoadedAndUpdatedRowIsUnchanged) {
    // The province text and the province code disagree with any province
    // object name: the writes must keep the stored text.
    InsertarFila(4, {{"PROVINCIA", "'Girona'"}, {"PROVINCIA_", "17"}, {"PAIS_", "724"}, {"MUNICIPIO_", "5"},
                     {"CRITERIOCAJA", "'S'"}, {"INIOFERTACLI", "7"}, {"INIOFERTACOM", "9"},
                     {"SIGMOVIMIENTOCAJA", "40"}});
    Fila antes = Leer(4);
    TSerie s;
    s.SetCodigo(4);
    db::Query q(t_.Db(), t_.Tr());
    ASSERT_EQ(s.Cargar(q), 1);
    // The two offer counters have different values, 7 and 9, so a swap between them would show
    // here.
    EXPECT_EQ(s.GetContador("INIOFERTACLI"), 7);
    EXPECT_EQ(s.GetContador("INIOFERTACOM"), 9);
    EXPECT_EQ(s.GetContador("SIGMOVIMIENTOCAJA"), 40);
    db::Statement st(t_.Db(), t_.Tr());
    ASSERT_EQ(s.Actualizar(st), 1);
    Fila despues = Leer(4);
    // Compares all columns at once: a load followed by an update with no change in between must be
    // neutral.
    EXPECT_EQ(despues, antes);
    EXPECT_EQ(despues["PROVINCIA"], "Girona");
}

TEST_F(SerieTest, StoredNullsAndFlags) {
    // The expected values come after the overrides. Where a case does not override a flag,
    // InsertarFila has stored 'S', hence the true and 'S' results. A NULL country loads as the
    // default, 724, and a NULL CRITERIOCAJA as the zero character.
    struct Case {
        const char* name;
        std::map<std::string, std::string> valores;
        int32_t pais;
        std::string nombrePais;
        bool tasas;
        char criterio;
    } cases[] = {
        {"no country", {{"PAIS_", "NULL"}}, 724, "España", true, 'S'},
        {"lower-case s is no", {{"TASAS", "'s'"}, {"PAIS_", "620"}}, 620, "Portugal", false, 'S'},
        {"cash accounting N", {{"CRITERIOCAJA", "'N'"}, {"PAIS_", "250"}}, 250, "Francia", true, 'N'},
        {"no cash accounting value", {{"CRITERIOCAJA", "NULL"}, {"PAIS_", "724"}}, 724, "España", true, '\0'},
    };
    int codigo = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a row of its own, from 11 to 14.
        ++codigo;
        InsertarFila(codigo, c.valores);
        Fila antes = Leer(codigo, "TASAS, CRITERIOCAJA, PAIS_");
        TSerie s;
        s.SetCodigo(codigo);
        db::Query q(t_.Db(), t_.Tr());
        ASSERT_EQ(s.Cargar(q), 1);
        EXPECT_EQ(s.GetPais().GetCodigo(), c.pais);
        EXPECT_EQ(s.GetPais().GetNombre(), c.nombrePais);
        EXPECT_EQ(s.GetTasas(), c.tasas);
        EXPECT_EQ(s.GetCriterioCaja(), c.criterio);
        db::Statement st(t_.Db(), t_.Tr());
        ASSERT_EQ(s.Actualizar(st), 1);
        Fila despues = Leer(codigo, "TASAS, CRITERIOCAJA");
        // The zero character must go back as NULL, so "no value" survives the round trip and does
        // not turn into 'N'.
        EXPECT_EQ(despues["CRITERIOCAJA"], antes["CRITERIOCAJA"]);
        // Flags are rewritten from the boolean: a stored 's' was read as false, so the update
        // turns it into 'N'.
        EXPECT_EQ(despues["TASAS"], c.tasas ? "S" : "N");
    }
}

TEST_F(SerieTest, CargarOfAMissingCodeChangesNothing) {
    TSerie s;
    s.SetCodigo(50);
    s.SetTexto("DESCRIPCION", "en memoria");
    s.SetContador("SIGPEDIDOVENTA", 33);
    db::Query q(t_.Db(), t_.Tr());
    // Finding nothing returns 0 before any field is touched. A country behaves differently: it
    // falls back to its default.
    EXPECT_EQ(s.Cargar(q), 0);
    EXPECT_EQ(s.GetDescripcion(), "en memoria");
    EXPECT_EQ(s.GetContador("SIGPEDIDOVENTA"), 33);
    EXPECT_TRUE(s.GetNuevo());
    // A missing row is a normal result, so it is not reported.
    EXPECT_TRUE(reporter_.texts.empty());
}

// A row without some columns (a joined row, an older database) loads what
// it has; the columns it could not give are left alone by the update.
TEST_F(SerieTest, PartialRowsNeverOverwriteTheStoredNumbering) {
    // The stored counters are far from 1, so a default written by mistake would change the row.
    InsertarFila(6, {{"PROVINCIA_", "8"}, {"PAIS_", "724"}, {"SIGMOVIMIENTOCAJA", "40"}});
    const Fila guardada = Leer(6);
    // Group two hangs on CTACON_COMPRAS: without it the group is skipped, even columns that are
    // present. A value that fails to convert ends its group at that point: SIGFACTURACOMPRA and
    // SIGALBARANCOMPRA are already read, SIGPEDIDOVENTA and what follows are not, and the formats
    // of group three still load. Group three hangs on FMTALBARANVENTA in the same way, while
    // absent hotel formats cost only themselves.
    struct Case {
        const char* name;
        std::string select;
        std::vector<std::string> noLeidas;   // sample of columns left unread
        std::vector<std::string> leidas;     // sample of columns read
    } cases[] = {
        {"without CTACON_COMPRAS: group two skipped",
         "SELECT " + TodasMenos({"CTACON_COMPRAS"}) + " FROM SERIE WHERE SERIE_ = 6",
         {"SIGALBARANVENTA", "INIOFERTACLI", "SIGRESERVAHOTEL", "RETENCIONES", "PROVINCIA_", "PAIS_", "IDDISPOSITIVO"},
         {"SIGUIENTEFACTURA", "FMTALBARANVENTA", "PRINTERFMTCARTABIENVENIDA", "ROPO"}},
        {"a counter that does not convert ends group two there",
         "SELECT " + TodasMenos({"SIGPEDIDOVENTA"}) + ", 'abc' AS SIGPEDIDOVENTA FROM SERIE WHERE SERIE_ = 6",
         {"SIGPEDIDOVENTA", "SIGPEDIDOCOMPRA", "INIRESERVAHOTEL"},
         {"SIGFACTURACOMPRA", "SIGALBARANCOMPRA", "FMTRECIBO"}},
        {"without the hotel formats",
         "SELECT " + TodasMenos({"FMTRESERVAHOTEL", "PRINTERFMTRESERVAHOTEL", "FMTCARTABIENVENIDA", "PRINTERFMTCARTABIENVENIDA"}) +
             " FROM SERIE WHERE SERIE_ = 6",
         {"FMTRESERVAHOTEL", "PRINTERFMTCARTABIENVENIDA"},
         {"SIGALBARANVENTA", "FMTPAGARE", "PRINTERFMTPAGARE", "TEXTORGPD"}},
        {"without the first format: group three skipped",
         "SELECT " + TodasMenos({"FMTALBARANVENTA"}) + " FROM SERIE WHERE SERIE_ = 6",
         {"FMTALBARANCOMPRA", "PRINTERFMTPAGARE"},
         {"SIGALBARANVENTA", "ROPO"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db::Query q(t_.Db(), t_.Tr());
        q.SQL().Add(c.select);
        q.Open();
        TSerie s;
        // Reads the prepared row directly, because Cargar runs a query of its own and would not
        // see the reduced column list.
        s.LeerDeDataSet(q);
        // A partial row still counts as loaded; the set of unread columns is what tells it from a
        // full one.
        EXPECT_TRUE(s.GetCargado());
        for (const auto& col : c.noLeidas) {
            EXPECT_TRUE(s.GetColumnasNoLeidas().count(col)) << col;
            // Unread counters still hold their starting value of 1, which is exactly what the
            // update must not write.
            if (col.rfind("SIG", 0) == 0 || col.rfind("INI", 0) == 0) {
                EXPECT_EQ(s.GetContador(col), 1) << col;
            }
        }
        for (const auto& col : c.leidas) {
            EXPECT_FALSE(s.GetColumnasNoLeidas().count(col)) << col;
            if (col.rfind("SIG", 0) == 0) {
                EXPECT_EQ(s.GetContador(col), std::stoi(guardada.at(col))) << col;
            } else {
                EXPECT_EQ(s.GetTexto(col), guardada.at(col)) << col;
            }
        }
        db::Statement st(t_.Db(), t_.Tr());
        ASSERT_EQ(s.Actualizar(st), 1);
        // Read columns are written back with the same values and unread ones are left out, so the
        // row stays identical. That also lets the next case start from it.
        EXPECT_EQ(Leer(6), guardada);
    }
}

TEST_F(SerieTest, ReadingStopsAtTheFirstBadValueOfItsGroup) {
    InsertarFila(8);
    db::Query q(t_.Db(), t_.Tr());
    q.SQL().Add("SELECT " + TodasMenos({"SIGPEDIDOVENTA"}) + ", 'abc' AS SIGPEDIDOVENTA FROM SERIE WHERE SERIE_ = 8");
    q.Open();
    TSerie s;
    // InsertarFila stores integers above 100, so 55 and 66 cannot be confused with values from the
    // row.
    s.SetContador("SIGALBARANCOMPRA", 55);
    s.SetContador("SIGPEDIDOCOMPRA", 66);
    s.LeerDeDataSet(q);
    EXPECT_NE(s.GetContador("SIGALBARANCOMPRA"), 55);  // read before the bad value
    EXPECT_EQ(s.GetContador("SIGPEDIDOCOMPRA"), 66);   // after it: unchanged
    // Setting a value makes it one that the update writes.
    s.SetContador("SIGPEDIDOCOMPRA", 70);
    // SetContador takes the column off the unread list, which is what lets the update include it.
    EXPECT_FALSE(s.GetColumnasNoLeidas().count("SIGPEDIDOCOMPRA"));
    db::Statement st(t_.Db(), t_.Tr());
    ASSERT_EQ(s.Actualizar(st), 1);
    // The new value is stored although the rest of its group was never read.
    EXPECT_EQ(Leer(8, "SIGPEDIDOCOMPRA")["SIGPEDIDOCOMPRA"], "70");
}

TEST_F(SerieTest, GroupOneAndCriterioCajaAreRequired) {
    InsertarFila(9);
    // Two columns of group one and CRITERIOCAJA. Here a missing column raises an error, where
    // groups two and three would merely be noted as unread.
    for (const char* falta : {"SIGUIENTEFACTURA", "DESCRIPCION", "CRITERIOCAJA"}) {
        SCOPED_TRACE(falta);
        db::Query q(t_.Db(), t_.Tr());
        q.SQL().Add("SELECT " + TodasMenos({falta}) + " FROM SERIE WHERE SERIE_ = 9");
        q.Open();
        TSerie s;
        EXPECT_THROW(s.LeerDeDataSet(q), std::exception);
        // The object is not marked as loaded when reading breaks off.
        EXPECT_FALSE(s.GetCargado());
    }
}

TEST_F(SerieTest, ResetCountersThenUpdateWritesOnes) {
    InsertarFila(12, {{"SIGMOVIMIENTOCAJA", "40"}});
    TSerie s;
    s.SetCodigo(12);
    db::Query q(t_.Db(), t_.Tr());
    ASSERT_EQ(s.Cargar(q), 1);
    // The reset is in memory only; the stored counters change with the update below.
    s.ReiniciarContadores();
    for (const char* c : kContadores) EXPECT_EQ(s.GetContador(c), 1) << c;
    db::Statement st(t_.Db(), t_.Tr());
    ASSERT_EQ(s.Actualizar(st), 1);
    Fila f = Leer(12);
    // The cash counter was reset to 1 in memory too, but the row keeps 40 because Actualizar does
    // not write that column. It has its own operation, ActualizarSigMovimientoCaja.
    for (const char* c : kContadores)
        EXPECT_EQ(f[c], std::string(c) == "SIGMOVIMIENTOCAJA" ? "40" : "1") << c;
}

TEST_F(SerieTest, CounterOperationsAdvanceTheirOwnCounter) {
    struct Case {
        // A pointer to the member function, so the same checks run on all the counter operations.
        int (TSerie::*op)(db::Statement&, int32_t);
        const char* columna;
    } cases[] = {
        {&TSerie::ActualizarSigFactura, "SIGUIENTEFACTURA"},
        {&TSerie::ActualizarSigFacturaCompra, "SIGFACTURACOMPRA"},
        {&TSerie::ActualizarSigAlbaranVenta, "SIGALBARANVENTA"},
        {&TSerie::ActualizarSigAlbaranCompra, "SIGALBARANCOMPRA"},
        {&TSerie::ActualizarSigPedidoVenta, "SIGPEDIDOVENTA"},
        {&TSerie::ActualizarSigPedidoCompra, "SIGPEDIDOCOMPRA"},
        {&TSerie::ActualizarSigPresupuestoVenta, "SIGPRESUPUESTOVENTA"},
        {&TSerie::ActualizarSigPresupuestoCompra, "SIGPRESUPUESTOCOMPRA"},
        {&TSerie::ActualizarSigMovimientoCaja, "SIGMOVIMIENTOCAJA"},
    };
    InsertarFila(20);
    InsertarFila(21);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columna);
        // Taken anew for each case, since the earlier ones have already moved their counters in
        // series 20.
        const Fila antes = Leer(20), otra = Leer(21);
        TSerie s;
        // The code is enough: the operation needs no prior load and must not write the defaults
        // this object holds.
        s.SetCodigo(20);
        db::Statement st(t_.Db(), t_.Tr());
        EXPECT_EQ((s.*c.op)(st, 25), 1);
        EXPECT_EQ(s.GetContador(c.columna), 25);
        Fila despues = Leer(20);
        EXPECT_EQ(despues[c.columna], "25");
        // Puts the old value back in the one column that should have changed, so comparing the
        // full rows proves that the others did not.
        despues[c.columna] = antes.at(c.columna);
        EXPECT_EQ(despues, antes);  // no other column moved
        EXPECT_EQ(Leer(21), otra);  // nor another series
        for (const char* k : kContadores)
            if (std::string(k) != c.columna) {
                EXPECT_EQ(s.GetContador(k), 1) << k;
            }

        TSerie sinFila;
        sinFila.SetCodigo(99);
        sinFila.SetContador(c.columna, 3);
        // No row was updated, so the counter in memory stays at 3. It takes the new value only
        // when the table has it too.
        EXPECT_EQ((sinFila.*c.op)(st, 25), 0);
        EXPECT_EQ(sinFila.GetContador(c.columna), 3);
    }
}

TEST_F(SerieTest, AsignarCopiesAllButCashCounterAndUnitsFormat) {
    InsertarFila(30, {{"SIGMOVIMIENTOCAJA", "40"}, {"PROVINCIA_", "28"}, {"PAIS_", "250"}, {"MUNICIPIO_", "4"},
                      {"CRITERIOCAJA", "'S'"}});
    TSerie origen;
    origen.SetCodigo(30);
    db::Query q(t_.Db(), t_.Tr());
    ASSERT_EQ(origen.Cargar(q), 1);
    // These set more than the code, so the checks below can tell a copy of the whole province from
    // a copy of its code.
    origen.GetProvincia().SetNombre("Madrid");
    origen.GetProvincia().SetCodigoAutonomia(13);

    TSerie destino;
    // Values of the target's own in the three columns that the copy leaves out; they must still be
    // there afterwards.
    destino.SetContador("SIGMOVIMIENTOCAJA", 5);
    destino.SetTexto("FmtUdsClienteArticulo", "propio");
    destino.SetTexto("PrinterFmtUdsClienteArticulo", "propia");
    destino.SetNuevo(true);
    destino.Asignar(origen);
    // The source stopped being new when it was loaded, so true here is the target's own flag.
    EXPECT_TRUE(destino.GetNuevo());  // flags are not copied
    EXPECT_EQ(destino.GetCodigo(), 30);
    EXPECT_EQ(destino.GetContador("SIGMOVIMIENTOCAJA"), 5);
    EXPECT_EQ(destino.GetTexto("FmtUdsClienteArticulo"), "propio");
    EXPECT_EQ(destino.GetTexto("PrinterFmtUdsClienteArticulo"), "propia");
    for (const char* c : kContadores)
        if (std::string(c) != "SIGMOVIMIENTOCAJA") {
            // Compared with the source and not with fixed numbers, because the stored counters
            // depend on column positions.
            EXPECT_EQ(destino.GetContador(c), origen.GetContador(c)) << c;
        }
    for (const char* c : {"PREFIJO", "DESCRIPCION", "PROVINCIA", "REG_MERCANTIL", "FMTALBARANVENTA",
                          "PRINTERFMTORDENREPARACION", "EAN13", "FMTRECIBO", "PRINTERFMTPAGARE", "FMTRESERVAHOTEL",
                          "IDDISPOSITIVO", "TEXTORGPD", "ROPO"})
        EXPECT_EQ(destino.GetTexto(c), origen.GetTexto(c)) << c;
    for (const char* c : {"RECTIFICATIVA", "RETENCIONES", "TASAS", "IMPESPECIALES", "POCKETDESK", "RETSOBRETOTAL"})
        EXPECT_EQ(destino.GetLogico(c), origen.GetLogico(c)) << c;
    EXPECT_EQ(destino.GetCriterioCaja(), 'S');
    EXPECT_EQ(destino.GetProvincia().GetCodigo(), 28);
    EXPECT_EQ(destino.GetProvincia().GetNombre(), "Madrid");
    EXPECT_EQ(destino.GetProvincia().GetCodigoAutonomia(), 13);
    EXPECT_EQ(destino.GetPais().GetCodigo(), 250);
    EXPECT_EQ(destino.GetPais().GetISO3166_2(), "FR");
    EXPECT_EQ(destino.GetMunicipio().GetCodigo(), 4);
}

TEST_F(SerieTest, FailedWritesAreReportedAndReachTheCaller) {
    InsertarFila(40);
    {
        TSerie s;
        s.SetCodigo(40);
        // Lives in this inner block, so it is gone before the transaction is rolled back.
        db::Statement st(t_.Db(), t_.Tr());
        EXPECT_THROW(s.Insertar(st), std::exception);  // the key exists
        ASSERT_EQ(reporter_.texts.size(), 1u);
        // Only the beginning is compared, since the database's own message follows the blank line.
        EXPECT_EQ(reporter_.texts[0].rfind("Save - Series de facturación: \n\n", 0), 0u);
        EXPECT_FALSE(st.Active());
    }
    // Ends the transaction of the failed insert before the table is altered.
    t_.Tr().Rollback();
    // The update names ROPO, so removing the column makes it fail. The series was never loaded, so
    // nothing is marked unread and left out.
    t_.Exec("ALTER TABLE SERIE DROP ROPO;");
    db::Statement st(t_.Db(), t_.Tr());
    TSerie u;
    u.SetCodigo(40);
    EXPECT_THROW(u.Actualizar(st), std::exception);
    ASSERT_EQ(reporter_.texts.size(), 2u);
    EXPECT_EQ(reporter_.texts[1].rfind("Update - Series de facturación: \n\n", 0), 0u);
    // The reported text must carry the database's message, which names the missing column.
    EXPECT_NE(reporter_.texts[1].find("ROPO"), std::string::npos);
}

TEST_F(SerieTest, NamedValuesRejectUnknownColumns) {
    TSerie s;
    EXPECT_THROW(s.GetTexto("NO_EXISTE"), rtl::Exception);
    // DESCRIPCION exists but is a text, and each accessor accepts only columns of its own kind.
    // The flag setter below refuses a counter for the same reason.
    EXPECT_THROW(s.GetContador("DESCRIPCION"), rtl::Exception);
    EXPECT_THROW(s.SetLogico("SIGALBARANVENTA", true), rtl::Exception);
    EXPECT_EQ(s.GetClave().AsInt64(), 0);
    // The key arrives as text and is converted to the numeric code 12.
    s.SetClave(rtl::Variant("12"));
    EXPECT_EQ(s.GetCodigo(), 12);
}

}  // namespace
