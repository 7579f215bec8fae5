// Customer rebates: the period's sum over delivery notes, tickets and
// point-of-sale invoices, the tranche choice, a line's share, the stored
// rebate with its renumbered tranches, and failures that reach the caller.
#include <gtest/gtest.h>

#include <string>

#include "business/catalogue/Articulo.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/Familia.h"
#include "business/promotions/Rapel.h"
#include "business/sales/LineaAlmacen.h"
#include "platform/rtl/DateTime.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// The point-of-sale documents belong to the point of sale; a database
// without them gets the columns a rebate reads.
void TablasPuntoDeVenta(TestDatabase& t) {
    // Each pair holds a table name and the statement that creates it. The names are in capitals
    // because Firebird keeps unquoted identifiers in upper case in its catalogue, which is where
    // they are looked up below.
    const std::pair<const char*, const char*> tablas[] = {
        {"TICKET", "CREATE TABLE TICKET (TICKET_ INTEGER, SERIE_ INTEGER, CAJA_ INTEGER, "
                   "FECHA_APERTURA TIMESTAMP, CLIENTE_ INTEGER)"},
        {"LINEAVENTA", "CREATE TABLE LINEAVENTA (TICKET_ INTEGER, SERIE_ INTEGER, CAJA_ INTEGER, "
                       "ARTICULO_ VARCHAR(14), FAMILIA_ VARCHAR(3), SUBFAMILIA_ VARCHAR(4), "
                       "CANTIDAD DOUBLE PRECISION, BASE DOUBLE PRECISION, CUANTIAIVA DOUBLE PRECISION)"},
        {"FACTURA", "CREATE TABLE FACTURA (FACTURA_ INTEGER, SERIE_ INTEGER, FECHA_APERTURA TIMESTAMP, "
                    "CLIENTE_ INTEGER)"},
        {"LINEAFACTURA", "CREATE TABLE LINEAFACTURA (FACTURA_ INTEGER, SERIE_ INTEGER, ARTICULO_ VARCHAR(14), "
                         "FAMILIA_ VARCHAR(3), SUBFAMILIA_ VARCHAR(4), CANTIDAD DOUBLE PRECISION, "
                         "BASE DOUBLE PRECISION, CUANTIAIVA DOUBLE PRECISION)"},
    };
    for (const auto& [nombre, sql] : tablas) {
        // RDB$RELATION_NAME is padded with blanks, but Firebird ignores trailing blanks when it
        // compares, so the bare name matches.
        const std::string existe =
            t.Scalar(std::string("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '") + nombre + "'");
        // Creating only what is missing lets this run on a schema that already has some of the
        // tables, where a second CREATE TABLE would fail.
        if (existe == "0") t.Exec(sql);
    }
}

// Customer 7 bought in March 2025: 50 units of A1 on a delivery note whose
// stock is applied, 60 of A2 on a ticket opened on the last day at 18:00
// and 40 of A1 on a point-of-sale invoice — 150 units, 187.5 litres, 300
// net, 363 gross. Around them, sales that must not count.
void Ventas(TestDatabase& t) {
    // Must come first: the script below inserts into all four of these tables.
    TablasPuntoDeVenta(t);
    // Litres are 50 x 0.75 + 60 x 2 + 40 x 0.75 = 187.5, net is 100 + 120 + 80 and gross adds 21 +
    // 25.2 + 16.8 of tax. Each document that must not count breaks one condition only and carries
    // 100 units, so a lost filter shows as a jump of 100. The dates sit at the edges of the
    // period: 28 February at 23:59 and 1 April are out, while 31 March at 18:00 is in.
    t.Exec(
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (7, 'Bodegas Ruiz');"
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (8, 'Otro');"
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, LITROS) VALUES ('A1', 'Tinto', 0.75);"
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, LITROS) VALUES ('A2', 'Garrafa', 2);"
        // Counted.
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, STOCK) "
        "VALUES (10, 1, 1, 7, '2025-03-10 09:30:00', 'S');"
        "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, FAMILIA_, SUBFAMILIA_, CANTIDAD, BASE, IMPORTEIVA) "
        "VALUES (10, 1, 1, 1, 'A1', 'F1', 'S1', 50, 100, 21);"
        "INSERT INTO TICKET (TICKET_, SERIE_, CAJA_, FECHA_APERTURA, CLIENTE_) VALUES (1, 1, 1, '2025-03-31 18:00:00', 7);"
        "INSERT INTO LINEAVENTA (TICKET_, SERIE_, CAJA_, ARTICULO_, FAMILIA_, SUBFAMILIA_, CANTIDAD, BASE, CUANTIAIVA) "
        "VALUES (1, 1, 1, 'A2', 'F1', 'S2', 60, 120, 25.2);"
        "INSERT INTO FACTURA (FACTURA_, SERIE_, FECHA_APERTURA, CLIENTE_) VALUES (1, 1, '2025-03-01 00:00:00', 7);"
        "INSERT INTO LINEAFACTURA (FACTURA_, SERIE_, ARTICULO_, FAMILIA_, SUBFAMILIA_, CANTIDAD, BASE, CUANTIAIVA) "
        "VALUES (1, 1, 'A1', 'F2', 'S1', 40, 80, 16.8);"
        // Not counted: stock not applied, a quote, another customer, outside the period.
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, STOCK) "
        "VALUES (10, 1, 2, 7, '2025-03-11', 'N');"
        "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, BASE, IMPORTEIVA) "
        "VALUES (10, 1, 2, 1, 'A1', 100, 1, 1);"
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, STOCK) "
        "VALUES (8, 1, 1, 7, '2025-03-11', 'S');"
        "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, BASE, IMPORTEIVA) "
        "VALUES (8, 1, 1, 1, 'A1', 100, 1, 1);"
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, STOCK) "
        "VALUES (10, 1, 3, 8, '2025-03-11', 'S');"
        "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, BASE, IMPORTEIVA) "
        "VALUES (10, 1, 3, 1, 'A1', 100, 1, 1);"
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, STOCK) "
        "VALUES (10, 1, 4, 7, '2025-02-28 23:59:00', 'S');"
        "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, BASE, IMPORTEIVA) "
        "VALUES (10, 1, 4, 1, 'A1', 100, 1, 1);"
        "INSERT INTO TICKET (TICKET_, SERIE_, CAJA_, FECHA_APERTURA, CLIENTE_) VALUES (2, 1, 1, '2025-04-01', 7);"
        "INSERT INTO LINEAVENTA (TICKET_, SERIE_, CAJA_, ARTICULO_, CANTIDAD, BASE, CUANTIAIVA) "
        "VALUES (2, 1, 1, 'A2', 100, 1, 1);");
}

// Rebate 1 of customer 7 for March 2025, tranches 0-100 at 1 and above 100
// at 2, stored as tranches 3 and 7.
void Rebaja(TestDatabase& t, int tipo, const std::string& ambito = "NULL, NULL, NULL") {
    // The scope is pasted in as three SQL literals, in the order article, subfamily, family, so
    // the caller supplies the quotes. The row starts with an amount of 0 and a quantity of 11,
    // which none of the sums over these sales gives, so a kept value can be told from a
    // recalculated one. An upper limit of 0 in a tranche means that it has no end.
    t.Exec("INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, PERIODICIDAD, ARTICULO_, SUBFAMILIA_, "
           "FAMILIA_, TIPO_RAPEL, IMPORTE_GENERADO, IMPORTE_PAGADO, REFERENCIA_PAGO, CANTIDAD_VENDIDA, CERRADO) "
           "VALUES (1, 'Marzo', 7, '2025-03-01', '2025-03-31', 'Mensual', " +
           ambito + ", " + std::to_string(tipo) + ", 0, 5, 'R-1', 11, 'S');"
                    "INSERT INTO RAPEL_TRAMO VALUES (1, 3, 0, 100, 1);"
                    "INSERT INTO RAPEL_TRAMO VALUES (1, 7, 100, 0, 2);");
}

std::string Tramos(TestDatabase& t) {
    return t.Scalar(
        "SELECT LIST(TRAMO_ || ':' || UDS_INICIAL || '-' || UDS_FINAL || '@' || CAST(CUANTIA AS NUMERIC(9,2)), ' ') "
        "FROM (SELECT * FROM RAPEL_TRAMO WHERE RAPEL_ = 1 ORDER BY TRAMO_)");
}

// The rate of the tranche reached applies to the whole quantity, not step by step: 150 units fall
// in the second tranche and earn 150 x 2 = 300, where a stepped sum would give 100 x 1 + 50 x 2 =
// 200.
TEST(RapelTest, RecalculatesOverTheWholePeriodAndRatesEachLineAtTheReachedTranche) {
    TestDatabase t;
    Ventas(t);
    Rebaja(t, TRapel::Unidades);
    auto q = t.NewQuery();
    TRapel r;
    r.SetCodigo(1);
    ASSERT_EQ(r.Cargar(*q), 1);
    EXPECT_TRUE(r.GetCerrado());  // closed rebates are recalculated all the same
    ASSERT_NE(r.GetCliente(), nullptr);
    EXPECT_EQ(r.GetCliente()->GetNombre(), "Bodegas Ruiz");
    ASSERT_EQ(r.GetNumTramos(), 2);
    // Loading keeps the stored tranche numbers; it is the store inside Recalcular that renumbers
    // them from 1.
    EXPECT_EQ(r.GetTramo(1).GetTramo(), 7);

    r.Recalcular(*q);
    EXPECT_DOUBLE_EQ(r.GetCantidadVendida(), 150);
    EXPECT_DOUBLE_EQ(r.GetImporteGenerado(), 300);
    // Recalcular also writes its result to the row, so the database is read apart from the object.
    EXPECT_EQ(t.Scalar("SELECT CAST(IMPORTE_GENERADO AS INTEGER) || '/' || CAST(CANTIDAD_VENDIDA AS INTEGER) FROM RAPEL "
                       "WHERE RAPEL_ = 1"), "300/150");
    EXPECT_EQ(Tramos(t), "1:0-100@1.00 2:100-0@2.00");

    TLineaAlmacen linea;
    linea.SetCantidad(5);
    EXPECT_DOUBLE_EQ(r.CalcularImporteLinea(linea), 10);  // 2 a unit: the period reached 150
}

TEST(RapelTest, EachKindSumsItsOwnMeasure) {
    struct Caso {
        int tipo;
        double medida, importe;
    } casos[] = {
        {TRapel::Unidades, 150, 300}, {TRapel::Litros, 187.5, 375}, {TRapel::Neto, 300, 6},
        {TRapel::Bruto, 363, 7.26},   {5, 11, 0},  // another kind earns nothing and keeps the measure
        {0, 11, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        // Every case needs its own database, since the fixtures insert fixed keys and Recalcular
        // changes the stored rebate.
        TestDatabase t;
        Ventas(t);
        Rebaja(t, c.tipo);
        auto q = t.NewQuery();
        TRapel r;
        r.SetCodigo(1);
        ASSERT_EQ(r.Cargar(*q), 1);
        r.Recalcular(*q);
        // Compared with a tolerance because sums such as 145.2 + 96.8 are not exact in binary.
        EXPECT_NEAR(r.GetCantidadVendida(), c.medida, 1e-9);
        EXPECT_NEAR(r.GetImporteGenerado(), c.importe, 1e-9);
    }
}

// The counted lines are A1/F1/S1 with 50 units, A2/F1/S2 with 60 and A1/F2/S1 with 40. Only the
// first scope set, in the order of the test's name, is applied: 'A2' with 'F2' gives 60 and 'S2'
// with 'F2' gives 40, whereas joining both conditions would give 0 in either case.
TEST(RapelTest, ScopeNarrowsTheSumArticleFirstThenFamilyThenSubfamily) {
    struct Caso {
        const char* ambito;  // ARTICULO_, SUBFAMILIA_, FAMILIA_
        double unidades;
    } casos[] = {
        {"'A1', NULL, NULL", 90},   {"NULL, NULL, 'F1'", 110}, {"NULL, 'S1', NULL", 90},
        {"'A2', NULL, 'F2'", 60},   {"NULL, 'S2', 'F2'", 40},  {"'A9', NULL, NULL", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ambito);
        TestDatabase t;
        Ventas(t);
        Rebaja(t, TRapel::Unidades, c.ambito);
        auto q = t.NewQuery();
        TRapel r;
        r.SetCodigo(1);
        ASSERT_EQ(r.Cargar(*q), 1);
        r.Recalcular(*q);
        // Article A9 has no sales, and its sum must come out as 0 rather than leave the loaded 11.
        EXPECT_DOUBLE_EQ(r.GetCantidadVendida(), c.unidades);
    }
}

TEST(RapelTest, TrancheChoice) {
    TRapel r;
    r.AnadirTramo(0, 100, 1);
    r.AnadirTramo(100, 200, 2);
    r.AnadirTramo(150, 0, 3);  // overlaps the second: the first in order wins
    struct Caso {
        double x, cuantia;
    } casos[] = {{0, 0}, {-5, 0}, {0.5, 1}, {100, 1}, {100.5, 2}, {150, 2}, {200, 2}, {200.5, 3}, {1e9, 3}};
    for (const auto& c : casos) EXPECT_EQ(r.BuscarTramo(c.x), c.cuantia) << c.x;

    TRapel sinTramos;
    EXPECT_EQ(sinTramos.BuscarTramo(50), 0);
}

// The amounts follow from rate 2: 5 x 2 = 10 by units, 5 x 0.75 x 2 = 7.5 by litres, 10 x 2 / 100
// = 0.2 by net and 12.1 x 2 / 100 = 0.242 by gross. No database is involved, so a line can be
// rated from the values the rebate holds in memory.
TEST(RapelTest, LineAmountByKind) {
    TLineaAlmacen linea;
    linea.SetCantidad(5);
    linea.SetBase(10);
    linea.SetImporteIva(2.1);
    linea.GetArticulo().SetLitros(0.75);
    struct Caso {
        int tipo;
        double importe;
    } casos[] = {{TRapel::Unidades, 10}, {TRapel::Litros, 7.5}, {TRapel::Neto, 0.2}, {TRapel::Bruto, 0.242}, {0, 0}, {5, 0}};
    for (const auto& c : casos) {
        TRapel r;
        r.AnadirTramo(0, 100, 1);
        r.AnadirTramo(100, 0, 2);
        // The tranche is sought with the period's quantity. The line's own 5 units would only
        // reach the first one, at rate 1.
        r.SetCantidadVendida(150);
        r.SetTipoRapel(c.tipo);
        EXPECT_NEAR(r.CalcularImporteLinea(linea), c.importe, 1e-12) << c.tipo;
    }
}

TEST(RapelTest, SavesLoadsAndDeletesWithWholeRenumberedTranches) {
    TestDatabase t;
    auto q = t.NewQuery();
    auto s = t.NewStatement();
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (7, 'Bodegas Ruiz');"
           "INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('F1', 'Vinos');");
    TRapel r;
    r.Limpiar();
    EXPECT_EQ(r.GetFechaIni(), rtl::EncodeDate(1899, 1, 1));
    EXPECT_EQ(r.GetFechaFin(), rtl::EncodeDate(2999, 1, 1));
    ASSERT_EQ(r.GetNumTramos(), 1);
    // Limpiar leaves one tranche in place, which would otherwise be saved as number 1 ahead of the
    // two added below.
    r.LimpiarTramos();
    r.SetCodigo(4);
    r.SetNombre("Anual");
    r.SetCliente(7);
    r.SetFamilia("F1");
    // The time of day is there to show that only the date reaches FECHAINI.
    r.SetFechaIni(rtl::EncodeDateTime(2025, 1, 1, 10, 0, 0, 0));
    r.SetFechaFin(rtl::EncodeDate(2025, 12, 31));
    r.SetTipoRapel(TRapel::Neto);
    // Limits lose their decimals towards zero when stored: 10.7 becomes 10 and -3.9 becomes -3,
    // not -4. Numbers follow the order of adding, not the limits, so the tranche that starts at 10
    // stays first.
    r.AnadirTramo(10.7, 20.2, 1.5);
    r.AnadirTramo(-3.9, 0, 2);
    EXPECT_EQ(r.Insertar(*s), 1);
    EXPECT_EQ(t.Scalar("SELECT LIST(TRAMO_ || ':' || UDS_INICIAL || '-' || UDS_FINAL, ' ') FROM "
                       "(SELECT * FROM RAPEL_TRAMO WHERE RAPEL_ = 4 ORDER BY TRAMO_)"),
              "1:10-20 2:-3-0");
    // The two leading marks stand for a NULL article and subfamily, so a scope that is not set is
    // stored as NULL. The final 3 is the stored value of TRapel::Neto.
    EXPECT_EQ(t.Scalar("SELECT COALESCE(ARTICULO_, '~') || COALESCE(SUBFAMILIA_, '~') || FAMILIA_ || FECHAINI || "
                       "CERRADO || TIPO_RAPEL FROM RAPEL WHERE RAPEL_ = 4"),
              "~~F12025-01-01N3");

    // A second object is used so that what is checked can only come from the database.
    TRapel leido;
    leido.SetCodigo(4);
    ASSERT_EQ(leido.Cargar(*q), 1);
    EXPECT_EQ(leido.GetNombre(), "Anual");
    ASSERT_NE(leido.GetFamilia(), nullptr);
    EXPECT_EQ(leido.GetFamilia()->GetNombre(), "Vinos");
    // A NULL scope column leaves a null pointer, so callers must test it before use.
    EXPECT_EQ(leido.GetArticulo(), nullptr);
    EXPECT_EQ(leido.GetSubFamilia(), nullptr);
    ASSERT_EQ(leido.GetNumTramos(), 2);
    EXPECT_EQ(leido.GetTramo(0).GetUdsInicial(), 10);
    EXPECT_FALSE(leido.GetNuevo());

    // When no row is found, Cargar returns 0 and leaves the object's values as they were.
    TRapel ninguno;
    ninguno.SetCodigo(99);
    ninguno.SetNombre("queda");
    EXPECT_EQ(ninguno.Cargar(*q), 0);
    EXPECT_EQ(ninguno.GetNombre(), "queda");

    // Deleting the rebate takes its tranches with it.
    EXPECT_EQ(leido.Eliminar(*s), 1);
    EXPECT_EQ(t.Count("RAPEL"), 0);
    EXPECT_EQ(t.Count("RAPEL_TRAMO"), 0);
}

// A failure is never swallowed: the caller learns of it, and the object
// keeps the values it had, so no line is rated from them as if fresh.
TEST(RapelTest, FailedRecalculationReachesTheCallerAndKeepsTheOldValues) {
    {
        TestDatabase t;
        Ventas(t);
        Rebaja(t, TRapel::Unidades);
        // With one of the summed tables gone, the sum itself fails.
        t.Exec("DROP TABLE LINEAFACTURA;");
        auto q = t.NewQuery();
        TRapel r;
        r.SetCodigo(1);
        ASSERT_EQ(r.Cargar(*q), 1);
        EXPECT_ANY_THROW(r.Recalcular(*q));
        // These are the values loaded from the stored row, not a partial sum.
        EXPECT_EQ(r.GetCantidadVendida(), 11);
        EXPECT_EQ(r.GetImporteGenerado(), 0);
    }
    {
        TestDatabase t;
        Ventas(t);
        Rebaja(t, TRapel::Unidades);
        auto q = t.NewQuery();
        TRapel r;
        r.SetCodigo(1);
        ASSERT_EQ(r.Cargar(*q), 1);
        // Here the sum can be made and the failure comes from writing it, so the new 150 and 300
        // must not stay in the object.
        r.SetNombre(std::string(200, 'x'));  // the store fails: longer than the column
        EXPECT_ANY_THROW(r.Recalcular(*q));
        EXPECT_EQ(r.GetCantidadVendida(), 11);
        EXPECT_EQ(r.GetImporteGenerado(), 0);
    }
}

}  // namespace
