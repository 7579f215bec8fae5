// The stock movement of a stored ticket and its customer's rebates: an
// article sold by units with a factor, a variant whose factor is 0, a set
// menu returned, a pack; the movement undone; the family rebate found and
// recalculated, written on the line's own row and cleared on revert.
#include <gtest/gtest.h>

#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/pos/Ticket.h"
#include "business/receivables/Caja.h"
#include "business/receivables/Turno.h"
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
// DOBLE (factor 2), 2 of a CAMISA variant whose factor is 0, a set menu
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
    ticket.GetLinea(1)->GetArticulo().GetDesgloses().GetSeleccionado()->SetFactor(0);
    auto s = t.NewStatement();
    EXPECT_EQ(ticket.AplicarStock(*s), 1);
    t.Tr().Commit();
    // DOBLE: 3 x 2 on its line and 2 x 1 in the packs; PAN: 2 x 3 in the
    // packs; the variant: 2 x the article's factor, its article untouched;
    // the returned menu puts one of each dish back; CAJA by boxes.
    EXPECT_EQ(Existencias(t),
              "CAJA=96 CAMISA=100 DOBLE=92 FILETE=101 MENU1=100 PACK1=100 PAN=94 SOPA=101 CAMISA/4=48");
    // Applied once by this ticket: a second call moves nothing.
    EXPECT_EQ(ticket.AplicarStock(*s), 0);
    t.Tr().Commit();
    EXPECT_EQ(Existencias(t).substr(0, 12), "CAJA=96 CAMI");

    // The family rebate: found for DOBLE (not named in any rebate itself),
    // recalculated and written on the line's own row only.
    // 3 units of the family at 0.50 each.
    const std::string generado = t.Scalar("SELECT IMPORTE_GENERADO FROM RAPEL WHERE RAPEL_ = 1");
    EXPECT_EQ(generado, "1.5");
    EXPECT_EQ(t.Scalar("SELECT RAPEL_CODIGO FROM LINEAVENTA WHERE TICKET_ = 7 AND NUM_LIN = 0"), "1");
    EXPECT_EQ(t.Scalar("SELECT RAPEL_GENERADO FROM LINEAVENTA WHERE TICKET_ = 7 AND NUM_LIN = 0"), generado);
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM LINEAVENTA WHERE RAPEL_CODIGO IS NOT NULL"), "1");

    EXPECT_EQ(ticket.RevertirStock(*s), 1);
    t.Tr().Commit();
    EXPECT_EQ(Existencias(t), antes);
    EXPECT_EQ(t.Scalar("SELECT RAPEL_CODIGO FROM LINEAVENTA WHERE TICKET_ = 7 AND NUM_LIN = 0"), "0");
    EXPECT_EQ(ticket.RevertirStock(*s), 0);
}
