// The stock movement of a stored ticket and its customer's rebates: an
// article sold by units with a factor, a variant whose factor is 0, a set
// menu returned, a pack; the movement undone; the family rebate found and
// recalculated, written on the line's own row and cleared on revert.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/ExtraArticulo.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/Ticket.h"
#include "business/receivables/Caja.h"
#include "business/receivables/Turno.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

std::string LineaStock(int numLin, const std::string& columnas, const std::string& valores) {
    return "INSERT INTO LINEAVENTA (TICKET_, SERIE_, CAJA_, NUM_LIN, IVA_, ESEXTRA, " + columnas +
           ") VALUES (7, 1, 1, " + std::to_string(numLin) + ", 1, 0, " + valores + ");";
}

std::string Articulo(const std::string& codigo, double factor, const std::string& magnitud,
                     const std::string& afecta = "S") {
    return "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, MAGNITUD_, AFECTA_STOCK, FAMILIA_, SUBFAMILIA_) "
           "VALUES ('" + codigo + "', '" + codigo + "', 1, " + std::to_string(factor) + ", '" + magnitud + "', '" +
           afecta + "', " + (codigo == "DOBLE" ? "'BEB', 'REF'" : "NULL, NULL") + ");"
           "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('" + codigo + "', 'A1', 100);";
}

// Ticket 7 of series 1 at till 1, warehouse A1, customer 30: 3 units of
// DOBLE (factor 2), 2 of a CAMISA variant whose factor is 0 today (sold
// with 1), a set menu
// returned (-1) with SOPA and FILETE, 2 packs of 1 DOBLE and 3 PAN, and 4
// units of CAJA (factor 2, counted by boxes).
void TicketConStock(TestDatabase& t) {
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DTO) VALUES (30, 'Cliente', 0);"
           "INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);"
           "INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, PORCAJAS) VALUES ('U', 'Unidades', 'N');"
           "INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, PORCAJAS) VALUES ('CJ', 'Cajas', 'S');"
           "INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('BEB', 'Bebidas');"
           "INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES ('REF', 'BEB', 'Refrescos');" +
           Articulo("DOBLE", 2, "U") + Articulo("PAN", 1, "U") + Articulo("SOPA", 1, "U") +
           Articulo("FILETE", 1, "U") + Articulo("CAMISA", 1, "U") + Articulo("CAJA", 2, "CJ") +
           Articulo("MENU1", 1, "U", "N") + Articulo("PACK1", 1, "U", "N") +
           "INSERT INTO PACK (PACK_, NOMBRE) VALUES ('PACK1', 'Pack');"
           "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PACK1', 'DOBLE', 1);"
           "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PACK1', 'PAN', 3);"
           "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');"
           "INSERT INTO ART_PROP VALUES ('CAMISA', 'TALLA');"
           "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (4, 'CAMISA', 0);"
           "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A1', 4, 'CAMISA', 50);"
           "INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, FAMILIA_, TIPO_RAPEL) "
           "VALUES (1, 'Bebidas', 30, '2026-01-01', '2026-12-31', 'BEB', 1);"
           "INSERT INTO RAPEL_TRAMO (RAPEL_, TRAMO_, UDS_INICIAL, UDS_FINAL, CUANTIA) VALUES (1, 1, 0, 1000, 0.5);"
           "INSERT INTO TICKET (TICKET_, SERIE_, CAJA_, ALMACEN_, CLIENTE_, FECHA_APERTURA, FECHAAPERTURA, "
           "FECHACIERRE) VALUES (7, 1, 1, 'A1', 30, '2026-03-02 08:00:00', '2026-03-02 12:00:00', "
           "'2026-03-02 12:30:00');" +
           LineaStock(0, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, FACTORV, FAMILIA_, SUBFAMILIA_, CODIGOMENU",
                      "'DOBLE', 'Doble', 3, 1, 2, 'BEB', 'REF', '0'") +
           LineaStock(1, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, FACTORV, CODIGOMENU", "'CAMISA', 'Camisa', 2, 20, 1, '0'") +
           "INSERT INTO VAL_PROP_LINEAVENTA (CAJA_, SERIE_, TICKET_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, "
           "VALOR_, VALOR_LIN) VALUES (1, 1, 7, 1, 'TALLA', 4, 'CAMISA', 'M', 'M');" +
           LineaStock(2, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, FACTORV, CODIGOMENU", "'MENU1', 'Menu', -1, 12, 1, 'MENU1'") +
           LineaStock(3, "ARTICULO_, CONCEPTO, CANTIDAD, FACTORV, CODIGOMENU, GRUPO, PARTEDEMENU",
                      "'SOPA', 'Sopa', -1, 1, 'MENU1', 'Primeros', 'S'") +
           LineaStock(4, "ARTICULO_, CONCEPTO, CANTIDAD, FACTORV, CODIGOMENU, GRUPO, PARTEDEMENU",
                      "'FILETE', 'Filete', -1, 1, 'MENU1', 'Segundos', 'S'") +
           LineaStock(5, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, FACTORV, CODIGOMENU", "'PACK1', 'Pack', 2, 5, 1, '0'") +
           LineaStock(6, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, FACTORV, CODIGOMENU", "'CAJA', 'Caja', 4, 5, 2, '0'"));
}

std::string Existencias(TestDatabase& t) {
    auto q = t.NewQuery();
    q->SQL().Add("SELECT ARTICULO_, CAST(STOCK AS INTEGER) FROM ARTALMACEN WHERE ALMACEN_ = 'A1' ORDER BY ARTICULO_");
    q->Open();
    std::string r;
    for (; !q->Eof(); q->Next()) r += q->Fields(0).AsString() + "=" + q->Fields(1).AsString() + " ";
    q->Close();
    return r + "CAMISA/4=" + t.Scalar("SELECT CAST(STOCK AS INTEGER) FROM DESG_ALMACEN WHERE DESGLOSE_ = 4");
}

}  // namespace

TEST(StockTicketTest, ApplyingLowersTheWarehouseAndVariantStockAndRevertingRestoresIt) {
    TestDatabase t;
    TicketConStock(t);
    const std::string antes = Existencias(t);
    ASSERT_EQ(antes, "CAJA=100 CAMISA=100 DOBLE=100 FILETE=100 MENU1=100 PACK1=100 PAN=100 SOPA=100 CAMISA/4=50");

    TTicket ticket;
    ticket.SetNumero(7);
    ticket.GetTurno().GetCaja().GetSerie().SetCodigo(1);
    auto q = t.NewQuery();
    ASSERT_EQ(ticket.Cargar(*q), 1);
    ASSERT_NE(ticket.GetLinea(1)->GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
    // What the object holds is not what moves: the stored lines are.
    ticket.GetLinea(1)->GetArticulo().GetDesgloses().GetSeleccionado()->SetFactor(0);
    auto s = t.NewStatement();
    EXPECT_EQ(ticket.AplicarStock(*s), 1);
    // Applied once in the transaction: a second call moves nothing.
    EXPECT_EQ(ticket.AplicarStock(*s), 0);
    t.Tr().Commit();
    // DOBLE: 3 x 2 on its line and 2 x 1 in the packs; PAN: 2 x 3 in the
    // packs; the variant: 2 x the factor its line was sold with (1), out of
    // the article's row and the variant's; the returned menu puts one of
    // each dish back; CAJA by boxes.
    EXPECT_EQ(Existencias(t),
              "CAJA=96 CAMISA=98 DOBLE=92 FILETE=101 MENU1=100 PACK1=100 PAN=94 SOPA=101 CAMISA/4=48");

    // The family rebate: found for DOBLE (not named in any rebate itself),
    // recalculated and written on the line's own row only.
    // 3 units of the family at 0.50 each.
    const std::string generado = t.Scalar("SELECT IMPORTE_GENERADO FROM RAPEL WHERE RAPEL_ = 1");
    EXPECT_EQ(generado, "1.5");
    EXPECT_EQ(t.Scalar("SELECT RAPEL_CODIGO FROM LINEAVENTA WHERE TICKET_ = 7 AND NUM_LIN = 0"), "1");
    EXPECT_EQ(t.Scalar("SELECT RAPEL_GENERADO FROM LINEAVENTA WHERE TICKET_ = 7 AND NUM_LIN = 0"), generado);
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM LINEAVENTA WHERE RAPEL_CODIGO IS NOT NULL"), "1");

    EXPECT_EQ(ticket.RevertirStock(*s), 1);
    EXPECT_EQ(ticket.RevertirStock(*s), 0);
    t.Tr().Commit();
    EXPECT_EQ(Existencias(t), antes);
    EXPECT_EQ(t.Scalar("SELECT RAPEL_CODIGO FROM LINEAVENTA WHERE TICKET_ = 7 AND NUM_LIN = 0"), "0");
}

// A new sale of a variant whose factor is 0 takes the article's factor
// from the variant's row and leaves the article's own row alone.
TEST(StockTicketTest, ANewSaleOfAVariantWithoutAFactorTakesItWithTheArticlesFactor) {
    TestDatabase t;
    TicketConStock(t);
    t.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'M', 'M', 1);"
           "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'M', 4, 'CAMISA');");
    TTicket ticket;
    ticket.SetNumero(8);
    ticket.SetNuevo(true);
    ticket.GetTurno().GetCaja().SetCodigo(1);
    ticket.GetTurno().GetCaja().GetSerie().SetCodigo(1);
    ticket.GetTurno().GetCaja().GetAlmacen().SetCodigo("A1");
    ticket.GetCliente().SetCodigo(30);
    ticket.SetFechaApertura(rtl::StrToDateTime("2026-03-02 12:00:00"));
    ticket.SetFechaCierre(rtl::StrToDateTime("2026-03-02 12:30:00"));
    auto l = std::make_unique<TLineaVenta>();
    auto q = t.NewQuery();
    l->GetArticulo().SetCodigo("CAMISA");
    ASSERT_EQ(l->GetArticulo().Cargar(*q), 1);
    l->GetArticulo().GetDesgloses().Cargar(*q, true);
    l->GetArticulo().GetDesgloses().Seleccionar(4);
    ASSERT_NE(l->GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
    ASSERT_EQ(l->GetArticulo().GetDesgloses().GetSeleccionado()->GetFactor(), 0);
    l->SetConcepto("Camisa");
    l->SetCantidad(2);
    l->SetPrecio(20);
    ticket.AgregarLinea(std::move(l));
    ticket.GuardarEnTransaccion(t.Db());
    EXPECT_EQ(Existencias(t),
              "CAJA=100 CAMISA=100 DOBLE=100 FILETE=100 MENU1=100 PACK1=100 PAN=100 SOPA=100 CAMISA/4=48");
}

namespace {

std::string FilasStock(TestDatabase& t, const std::string& sql) {
    auto q = t.NewQuery();
    q->SQL().Add(sql);
    q->Open();
    std::string fila;
    for (; !q->Eof(); q->Next()) {
        for (int i = 0; i < q->FieldCount(); ++i)
            fila += (i ? "," : "") + (q->Fields(i).IsNull() ? std::string("NULL") : q->Fields(i).AsString());
        fila += ";";
    }
    return fila;
}

std::string StockDe(TestDatabase& t, const std::string& articulo) {
    return t.Scalar("SELECT CAST(STOCK AS INTEGER) FROM ARTALMACEN WHERE ALMACEN_ = 'A1' AND ARTICULO_ = '" +
                    articulo + "'");
}

// A new sale `numero` of series 1 at till 1 (warehouse A1) for customer
// 30, one line of `cantidad` units of each article given.
void Venta(TTicket& ticket, int numero, double cantidad, std::initializer_list<const char*> articulos) {
    ticket.Limpiar();
    ticket.SetNumero(numero);
    ticket.SetNuevo(true);
    ticket.GetTurno().GetCaja().SetCodigo(1);
    ticket.GetTurno().GetCaja().GetSerie().SetCodigo(1);
    ticket.GetTurno().GetCaja().GetAlmacen().SetCodigo("A1");
    ticket.GetCliente().SetCodigo(30);
    ticket.SetFechaApertura(rtl::StrToDateTime("2026-03-02 12:00:00"));
    ticket.SetFechaCierre(rtl::StrToDateTime("2026-03-02 12:30:00"));
    for (const char* codigo : articulos) {
        auto l = std::make_unique<TLineaVenta>();
        l->GetArticulo().SetCodigo(codigo);
        l->GetArticulo().SetFactor(1);
        l->GetArticulo().SetAfectaStock(true);
        l->SetConcepto(codigo);
        l->SetCantidad(cantidad);
        l->SetPrecio(1);
        ticket.AgregarLinea(std::move(l));
    }
}

void DatosVenta(TestDatabase& t) {
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DTO, DEBE, HABER, SALDO) VALUES (30, 'Cliente', 0, 0, 0, 0);"
           "INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, PORCAJAS) VALUES ('U', 'Unidades', 'N');" +
           Articulo("AGUA", 1, "U") + Articulo("ROTO", 1, "U"));
    // A stock row that refuses every change: a store fails there after the
    // water's stock has moved.
    t.Exec("ALTER TABLE ARTALMACEN ADD CONSTRAINT CK_ROTO CHECK (ARTICULO_ <> 'ROTO' OR STOCK = 100)");
}

}  // namespace

TEST(StockTicketTest, EveryTicketStoredClearedAndStoredAgainMovesItsStockOnce) {
    TestDatabase t;
    DatosVenta(t);
    TTicket ticket;
    Venta(ticket, 1, 2, {"AGUA"});
    ticket.GuardarEnTransaccion(t.Db());
    EXPECT_EQ(StockDe(t, "AGUA"), "98");

    // The same object, cleared, for the next sale.
    Venta(ticket, 2, 2, {"AGUA"});
    ticket.GuardarEnTransaccion(t.Db());
    EXPECT_EQ(StockDe(t, "AGUA"), "96");

    // The stored sale changed and stored again: its old goods come back,
    // the new ones go.
    ticket.GetLinea(0)->SetCantidad(3);
    ticket.GuardarEnTransaccion(t.Db());
    EXPECT_EQ(StockDe(t, "AGUA"), "95");
    EXPECT_EQ(t.Count("TICKET"), 2);

    // A sale taken for stored that is not: refused, nothing written or moved.
    TTicket perdido;
    Venta(perdido, 8, 1, {"AGUA"});
    perdido.SetNuevo(false);
    try {
        perdido.GuardarEnTransaccion(t.Db());
        FAIL() << "a ticket that is not stored was updated";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "No se puede actualizar el ticket 1/8: no existe");
    }
    EXPECT_EQ(StockDe(t, "AGUA"), "95");
    EXPECT_EQ(t.Count("LINEAVENTA"), 2);

    // A store that fails after the water's stock moved leaves nothing of the
    // sale, and the sale stored again moves it once.
    Venta(ticket, 3, 2, {"AGUA", "ROTO"});
    EXPECT_THROW(ticket.GuardarEnTransaccion(t.Db()), std::exception);
    EXPECT_EQ(StockDe(t, "AGUA"), "95");
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM TICKET WHERE TICKET_ = 3"), "0");
    EXPECT_TRUE(ticket.GetNuevo());
    Venta(ticket, 3, 2, {"AGUA"});
    ticket.GuardarEnTransaccion(t.Db());
    EXPECT_EQ(StockDe(t, "AGUA"), "93");
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM LINEAVENTA WHERE TICKET_ = 3"), "1");
}

TEST(StockTicketTest, TheApplyOnceGuardBelongsToTheStoredTicketNotToTheObject) {
    TestDatabase t;
    DatosVenta(t);
    TTicket ticket;
    auto s = t.NewStatement();

    // Rolled back: the ticket is not applied, so it is applied next time.
    Venta(ticket, 1, 2, {"AGUA"});
    EXPECT_EQ(ticket.AplicarStock(*s), 1);
    t.Tr().Rollback();
    EXPECT_EQ(StockDe(t, "AGUA"), "100");
    EXPECT_EQ(ticket.AplicarStock(*s), 1);
    t.Tr().Commit();
    EXPECT_EQ(StockDe(t, "AGUA"), "98");

    // Cleared, and another ticket in the same object: it moves its own.
    Venta(ticket, 2, 1, {"AGUA"});
    EXPECT_EQ(ticket.AplicarStock(*s), 1);
    // A second object with the same ticket does not move it again.
    TTicket otro;
    Venta(otro, 2, 1, {"AGUA"});
    EXPECT_EQ(otro.AplicarStock(*s), 0);
    t.Tr().Commit();
    EXPECT_EQ(StockDe(t, "AGUA"), "97");

    // A stored ticket loaded into an object that applied another one.
    t.Exec("INSERT INTO TICKET (TICKET_, SERIE_, CAJA_, ALMACEN_, CLIENTE_, FECHAAPERTURA, FECHACIERRE) VALUES (9, 1, "
           "1, 'A1', 30, '2026-03-02 12:00:00', '2026-03-02 12:30:00');" +
           LineaStock(0, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, FACTORV, CODIGOMENU", "'AGUA', 'Agua', 4, 1, 1, '0'"));
    t.Exec("UPDATE LINEAVENTA SET TICKET_ = 9 WHERE TICKET_ = 7");
    Venta(ticket, 5, 1, {"AGUA"});
    EXPECT_EQ(ticket.AplicarStock(*s), 1);
    ticket.SetNumero(9);
    auto q = t.NewQuery();
    ASSERT_EQ(ticket.Cargar(*q), 1);
    EXPECT_EQ(ticket.RevertirStock(*s), 1);
    EXPECT_EQ(ticket.RevertirStock(*s), 0);
    t.Tr().Commit();
    EXPECT_EQ(StockDe(t, "AGUA"), "100");
}

TEST(StockTicketTest, AnUpdatedPointOfSaleInvoiceReplacesItsLinesAndMovesTheDifference) {
    TestDatabase t;
    DatosVenta(t);
    t.Exec(Articulo("PAN", 1, "U"));
    TFacturaTPV f;
    f.SetNumero(12);
    f.SetNuevo(true);
    f.GetTurno().GetCaja().SetCodigo(1);
    f.GetTurno().GetCaja().GetSerie().SetCodigo(6);
    f.GetTurno().GetCaja().GetAlmacen().SetCodigo("A1");
    f.GetCliente().SetCodigo(30);
    f.SetFechaCierre(rtl::StrToDateTime("2026-03-02 12:30:00"));
    auto linea = [](const char* codigo, double cantidad) {
        auto l = std::make_unique<TLineaVenta>();
        l->GetArticulo().SetCodigo(codigo);
        l->GetArticulo().SetFactor(1);
        l->GetArticulo().SetAfectaStock(true);
        l->SetConcepto(codigo);
        l->SetCantidad(cantidad);
        l->SetPrecio(2);
        l->CalcularImportes();
        return l;
    };
    f.AgregarLinea(linea("AGUA", 2));
    f.GuardarEnTransaccion(t.Db());
    EXPECT_EQ(StockDe(t, "AGUA"), "98");
    EXPECT_EQ(FilasStock(t, "SELECT FACTURA_, SERIE_, TIPO_FACTURA FROM FACTURA"), "12,6,1;");

    // Changed and stored again: the stored lines are replaced and only the
    // difference leaves the warehouse.
    f.GetLinea(0)->SetCantidad(5);
    f.GetLinea(0)->CalcularImportes();
    f.AgregarLinea(linea("PAN", 1));
    f.GuardarEnTransaccion(t.Db());
    EXPECT_EQ(StockDe(t, "AGUA"), "95");
    EXPECT_EQ(StockDe(t, "PAN"), "99");
    EXPECT_EQ(FilasStock(t, "SELECT NUM_LIN, ARTICULO_, CANTIDAD FROM LINEAFACTURA ORDER BY NUM_LIN"), "0,AGUA,5;1,PAN,1;");
    EXPECT_EQ(FilasStock(t, "SELECT IMPORTETOTAL FROM FACTURA"), "12;");
    EXPECT_EQ(t.Count("FACTURA"), 1);
}

TEST(StockTicketTest, LinesGoToTheTemporaryTableUnderTheTemporaryNumber) {
    TestDatabase t;
    TTicket ticket;
    ticket.SetNumero(45);
    ticket.GetTurno().GetCaja().SetCodigo(1);
    ticket.GetTurno().GetCaja().GetSerie().SetCodigo(2);
    auto l = std::make_unique<TLineaVenta>();
    l->GetArticulo().SetCodigo("HAMB");
    l->SetConcepto("Hamburguesa");
    l->SetCantidad(2);
    l->SetPrecio(8);
    l->SetComandaImpresa(true);
    l->SetOrdEnviado(1);
    l->GetArticulo().NuevoExtraComentario().NuevoComentario("Sin cebolla");
    ticket.AgregarLinea(std::move(l));
    auto s = t.NewStatement();
    ticket.SetLineasGuardadas(0);
    ticket.GetLinea(0)->GuardarEnTabla(*s, TTablaLineasTPV::Temporal);
    t.Tr().Commit();
    // No temporary number is ever set here: the rows go under 0, never under
    // the ticket's own number; the barcode column holds the article.
    EXPECT_EQ(FilasStock(t, "SELECT TICKET_, CAJA_, SERIE_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, COMANDAIMPRESA, "
                       "ORDENVIADO, UDS_COMANDA, CODBARRAS, ESEXTRA, NUM_LIN_REF FROM LINEAVENTA_TEMP ORDER BY NUM_LIN"),
              "0,1,2,0,HAMB,Hamburguesa,2,S,1,2,HAMB,NULL,NULL;"
              "0,1,2,1,NULL,Sin cebolla,2,S,0,2,HAMB,1,0;");
}

TEST(StockTicketTest, TheApplyOnceGuardHasNoLimitInATransactionAndEveryRollbackUndoesIt) {
    TestDatabase t;
    DatosVenta(t);
    t.Exec("UPDATE ARTALMACEN SET STOCK = 10000 WHERE ARTICULO_ = 'AGUA';");
    auto s = t.NewStatement();
    auto run = [&](const std::string& sql) {
        auto st = t.NewStatement();
        st->SQL().Add(sql);
        st->ExecQuery();
    };
    TTicket ticket;

    // A batch of many sales in one transaction: each stored and applied once.
    for (int numero = 1; numero <= 1100; ++numero) {
        Venta(ticket, numero, 1, {"AGUA"});
        ticket.Guardar(*s);
        ASSERT_EQ(ticket.AplicarStock(*s), 1) << numero;
    }
    EXPECT_EQ(ticket.AplicarStock(*s), 0);
    t.Tr().Commit();
    EXPECT_EQ(StockDe(t, "AGUA"), "8900");
    EXPECT_EQ(t.Count("TICKET"), 1100);

    // Rolled back while the transaction goes on: the sale is stored and
    // applied again, and its stock moves.
    t.Exec("UPDATE ARTALMACEN SET STOCK = 100 WHERE ARTICULO_ = 'AGUA';");
    Venta(ticket, 2001, 2, {"AGUA"});
    ticket.Guardar(*s);
    EXPECT_EQ(ticket.AplicarStock(*s), 1);
    t.Tr().RollbackRetaining();
    EXPECT_EQ(StockDe(t, "AGUA"), "100");
    ticket.SetNuevo(true);
    ticket.Guardar(*s);
    EXPECT_EQ(ticket.AplicarStock(*s), 1);
    EXPECT_EQ(ticket.AplicarStock(*s), 0);

    // Work undone back to a savepoint takes its marks with it; what was
    // applied before the savepoint stays applied.
    TTicket otro;
    run("SAVEPOINT VENTA");
    Venta(otro, 2002, 1, {"AGUA"});
    otro.Guardar(*s);
    EXPECT_EQ(otro.AplicarStock(*s), 1);
    run("ROLLBACK TO SAVEPOINT VENTA");
    EXPECT_EQ(StockDe(t, "AGUA"), "98");
    otro.SetNuevo(true);
    otro.Guardar(*s);
    EXPECT_EQ(otro.AplicarStock(*s), 1);
    EXPECT_EQ(ticket.AplicarStock(*s), 0);
    run("RELEASE SAVEPOINT VENTA");
    EXPECT_EQ(otro.AplicarStock(*s), 0);
    t.Tr().Commit();
    EXPECT_EQ(StockDe(t, "AGUA"), "97");
}

// A stored sale of a variant whose factor is 0 took the variant's stock by
// the article's factor; loaded again, giving it back (deleting the ticket,
// or storing a changed copy) moves the same stock back, and the article's
// own row stays as the sale left it.
TEST(StockTicketTest, AStoredSaleOfAVariantWithoutAFactorGivesBackWhatItTook) {
    struct Caso {
        const char* que;
        double cantidad;  // 0: deleted
        const char* existencias;
    } casos[] = {{"borrado", 0, "CAMISA=100 CAMISA/4=50"}, {"guardado con 3", 3, "CAMISA=100 CAMISA/4=44"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        TestDatabase t;
        TicketConStock(t);
        t.Exec("UPDATE ARTICULO SET FACTOR = 2 WHERE ARTICULO_ = 'CAMISA';"
               "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'M', 'M', 1);"
               "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'M', 4, 'CAMISA');");
        auto camisa = [&] {
            return "CAMISA=" + t.Scalar("SELECT CAST(STOCK AS INTEGER) FROM ARTALMACEN WHERE ARTICULO_ = 'CAMISA'") +
                   " CAMISA/4=" + t.Scalar("SELECT CAST(STOCK AS INTEGER) FROM DESG_ALMACEN WHERE DESGLOSE_ = 4");
        };
        auto q = t.NewQuery();
        {
            TTicket ticket;
            ticket.SetNumero(8);
            ticket.SetNuevo(true);
            ticket.GetTurno().GetCaja().SetCodigo(1);
            ticket.GetTurno().GetCaja().GetSerie().SetCodigo(1);
            ticket.GetTurno().GetCaja().GetAlmacen().SetCodigo("A1");
            ticket.GetCliente().SetCodigo(30);
            ticket.SetFechaApertura(rtl::StrToDateTime("2026-03-02 12:00:00"));
            ticket.SetFechaCierre(rtl::StrToDateTime("2026-03-02 12:30:00"));
            auto l = std::make_unique<TLineaVenta>();
            l->GetArticulo().SetCodigo("CAMISA");
            ASSERT_EQ(l->GetArticulo().Cargar(*q), 1);
            l->GetArticulo().GetDesgloses().Cargar(*q, true);
            l->GetArticulo().GetDesgloses().Seleccionar(4);
            l->SetConcepto("Camisa");
            l->SetCantidad(2);
            l->SetPrecio(20);
            ticket.AgregarLinea(std::move(l));
            ticket.GuardarEnTransaccion(t.Db());
        }
        // 2 x the article's factor (2) from the variant's row only.
        ASSERT_EQ(camisa(), "CAMISA=100 CAMISA/4=46");
        TTicket leido;
        leido.SetNumero(8);
        leido.GetTurno().GetCaja().GetSerie().SetCodigo(1);
        ASSERT_EQ(leido.Cargar(*q), 1);
        leido.SetNuevo(false);
        if (c.cantidad == 0) {
            auto s = t.NewStatement();
            leido.RevertirStock(*s);
            leido.Eliminar(*s);
            t.Tr().Commit();
        } else {
            leido.GetLinea(0)->SetCantidad(c.cantidad);
            leido.GuardarEnTransaccion(t.Db());
        }
        EXPECT_EQ(camisa(), c.existencias);
    }
}
