/*
 * Checks what documents of different kinds share: saving, loyalty points, the signature and the
 * TicketBAI identifier. Small test kinds answer the stored operations themselves, so what is
 * observed is the shared code: the order of its calls, the state it leaves in the document and the
 * rows it writes. Points go from a sale and a card type, through a rule lookup when the card works
 * line by line, into a counter on the document. Tests that need stored rows prepare their tables
 * first and then work on the test database's own connection and transaction.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "business/promotions/DetalleTjtaFidelizacion.h"
#include "business/sales/Documento.h"
#include "business/purchases/DocumentoCompra.h"
#include "business/sales/DocumentoVenta.h"
#include "business/promotions/TarjetaFidelizacion.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "tests/business/sales/VentasPrueba.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// A document kind that records the operations called on it and gives the
// loyalty and TicketBAI answers a test asks for.
class TDocumentoPrueba : public TDocumento {
public:
    int Eliminar(db::Statement&) override { return Anotar("Eliminar"); }
    int Actualizar(db::Statement&) override { return Anotar("Actualizar"); }
    int Insertar(db::Statement&) override { return Anotar("Insertar"); }
    int Cargar(db::Query&) override { return Anotar("Cargar"); }
    void LimpiarLineas() override {}
    void CalcularTotales(db::Query& q) override {
        Anotar("CalcularTotales");
        // Guardar is given a statement but this method takes a query, so the addresses reveal
        // which transaction and database that query was made on.
        totalesEnTransaccion = &q.GetTransaction();
        totalesEnBase = &q.GetDatabase();
    }
    std::string Titulo() override { return "Prueba"; }

    // Names in the order of the calls, so a comparison of the whole vector checks the sequence as
    // well as the calls.
    std::vector<std::string> llamadas;
    db::Transaction* totalesEnTransaccion = nullptr;
    db::Database* totalesEnBase = nullptr;
    // Left empty, the kind has no sale to count and earns no points, whatever its total is.
    std::optional<TVentaFidelizable> venta;
    // With the default, GuardarIdTicketBai finds no table to write to and returns 0.
    TFacturaTicketBai clase = TFacturaTicketBai::Ninguna;

protected:
    std::optional<TVentaFidelizable> VentaFidelizable() const override { return venta; }
    TFacturaTicketBai FacturaTicketBai() const override { return clase; }

private:
    // The result of 1 looks like one affected row, so the caller goes on as after a successful
    // operation.
    int Anotar(const std::string& s) {
        llamadas.push_back(s);
        return 1;
    }
};

// A purchase document whose stored operations do nothing. It gives no TicketBAI answer of its own,
// so the identifier test sees the choice made by TDocumentoCompra.
class TFacturaCompraPrueba : public TDocumentoCompra {
public:
    int Eliminar(db::Statement&) override { return 0; }
    int Actualizar(db::Statement&) override { return 0; }
    int Insertar(db::Statement&) override { return 0; }
    int Cargar(db::Query&) override { return 0; }
    void LimpiarLineas() override {}
    std::string Titulo() override { return ""; }
    void LeerDeDataSet(db::Query&) override {}
    int CargarLineas(db::Query&) override { return 0; }
    int EliminarLineas(db::Statement&) override { return 0; }
};

class TTicketPrueba : public ventasprueba::TTicketVacio {
public:
    // The base class gets a pointer to a member of this object, so the split lives as long as the
    // ticket. A copy of the ticket would still point at the original's amounts.
    void CrearImportes() { FImportesFP = &importes; }
    TConjuntoImportesFP importes;
};

// Leaves an existing table untouched, with whatever columns it has. The name has to be in upper
// case to match the catalogue.
void AsegurarDocumento(TestDatabase& t, const std::string& tabla, const std::string& ddl) {
    if (t.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + tabla + "'") == "0") t.Exec(ddl);
}

// Fills the article and two of the amounts. Subfamily and brand stay empty, so a rule can match
// such a line by its article alone.
TLineaFidelizable Linea(const std::string& articulo, double total, double iva = 0) {
    TLineaFidelizable l;
    l.articulo = articulo;
    l.importeTotal = total;
    l.importeIva = iva;
    return l;
}

TEST(DocumentoTest, NewDocumentsAndKinds) {
    TDocumentoPrueba d;
    EXPECT_TRUE(d.GetCobrado());
    EXPECT_TRUE(d.GetNuevo());
    EXPECT_FALSE(d.GetModificado());
    // The test kind does not override the name, so it shows the library class it derives from; the
    // same holds for the sale and the purchase below.
    EXPECT_EQ(d.GetNombreClase(), "TDocumento");
    EXPECT_EQ(d.GetSerie().GetCodigo(), 0);
    EXPECT_EQ(d.GetFirma(), nullptr);
    EXPECT_EQ(d.GetMovPuntosFidelizacion(), 0);
    EXPECT_FALSE(d.GetEsFactura());

    TTicketPrueba v;
    EXPECT_EQ(v.GetNombreClase(), "TDocumentoVenta");
    EXPECT_TRUE(v.GetEsFactura());
    EXPECT_TRUE(v.GetCobrado());
    TFacturaCompraPrueba c;
    EXPECT_EQ(c.GetNombreClase(), "TDocumentoCompra");
    EXPECT_TRUE(c.GetEsFactura());

    // The split belongs to the kind: without one, its total cannot be set.
    EXPECT_THROW(v.SetTotalImportesFP(3), rtl::Exception);
    v.CrearImportes();
    v.SetTotalImportesFP(12.5);
    EXPECT_DOUBLE_EQ(v.importes.GetTotal(), 12.5);
}

TEST(DocumentoTest, GuardarComputesTotalsThenInsertsOrUpdates) {
    TestDatabase t;
    db::Statement st(t.Db(), t.Tr());
    TDocumentoPrueba d;
    // The totals come before the insertion, so the row can be written with up-to-date amounts.
    d.Guardar(st);
    EXPECT_EQ(d.llamadas, (std::vector<std::string>{"CalcularTotales", "Insertar"}));
    // The query for the totals has to share the statement's transaction, or it would miss changes
    // that are not committed yet.
    EXPECT_EQ(d.totalesEnTransaccion, &t.Tr());
    EXPECT_EQ(d.totalesEnBase, &t.Db());
    d.llamadas.clear();
    // This flag alone turns the next save from an insertion into an update; the totals are
    // computed again either way.
    d.SetNuevo(false);
    d.Guardar(st);
    EXPECT_EQ(d.llamadas, (std::vector<std::string>{"CalcularTotales", "Actualizar"}));
}

// Loyalty points of a sale with a card type that counts the whole sale.
TEST(DocumentoTest, PuntosFidelizacionWholeSale) {
    // The rounded document total is compared with the minimum, but the steps come from the rounded
    // sum of the lines. 12.10 + 8.05 = 20.15 holds two steps of 10, worth 2 x 3 = 6 points. 9.996
    // + 10 rounds to 20.00 and also gives two. In the line with all its amounts, 8 + 1.68 + 0.1 +
    // 0.2 + 0.02 reaches 10. A sum of -25 is cut to -2 steps, so -6 points, and its minimum of
    // -100 lets the negative total through.
    struct Case {
        const char* name;
        double total, minimo, paso;
        int32_t puntosPaso;
        std::vector<TLineaFidelizable> lineas;
        int32_t antes, despues;
    } cases[] = {
        {"below the minimum", 9.99, 10, 10, 3, {Linea("A", 50)}, 0, 0},
        {"rounded total reaches the minimum", 9.996, 10, 10, 3, {Linea("A", 10)}, 0, 3},
        {"two lines, two steps", 30, 10, 10, 3, {Linea("A", 12.10), Linea("B", 8.05)}, 0, 6},
        {"^FIDE line left out", 30, 10, 10, 3, {Linea("A", 12.10), Linea("^FIDE", 8.05)}, 0, 3},
        {"added to points already moved", 30, 10, 10, 3, {Linea("A", 12.10), Linea("B", 8.05)}, 5, 11},
        {"rounded sum", 30, 0, 10, 1, {Linea("A", 9.996), Linea("B", 10)}, 0, 2},
        {"every amount of the line counts", 30, 0, 10, 1,
         {TLineaFidelizable{"A", "", "", 8, 1.68, 0.1, 0.2, 0.02}}, 0, 1},
        {"step of 0 earns nothing", 30, 0, 0, 3, {Linea("A", 100)}, 0, 0},
        {"negative sale: steps toward zero", -30, -100, 10, 3, {Linea("A", -25)}, 0, -6},
    };
    TestDatabase t(TestDatabase::Kind::Empty);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDocumentoPrueba d;
        d.SetTotal(c.total);
        // Points already on the document are added to and not replaced: 5 + 6 = 11.
        d.SetMovPuntosFidelizacion(c.antes);
        d.venta = TVentaFidelizable{rtl::EncodeDate(2024, 5, 1), c.lineas};
        TTarjetaFidelizacion tarjeta;
        tarjeta.GetTipoTarjeta().SetTodosArt(true);
        tarjeta.GetTipoTarjeta().SetImpMinVenta(c.minimo);
        tarjeta.GetTipoTarjeta().SetImporteAcum(c.paso);
        tarjeta.GetTipoTarjeta().SetPuntosAcum(c.puntosPaso);
        db::Query q(t.Db(), t.Tr());
        // The result is 0 even when points are earned; they have to be read from the document.
        EXPECT_EQ(d.PuntosFidelizacion(q, tarjeta), 0);
        EXPECT_EQ(d.GetMovPuntosFidelizacion(), c.despues);
    }
}

TEST(DocumentoTest, PuntosFidelizacionCountsTwiceAndOnlyForSales) {
    TestDatabase t(TestDatabase::Kind::Empty);
    TTarjetaFidelizacion tarjeta;
    tarjeta.GetTipoTarjeta().SetImporteAcum(10);
    tarjeta.GetTipoTarjeta().SetPuntosAcum(1);
    db::Query q(t.Db(), t.Tr());
    TDocumentoPrueba d;
    d.SetTotal(20);
    d.venta = TVentaFidelizable{0, {Linea("A", 20)}};
    d.PuntosFidelizacion(q, tarjeta);
    // Each call adds 20 / 10 = 2 points again, so two calls leave 4. A caller that computes a
    // second time must reset the counter first.
    d.PuntosFidelizacion(q, tarjeta);
    EXPECT_EQ(d.GetMovPuntosFidelizacion(), 4);

    // Its sale is left empty, so the same total and card as above add nothing.
    TDocumentoPrueba factura;  // a kind that earns nothing
    factura.SetTotal(20);
    EXPECT_EQ(factura.PuntosFidelizacion(q, tarjeta), 0);
    EXPECT_EQ(factura.GetMovPuntosFidelizacion(), 0);
}

class FidelizacionTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture. The rule table is not created here: Regla inserts into
    // it directly, so the test database must already have it.
    void SetUp() override {
        AsegurarDocumento(t_, "ARTICULO", "CREATE TABLE ARTICULO (ARTICULO_ VARCHAR(14) NOT NULL PRIMARY KEY, NOMBRE VARCHAR(60));");
    }
    // A rule of card type 1; window ends as SQL literals ("NULL" for none).
    void Regla(const std::string& art, const std::string& subf, const std::string& marca, const std::string& inicio,
               const std::string& fin, int puntos, double importe) {
        // An empty string becomes NULL and anything else is put between quotes. The text is not
        // escaped, so it must not contain an apostrophe.
        auto lit = [](const std::string& v) { return v.empty() ? std::string("NULL") : "'" + v + "'"; };
        // There is no column list, so the values must follow the table's own order: card type,
        // article, subfamily, brand, start, end, points, amount.
        t_.Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA VALUES (1, " + lit(art) + ", " + lit(subf) + ", " + lit(marca) +
                ", " + lit(inicio) + ", " + lit(fin) + ", " + std::to_string(puntos) + ", " +
                std::to_string(importe) + ");");
    }
    TestDatabase t_;
};

// Per-line mode: each line earns by its own rule, or by the card type's
// step when its rule has no points or amount, or nothing without a rule.
TEST_F(FidelizacionTest, PuntosFidelizacionPerLine) {
    // With 25 per line, A1 earns two steps of its own rule, 2 x 4 = 8. The rule of A2 has 0
    // points, so its amount of 5 is ignored and the card's 3 points per 10 apply: 2 x 3 = 6.
    Regla("A1", "", "", "", "", 4, 10);
    Regla("A2", "", "", "", "", 0, 5);
    // At 100 points per unit of amount this rule would earn 2500, so the expected 0 shows that the
    // line is skipped in spite of having a rule.
    Regla("^FIDE", "", "", "", "", 100, 1);
    struct Case {
        const char* name;
        TLineaFidelizable linea;
        int32_t puntos;
    } cases[] = {
        {"rule with its own step", Linea("A1", 25), 8},
        {"rule without points: the card type's step", Linea("A2", 25), 6},
        {"no rule", Linea("A3", 25), 0},
        {"^FIDE never earns", Linea("^FIDE", 25), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDocumentoPrueba d;
        d.SetTotal(25);
        d.venta = TVentaFidelizable{rtl::EncodeDate(2024, 5, 1), {c.linea}};
        TTarjetaFidelizacion tarjeta;
        TTipoTarjetaFidelizacion& tipo = tarjeta.GetTipoTarjeta();
        tipo.SetCodigo(1);
        // Turns on the line-by-line mode; with true the rules would not decide the points.
        tipo.SetTodosArt(false);
        tipo.SetImporteAcum(10);
        tipo.SetPuntosAcum(3);
        tipo.SetImpMinVenta(10);
        db::Query q(t_.Db(), t_.Tr());
        d.PuntosFidelizacion(q, tarjeta);
        EXPECT_EQ(d.GetMovPuntosFidelizacion(), c.puntos);
        // The lookup must close the query it was lent, so that the same one can serve the next
        // line.
        EXPECT_FALSE(q.Active());
    }
    // Steps are counted per line and then added: 8 + 6 + 0 = 14. The leftover 5 of each line is
    // lost and not carried over to the next.
    TDocumentoPrueba varias;
    varias.SetTotal(75);
    varias.venta = TVentaFidelizable{rtl::EncodeDate(2024, 5, 1), {Linea("A1", 25), Linea("A2", 25), Linea("A3", 25)}};
    TTarjetaFidelizacion tarjeta;
    tarjeta.GetTipoTarjeta().SetCodigo(1);
    tarjeta.GetTipoTarjeta().SetTodosArt(false);
    tarjeta.GetTipoTarjeta().SetImporteAcum(10);
    tarjeta.GetTipoTarjeta().SetPuntosAcum(3);
    db::Query q(t_.Db(), t_.Tr());
    varias.PuntosFidelizacion(q, tarjeta);
    EXPECT_EQ(varias.GetMovPuntosFidelizacion(), 14);
}

// Rules whose window contains the date come before rules without a window. Among the first the
// order is article, brand, subfamily; among the second, subfamily comes before brand. A rule with
// one end of its window missing belongs to neither group and is not found.
TEST_F(FidelizacionTest, BuscarDetallePriorities) {
    // The trailing underscore keeps this type from hiding the fixture's Regla method, which the
    // loop below calls.
    struct Regla_ {
        std::string art, subf, marca, inicio, fin;
        int puntos;
    };
    // The points differ between the rules of a case, so they tell which rule was found. The date
    // at 23:59 on the last day of a window still matches, so the time of day does not count.
    struct Case {
        const char* name;
        std::vector<Regla_> reglas;
        rtl::TDateTime fecha;
        int puntos;  // of the rule found; -1 for none
    } cases[] = {
        {"brand in its window before article without one",
         {{"A", "", "", "", "", 1}, {"", "", "M", "2024-01-01", "2024-12-31", 2}}, rtl::EncodeDate(2024, 6, 1), 2},
        {"without windows: subfamily before brand",
         {{"", "", "M", "", "", 6}, {"", "S", "", "", "", 5}}, rtl::EncodeDate(2024, 6, 1), 5},
        {"in windows: brand before subfamily",
         {{"", "S", "", "2024-01-01", "2024-12-31", 3}, {"", "", "M", "2024-01-01", "2024-12-31", 2}},
         rtl::EncodeDate(2024, 6, 1), 2},
        {"article in its window first",
         {{"", "", "M", "2024-01-01", "2024-12-31", 2}, {"A", "", "", "2024-06-01", "2024-06-01", 1}},
         rtl::EncodeDateTime(2024, 6, 1, 23, 59, 0, 0), 1},
        {"only a start: never matches", {{"A", "", "", "2024-01-01", "", 1}}, rtl::EncodeDate(2024, 6, 1), -1},
        {"only an end: never matches", {{"A", "", "", "", "2024-12-31", 1}}, rtl::EncodeDate(2024, 6, 1), -1},
        {"window over", {{"A", "", "", "2024-01-01", "2024-05-31", 1}}, rtl::EncodeDate(2024, 6, 1), -1},
        {"another article", {{"B", "", "", "", "", 1}}, rtl::EncodeDate(2024, 6, 1), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the rules of the previous case must go before the new
        // ones are added.
        t_.Exec("DELETE FROM FIDE_DETALLE_TIPO_TARJETA;");
        for (const auto& r : c.reglas) Regla(r.art, r.subf, r.marca, r.inicio, r.fin, r.puntos, 1);
        // A rule of card type 2 for the same article and without a window. If the lookup ignored
        // the card type, 99 would turn up, above all in the cases that expect no rule.
        t_.Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA VALUES (2, 'A', NULL, NULL, NULL, NULL, 99, 1);");
        TTipoTarjetaFidelizacion tipo;
        tipo.SetCodigo(1);
        db::Query q(t_.Db(), t_.Tr());
        auto regla = tipo.BuscarDetalle(q, "A", "S", "M", c.fecha);
        EXPECT_FALSE(q.Active());
        if (c.puntos < 0) {
            EXPECT_EQ(regla, nullptr);
        } else {
            ASSERT_NE(regla, nullptr);
            EXPECT_EQ(regla->GetPuntosAcumulados(), c.puntos);
            // The rule comes back without a link to its card type, so a caller that needs the type
            // must keep it from elsewhere.
            EXPECT_EQ(regla->GetTipoTarjeta(), nullptr);
        }
    }
}

TEST(DocumentoTest, FirmaReadWriteAndNullRules) {
    TestDatabase t;
    t.Exec("CREATE TABLE FIRMA_PRUEBA (ID INTEGER NOT NULL PRIMARY KEY, SA_FIRMA BLOB SUB_TYPE 0, "
           "SA_FECHAFIRMA TIMESTAMP);");
    rtl::Picture dibujo(2, 1);
    // The two pixels differ, so the later check on the second one would notice a picture read back
    // in the wrong order.
    dibujo.SetPixel(0, 0, 0xFF0000FFu);
    dibujo.SetPixel(1, 0, 0x00FF00FFu);
    const rtl::TDateTime fecha = rtl::EncodeDateTime(2024, 3, 5, 10, 30, 0, 0);

    // Writing: a picture and a date, then no picture and no date.
    TDocumentoPrueba d;
    // The document owns its picture, so it gets a copy and the original stays available here.
    d.SetFirma(std::make_unique<rtl::Picture>(dibujo));
    d.SetFechaFirma(fecha);
    {
        db::Statement st(t.Db(), t.Tr());
        // The text with its parameters has to be in place first, because EscribirFirma fills them
        // in by name.
        st.SQL().Add("INSERT INTO FIRMA_PRUEBA VALUES (1, :FIRMA, :FECHA)");
        d.EscribirFirma(st, "FIRMA", "FECHA");
        st.ExecQuery();
        // With a picture present, clearing drops the date as well. This also prepares the second
        // row, which is written without a picture.
        d.LimpiarFirma();
        EXPECT_EQ(d.GetFirma(), nullptr);
        EXPECT_EQ(d.GetFechaFirma(), 0);
        // The whole part of a date counts days and the fraction is the time, so 0.75 is 18:00 of
        // no day. It must be written as NULL and not as a date.
        d.SetFechaFirma(0.75);  // no whole day
        st.SQL().Clear();
        st.SQL().Add("INSERT INTO FIRMA_PRUEBA VALUES (2, :FIRMA, :FECHA)");
        d.EscribirFirma(st, "FIRMA", "FECHA");
        EXPECT_TRUE(st.ParamByName("FIRMA").IsNull());
        EXPECT_TRUE(st.ParamByName("FECHA").IsNull());
        st.ExecQuery();
    }

    // Each document starts with the date 40000, which shows whether reading replaced it. A NULL
    // picture removes the old one but a NULL date keeps 40000, unlike LimpiarFirma, which drops
    // both. When the columns are not in the result, picture and date both stay.
    struct Case {
        const char* name;
        std::string select;
        bool antesConFirma;
        bool despuesConFirma;
        rtl::TDateTime despuesFecha;
    } cases[] = {
        {"picture and date", "SELECT SA_FIRMA, SA_FECHAFIRMA FROM FIRMA_PRUEBA WHERE ID = 1", false, true, fecha},
        {"NULL picture drops it, NULL date keeps it", "SELECT SA_FIRMA, SA_FECHAFIRMA FROM FIRMA_PRUEBA WHERE ID = 2",
         true, false, 40000},
        {"no columns: nothing changes", "SELECT ID FROM FIRMA_PRUEBA WHERE ID = 1", true, true, 40000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDocumentoPrueba l;
        // The earlier picture is 5 x 5, a different size from the stored one of 2 x 1.
        if (c.antesConFirma) l.SetFirma(std::make_unique<rtl::Picture>(5, 5));
        l.SetFechaFirma(40000);
        db::Query q(t.Db(), t.Tr());
        q.SQL().Add(c.select);
        q.Open();
        l.LeerFirma(q, "SA_FIRMA", "SA_FECHAFIRMA");
        EXPECT_EQ(l.GetFirma() != nullptr, c.despuesConFirma);
        // The tolerance is in days, about 0.09 seconds, which leaves room for the conversion to
        // and from a TIMESTAMP.
        EXPECT_NEAR(l.GetFechaFirma(), c.despuesFecha, 1e-6);
        // Contents are compared where the picture can only have come from the database; in the
        // last case it is the one set above.
        if (c.despuesConFirma && !c.antesConFirma) {
            EXPECT_EQ(l.GetFirma()->Width(), 2);
            EXPECT_EQ(l.GetFirma()->PixelAt(1, 0), 0x00FF00FFu);
        }
    }

    // Without a picture the clearing keeps the date.
    TDocumentoPrueba sinFirma;
    sinFirma.SetFechaFirma(fecha);
    sinFirma.LimpiarFirma();
    EXPECT_EQ(sinFirma.GetFechaFirma(), fecha);
}

TEST(DocumentoTest, GuardarIdTicketBai) {
    TestDatabase t;
    AsegurarDocumento(t, "FACTURA", "CREATE TABLE FACTURA (FACTURA_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, TICKETBAI_ID INTEGER);");
    AsegurarDocumento(t, "FACTURACOMPRA",
             "CREATE TABLE FACTURACOMPRA (FACTURA_ INTEGER NOT NULL, SERIEFAC_ INTEGER NOT NULL, TICKETBAI_ID INTEGER);");
    // Number 15 exists in two series and also among the purchases, so an update that leaves out
    // the series or picks the wrong table would change another invoice.
    t.Exec("INSERT INTO FACTURA (FACTURA_, SERIE_) VALUES (15, 2);"
           "INSERT INTO FACTURA (FACTURA_, SERIE_) VALUES (15, 3);"
           "INSERT INTO FACTURACOMPRA (FACTURA_, SERIEFAC_) VALUES (15, 2);");
    db::Statement st(t.Db(), t.Tr());

    TDocumentoPrueba venta;
    venta.clase = TFacturaTicketBai::Venta;
    venta.SetNumero(15);
    venta.GetSerie().SetCodigo(2);
    venta.SetIdTicketBai(4711);
    EXPECT_EQ(venta.GuardarIdTicketBai(st), 1);
    // The statement is left closed, so the purchase below can use it again with different text.
    EXPECT_FALSE(st.Active());
    EXPECT_EQ(t.Scalar("SELECT TICKETBAI_ID FROM FACTURA WHERE SERIE_ = 2"), "4711");
    EXPECT_EQ(t.Scalar("SELECT COALESCE(TICKETBAI_ID, -1) FROM FACTURA WHERE SERIE_ = 3"), "-1");

    TFacturaCompraPrueba compra;
    compra.SetNumero(15);
    compra.GetSerie().SetCodigo(2);
    compra.SetIdTicketBai(99);
    // The purchase goes to its own table, where the series column is SERIEFAC_ and not SERIE_.
    EXPECT_EQ(compra.GuardarIdTicketBai(st), 1);
    EXPECT_EQ(t.Scalar("SELECT TICKETBAI_ID FROM FACTURACOMPRA"), "99");

    // Delivery notes and tickets keep no identifier: no statement is run.
    db::Statement nada(t.Db(), t.Tr());
    TDocumentoPrueba albaran;
    albaran.SetNumero(15);
    EXPECT_EQ(albaran.GuardarIdTicketBai(nada), 0);
    // A new ticket answers true to GetEsFactura, as checked earlier, and still has no identifier
    // stored, so that answer is not what selects the table.
    TTicketPrueba ticket;
    ticket.SetNumero(15);
    EXPECT_EQ(ticket.GuardarIdTicketBai(nada), 0);
    // An empty text shows that the update was not even prepared, which a result of 0 alone could
    // not tell from an update that matched no row.
    EXPECT_TRUE(nada.SQL().Empty());
}

}  // namespace
