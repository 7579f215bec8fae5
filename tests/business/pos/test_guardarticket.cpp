// Storing tickets and point-of-sale invoices: the header row with its NULL
// rules, the lines numbered in list order, the payment split, the due date
// with the customer's balance moved from its stored value, the update that
// replaces them, the deletes and their refusals; and the whole store as one
// transaction: a failure at any step, or the process killed between the
// header and the lines, leaves nothing of the ticket.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/ValorPropiedad.h"
#include "business/catalogue/ExtraArticulo.h"
#include "business/catalogue/Grupo.h"
#include "business/catalogue/MenuTPV.h"
#include "business/catalogue/MonitorCocina.h"
#include "business/masterdata/Familia.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/Localizador.h"
#include "business/pos/Ticket.h"
#include "business/receivables/Caja.h"
#include "business/receivables/Turno.h"
#include "business/receivables/VencimientoTPV.h"
#include "platform/db/Database.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "tests/support/ErpDatabase.h"
#include "tests/support/ProcesoHija.h"

using testsupport::TestDatabase;

namespace {

// While an instance lives it is the installed reporter: the constructor swaps itself in and the
// destructor puts the previous one back, so it must be a local whose scope covers just the calls
// being watched. Errors and warnings land in the same list in the order they arrive, and a test
// can check both their number and their text.
class AvisosGuardados : public rtl::Reporter {
public:
    // SetReporter hands back the reporter it replaces. That pointer is kept without ownership, so
    // the earlier reporter has to outlive this object.
    AvisosGuardados() : anterior_(rtl::SetReporter(this)) {}
    ~AvisosGuardados() override { rtl::SetReporter(anterior_); }
    // Only the second string is kept; the other two are dropped, so tests compare message texts
    // alone.
    void Error(const std::string&, const std::string& t, const std::string&) override { avisos.push_back(t); }
    void Warning(const std::string&, const std::string& t) override { avisos.push_back(t); }
    void Info(const std::string&, const std::string&) override {}
    // Answers with the value the caller passed in, so a question raised during a test never waits
    // for a user.
    rtl::Answer Ask(const std::string&, const std::string&, rtl::Answer d, bool) override { return d; }
    std::vector<std::string> avisos;

private:
    rtl::Reporter* anterior_;
};

// A line that stops the store where the test wants: it raises an error, or
// kills its own process, instead of storing itself.
class TLineaQueFalla : public TLineaVenta {
public:
    // true kills the process, false throws. The two cases differ in who cleans up: after the
    // exception the store can still roll back, after the kill no code of the process runs.
    explicit TLineaQueFalla(bool matar) : FMatar(matar) {}
    // SIGKILL cannot be caught, so neither destructors nor a rollback get to run. Neither path
    // returns a value, and the statement and the table passed in are left untouched.
    int GuardarEnTabla(db::Statement&, TTablaLineasTPV) override {
        if (FMatar) raise(SIGKILL);
        throw rtl::Exception("disco lleno");
    }

private:
    bool FMatar;
};

// Rows the other helpers lean on. Customer 30 starts with all balances at zero, so an expected
// balance is simply the sum of what the test charged. Payment method 1 has an account of three
// blanks, which must be stored with a sale as NULL, while method 2 has a real account to contrast
// with it.
void DatosGuardar(TestDatabase& t) {
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DTO, DEBE, HABER, SALDO) VALUES (30, 'Cliente', 0, 0, 0, 0);"
           "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, CTACONTABLE) VALUES (1, 'Contado', '   ');"
           "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, CTACONTABLE) VALUES (2, 'Tarjeta', '5720001');"
           "INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);"
           "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('AGUA', 'Agua', 1);"
           "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('PAN', 'Pan', 1);");
}

// Builds a line in memory without touching the database. The article code doubles as the concept,
// which is why later expectations can show the same word in both columns. The result is a
// unique_ptr because the ticket takes the line over when it is added.
std::unique_ptr<TLineaVenta> LineaNueva(const std::string& articulo, double cantidad, double precio,
                                   const std::string& vendedor = "V1") {
    auto l = std::make_unique<TLineaVenta>();
    l->GetArticulo().SetCodigo(articulo);
    l->SetConcepto(articulo);
    l->SetCantidad(cantidad);
    l->SetPrecio(precio);
    l->SetIva(21);
    l->GetVendedor().SetVendedor(vendedor);
    return l;
}

// Ticket 45 of series 2 at till 1 for customer 30 (loaded before anyone
// else charges the customer), two lines, 25.00 charged to the account.
void TicketNuevo(TestDatabase& t, TTicket& ticket, int numero = 45) {
    // The till hangs from the shift, and the series and the warehouse hang from the till, so they
    // are all set through GetTurno().GetCaja().
    ticket.SetNumero(numero);
    // A document marked as new gets its header inserted; one that is not updates the row it
    // already has.
    ticket.SetNuevo(true);
    ticket.GetTurno().GetCaja().SetCodigo(1);
    ticket.GetTurno().GetCaja().GetSerie().SetCodigo(2);
    ticket.GetTurno().GetCaja().GetAlmacen().SetCodigo("A1");
    ticket.GetTurno().SetNumero(3);
    ticket.GetVendedor().SetVendedor("V1");
    ticket.GetCliente().SetCodigo(30);
    // The customer is read here, with its balance still at 0. A test that changes the stored
    // balance afterwards therefore has a stale copy in the ticket, which is the case the balance
    // checks need.
    auto q = t.NewQuery();
    ticket.GetCliente().Cargar(*q);
    ticket.SetNomCliente("Cliente");
    ticket.SetFechaCierre(rtl::StrToDateTime("2026-03-02 13:10:00"));
    // The two lines add up to the amount charged below: 2 x 5 + 1 x 15 = 25.
    ticket.AgregarLinea(LineaNueva("AGUA", 2, 5));
    ticket.AgregarLinea(LineaNueva("PAN", 1, 15));
    ticket.SetCuenta(25);
}

// Adds payment method `codigo` with an amount to the document's split.
void AnadirPago(TestDatabase& t, TDocumentoTPV& d, int codigo, double importe) {
    // AnadirImporte reads the payment method from the query's current row, so the query has to be
    // open on that row during the call and is closed only after it. Taking the base document type
    // lets tickets and invoices share the helper.
    auto q = t.NewQuery();
    q->SQL().Add("SELECT * FROM FORMAPAGO WHERE FORMAPAGO_ = " + std::to_string(codigo));
    q->Open();
    d.GetImportesFP()->AnadirImporte(*q, importe);
    d.GetImportesFP()->SetTotal(d.GetImportesFP()->GetTotal());
    q->Close();
}

// Turns a whole result into one string: fields split by commas, each row ended by a semicolon, no
// rows at all as an empty string. A NULL is written out as NULL while an empty text leaves nothing
// between its commas, so the two can be told apart. Queries that may return several rows need an
// ORDER BY, or the comparison depends on the order the engine picks.
std::string Filas(TestDatabase& t, const std::string& sql) {
    auto q = t.NewQuery();
    q->SQL().Add(sql);
    q->Open();
    std::string fila;
    for (; !q->Eof(); q->Next()) {
        // The separator goes before every field but the first, so two fields give "a,b;" with no
        // comma left hanging.
        for (int i = 0; i < q->FieldCount(); ++i)
            fila += (i ? "," : "") + (q->Fields(i).IsNull() ? std::string("NULL") : q->Fields(i).AsString());
        fila += ";";
    }
    return fila;
}

// Debit, credit and balance in that order: "35,0,35;" is a customer who owes 35 and has paid
// nothing.
std::string SaldoCliente(TestDatabase& t) { return Filas(t, "SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = 30"); }

// Eliminar works on the caller's statement and leaves the transaction open, so the commit here is
// what makes the deletion final. A refused deletion does not throw; it reports through the
// installed reporter, and the commit then has nothing to keep.
void EliminarDocumento(TestDatabase& t, TDocumentoTPV& d) {
    auto s = t.NewStatement();
    d.Eliminar(*s);
    t.Tr().Commit();
}

}  // namespace

TEST(GuardarTicketTest, ChargesTheStoredBalanceAndDeletingTheDueDatesRestoresIt) {
    TestDatabase t;
    DatosGuardar(t);
    TTicket ticket;
    TicketNuevo(t, ticket);
    // The due date is prepared in memory before the store, which then writes it and moves the
    // balance. A new ticket without this call charges nothing, even with an amount on account.
    ticket.CrearVencimiento(ticket.GetCuenta());
    // Another till charges the customer 10.00 after this ticket was opened.
    t.Exec("UPDATE CLIENTE SET DEBE = 10, SALDO = 10 WHERE CLIENTE_ = 30");

    // The stored debit is now 10 while the ticket's own copy of the customer still says 0. Adding
    // 25 to the stored value gives 35; adding it to the copy would give 25 and lose the other
    // till's charge.
    ticket.GuardarEnTransaccion(t.Db());

    EXPECT_EQ(SaldoCliente(t), "35,0,35;");
    EXPECT_DOUBLE_EQ(ticket.GetCliente().GetSaldo(), 35);
    // The concept carries till, series and number padded to 3, 4 and 7 digits: till 1, series 2,
    // ticket 45 become 001/0002/0000045.
    EXPECT_EQ(Filas(t, "SELECT V.CONCEPTO, V.IMPORTE, V.TIPO FROM VENCIMIENTO V"),
              "Vto. Ticket: 001/0002/0000045,25,T;");
    EXPECT_EQ(Filas(t, "SELECT NUMERO, DEBE FROM MOVIMIENTOCARTERA"), "1,25;");
    // This row ties the due date to its ticket by series, till and number.
    EXPECT_EQ(Filas(t, "SELECT CLIENTE_, SERIE_, CAJA_, TICKET_, NUMERO FROM VENCIMIENTOTPV"), "30,2,1,45,1;");
    EXPECT_FALSE(ticket.GetNuevo());

    auto s = t.NewStatement();
    // Takes back exactly this ticket's charge, 35 - 25 = 10, so what the other till charged stays.
    // The caller commits.
    ticket.EliminarVencimientos(*s);
    t.Tr().Commit();
    EXPECT_EQ(SaldoCliente(t), "10,0,10;");
    // Counts cannot be negative, so a sum of zero means that each of the tables is empty.
    EXPECT_EQ(t.Count("VENCIMIENTO") + t.Count("MOVIMIENTOCARTERA") + t.Count("VENCIMIENTOTPV"), 0);
}

TEST(GuardarTicketTest, StoresTheHeaderWithItsNullRulesAndTheLinesInListOrder) {
    TestDatabase t;
    DatosGuardar(t);
    TTicket ticket;
    TicketNuevo(t, ticket);
    ticket.GetVendedor().SetVendedor("  ");  // the first line's seller is taken
    // A blank loyalty card makes the card number NULL and takes the points with it: the 7 set on
    // the next line must not reach the row.
    ticket.SetNumTarjetaFidelizacion("   ");
    ticket.SetMovPuntosFidelizacion(7);
    // A corrected-ticket reference needs both halves. With number 0 there is no such ticket, so
    // the series 3 is stored as NULL as well.
    ticket.SetSerieTicketRect(3);
    ticket.SetNumeroTicketRect(0);
    // Half a day counted from the zero date is a time without a real day, so the column is stored
    // as NULL rather than as noon of that date.
    ticket.SetHoraImpCuenta(0.5);  // less than a day from the zero date
    // The blank identifier becomes NULL while the terminal's text is kept, so the rule depends on
    // the content and not on the column being set.
    ticket.SetId(" ");
    ticket.SetIdTerminal("T-9");
    auto lineas = ticket.TomarLineas();  // an empty position is skipped
    // The list is now AGUA, empty, PAN. The lines hold unique ownership, so the list has to be
    // taken out of the ticket, changed and moved back in.
    lineas.insert(lineas.begin() + 1, nullptr);
    ticket.PonerLineas(std::move(lineas));
    ticket.GuardarEnTransaccion(t.Db());

    // NUMLINEAS is 2 although the list has three positions, because the empty one does not count
    // as a line.
    EXPECT_EQ(Filas(t, "SELECT VENDEDOR_, LOCALIZADOR, TIPOLOCALIZADOR, NCOMENSALES, TFIDE_NUMERO_, TFIDE_MOV_PUNTOS, "
                      "SERIE_TICKET_RECT, NUMERO_TICKET_RECT, HORAIMPCUENTA, ID, ID_TERMINAL, NUMLINEAS, CAJA_, "
                      "ALMACEN_, IMPRESO, CUENTA FROM TICKET"),
              "V1,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,T-9,2,1,A1,S,25;");
    // The two numbers part ways after the gap: NUM_LIN runs without holes, 0 and 1, while
    // NUM_LIN_ART keeps the position in the list, so PAN at position 2 is stored as "1,2".
    EXPECT_EQ(Filas(t, "SELECT NUM_LIN, NUM_LIN_ART, ARTICULO_, CANTIDAD, CODIGOMENU, CODBARRAS, CAJA_, SERIE_ FROM "
                      "LINEAVENTA WHERE TICKET_ = 45 ORDER BY NUM_LIN"),
              "0,0,AGUA,2,0,NULL,1,2;1,2,PAN,1,0,NULL,1,2;");
    // No due date was made for the new ticket: nothing charged.
    EXPECT_EQ(t.Count("VENCIMIENTO"), 0);
    EXPECT_EQ(SaldoCliente(t), "0,0,0;");
}

TEST(GuardarTicketTest, ThePaymentSplitRoundTripsWithABlankAccountAsNull) {
    TestDatabase t;
    DatosGuardar(t);
    TTicket ticket;
    TicketNuevo(t, ticket);
    // Method 2 is added first on purpose: the rows are numbered in the order the payments were
    // added, not by method code, so method 2 gets number 0.
    AnadirPago(t, ticket, 2, 15);
    AnadirPago(t, ticket, 1, 10);
    ticket.GuardarEnTransaccion(t.Db());
    // The three blanks of method 1's account come out as NULL, and the descriptions are copied
    // into the split's own rows.
    EXPECT_EQ(Filas(t, "SELECT NUMERO, FORMAPAGO_, DESCFORMAPAGO, CTACONTABLEFP, IMPORTE FROM TICKET_FP ORDER BY NUMERO"),
              "0,2,Tarjeta,5720001,15;1,1,Contado,NULL,10;");
    // The header holds the total of the split, 15 + 10 = 25.
    EXPECT_EQ(Filas(t, "SELECT OTRASFP FROM TICKET"), "25;");

    // Both columns are changed after the sale so that the reload shows where each value comes
    // from: an old value was read from the sale's row, a new one from the payment method.
    t.Exec("UPDATE FORMAPAGO SET DESCRIPCION = 'Efectivo', CTACONTABLE = '5700000' WHERE FORMAPAGO_ = 1");
    TTicket leido;
    // Number and series are all that is set here before loading the ticket.
    leido.SetNumero(45);
    leido.GetTurno().GetCaja().GetSerie().SetCodigo(2);
    auto q = t.NewQuery();
    // Cargar reports the header rows found, so 1 means loaded. This is an ASSERT because the items
    // checked below do not exist if the load failed.
    ASSERT_EQ(leido.Cargar(*q), 1);
    ASSERT_EQ(leido.GetImportesFP()->GetNumItems(), 2);
    EXPECT_EQ(leido.GetImportesFP()->GetItem(0).FormaPago->GetCodigo(), 2);
    // The description stored with the sale; the method's account now.
    EXPECT_EQ(leido.GetImportesFP()->GetItem(1).FormaPago->GetDescripcion(), "Contado");
    EXPECT_EQ(leido.GetImportesFP()->GetItem(1).FormaPago->GetCtaContable(), "5700000");
    EXPECT_DOUBLE_EQ(leido.GetImportesFP()->GetTotal(), 25);
}

// A ticket or a point-of-sale invoice loaded from its stored row is a stored
// one: stored again, changed or not, it updates its row and replaces its
// lines, and a document of that number that is not stored loads nothing and
// stays as new as it was.
TEST(GuardarTicketTest, ALoadedDocumentIsAStoredOneAndStoresAgain) {
    for (bool factura : {false, true}) {
        SCOPED_TRACE(factura ? "factura" : "ticket");
        TestDatabase t;
        DatosGuardar(t);
        TTicket ticket;
        TFacturaTPV fac;
        // Both objects exist in each round, but just the one bound to this base reference is used,
        // so the same steps run on a ticket and on an invoice.
        TDocumentoTPV& d = factura ? static_cast<TDocumentoTPV&>(fac) : ticket;
        if (factura) {
            d.SetNumero(45);
            d.SetNuevo(true);
            d.GetTurno().GetCaja().SetCodigo(1);
            d.GetTurno().GetCaja().GetSerie().SetCodigo(2);
            d.GetCliente().SetCodigo(30);
            d.AgregarLinea(LineaNueva("PAN", 1, 20));
        } else {
            TicketNuevo(t, ticket);
        }
        d.GuardarEnTransaccion(t.Db());
        const std::string tabla = factura ? "FACTURA" : "TICKET";
        const std::string lineas = factura ? "LINEAFACTURA" : "LINEAVENTA";
        // Two lines for the ticket, one for the invoice. The later checks count from here, so they
        // do not depend on which of the two is running.
        const int antes = t.Count(lineas);
        ASSERT_EQ(t.Count(tabla), 1);

        TTicket ticketLeido;
        TFacturaTPV facLeida;
        TDocumentoTPV& leido = factura ? static_cast<TDocumentoTPV&>(facLeida) : ticketLeido;
        // Number 46 was never stored. The same object is used again for 45 afterwards, so the
        // failed load must not have marked it as stored.
        leido.SetNumero(46);
        leido.GetTurno().GetCaja().SetCodigo(1);
        leido.GetTurno().GetCaja().GetSerie().SetCodigo(2);
        auto q = t.NewQuery();
        ASSERT_EQ(leido.Cargar(*q), 0);
        EXPECT_TRUE(leido.GetNuevo());
        leido.SetNumero(45);
        ASSERT_EQ(leido.Cargar(*q), 1);
        EXPECT_FALSE(leido.GetNuevo());
        // The first round stores the document as it was loaded and the second adds one line. The
        // ticket must therefore have 2 and then 3 lines, the invoice 1 and then 2; lines added on
        // top of the old ones instead of replacing them would give more.
        for (int vez = 0; vez < 2; ++vez) {
            SCOPED_TRACE(vez);
            if (vez == 1) leido.AgregarLinea(LineaNueva("AGUA", 1, 3));
            std::string fallo;
            // The exception is turned into a string so that its text shows up in the failed
            // expectation and the remaining rounds still run.
            try {
                leido.GuardarEnTransaccion(t.Db());
            } catch (const std::exception& e) {
                fallo = e.what();
            }
            EXPECT_EQ(fallo, "");
            EXPECT_EQ(t.Count(tabla), 1);
            EXPECT_EQ(t.Count(lineas), antes + vez);
        }
    }
}

TEST(GuardarTicketTest, AnUpdateReplacesLinesSplitAndDueDateAndWithNothingChargedLeavesNone) {
    TestDatabase t;
    DatosGuardar(t);
    TTicket ticket;
    TicketNuevo(t, ticket);
    AnadirPago(t, ticket, 1, 25);
    ticket.CrearVencimiento(25);
    ticket.GuardarEnTransaccion(t.Db());
    ASSERT_EQ(SaldoCliente(t), "25,0,25;");

    // Charged 40 now, one line fewer, paid by card.
    ticket.TomarLineas();
    // Taking the lines out and dropping the returned list has just emptied the ticket. The new
    // line is worth 4 x 10 = 40, which matches the new amount charged.
    ticket.AgregarLinea(LineaNueva("PAN", 4, 10));
    ticket.SetCuenta(40);
    // AnadirPago adds to the split, so without this clearing the cash payment of 25 would stay
    // beside the new card payment.
    ticket.GetImportesFP()->Limpiar();
    AnadirPago(t, ticket, 2, 40);
    // No due date is prepared this time: updating a ticket that already has one makes the new one
    // from the amount on account.
    ticket.GuardarEnTransaccion(t.Db());
    // The old charge is taken back before the new one is added: 25 - 25 + 40 = 40. Adding alone
    // would leave 65.
    EXPECT_EQ(SaldoCliente(t), "40,0,40;");
    EXPECT_EQ(Filas(t, "SELECT IMPORTE FROM VENCIMIENTO"), "40;");
    EXPECT_EQ(Filas(t, "SELECT NUM_LIN, ARTICULO_ FROM LINEAVENTA"), "0,PAN;");
    EXPECT_EQ(Filas(t, "SELECT NUMERO, FORMAPAGO_ FROM TICKET_FP"), "0,2;");
    EXPECT_EQ(t.Count("TICKET"), 1);

    // With nothing charged the update removes the due date together with its movement and its link
    // to the ticket, and gives back the 40.
    ticket.SetCuenta(0);
    ticket.GuardarEnTransaccion(t.Db());
    EXPECT_EQ(t.Count("VENCIMIENTO") + t.Count("MOVIMIENTOCARTERA") + t.Count("VENCIMIENTOTPV"), 0);
    EXPECT_EQ(SaldoCliente(t), "0,0,0;");

    // Deleting the ticket leaves none of its rows.
    AvisosGuardados mudo;
    // The ticket has no due dates left by now, so nothing stands in the way of deleting it.
    EliminarDocumento(t, ticket);
    EXPECT_EQ(t.Count("TICKET") + t.Count("LINEAVENTA") + t.Count("TICKET_FP"), 0);
}

TEST(GuardarTicketTest, ADocumentWithACollectedOrRemittedDueDateIsNotDeleted) {
    struct TCaso {
        const char* que;
        const char* cambio;  // what happened to the due date since
        bool borrado;
    };
    // The first case is the control: a due date that has just its opening movement must not block
    // the deletion. The other two change one thing each, so a refusal can be put down to that
    // change.
    const TCaso casos[] = {
        {"only its first movement", "", true},
        {"a second movement", "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, HABER) "
                              "SELECT VENCIMIENTO_, 2, 20 FROM VENCIMIENTO",
         false},
        {"remitted", "UPDATE VENCIMIENTO SET REMESADO = 'S'", false},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.que);
        for (bool factura : {true, false}) {
            // Each of the six combinations gets its own database, so a document left behind by a
            // refusal cannot affect the next round.
            TestDatabase t;
            DatosGuardar(t);
            TTicket ticket;
            TFacturaTPV fac;
            TDocumentoTPV& d = factura ? static_cast<TDocumentoTPV&>(fac) : ticket;
            if (factura) {
                d.SetNumero(45);
                d.SetNuevo(true);
                d.GetTurno().GetCaja().SetCodigo(1);
                d.GetTurno().GetCaja().GetSerie().SetCodigo(2);
                d.GetCliente().SetCodigo(30);
                d.AgregarLinea(LineaNueva("PAN", 1, 20));
                // Set through the invoice variable and not through d, while the steps that follow
                // go through the shared base reference.
                fac.SetCuenta(20);
            } else {
                TicketNuevo(t, ticket);
            }
            d.CrearVencimiento(20);
            d.GuardarEnTransaccion(t.Db());
            // An empty text means that nothing happened to the due date, and no statement is run.
            if (*c.cambio) t.Exec(c.cambio);
            const std::string tabla = factura ? "FACTURA" : "TICKET";
            const std::string lineas = factura ? "LINEAFACTURA" : "LINEAVENTA";
            ASSERT_EQ(t.Count(tabla), 1);
            // Installed only after the store, so the list holds what the deletion reported and
            // nothing from before it.
            AvisosGuardados mudo;
            EliminarDocumento(t, d);
            EXPECT_EQ(t.Count(tabla), c.borrado ? 0 : 1) << tabla;
            // Compares two truth values: either all the lines are gone, or a refused deletion has
            // left lines in place.
            EXPECT_EQ(t.Count(lineas) == 0, c.borrado) << tabla;
            EXPECT_EQ(t.Count("VENCIMIENTO"), c.borrado ? 0 : 1) << tabla;
            // A deletion that goes through is silent and a refused one gives exactly one message.
            EXPECT_EQ(mudo.avisos.size(), c.borrado ? 0u : 1u) << tabla;
            if (!c.borrado && factura) {
                // The text names the invoice by series and number, padded to 4 and 7 digits,
                // without the till.
                EXPECT_EQ(mudo.avisos[0],
                          "No se puede eliminar la factura 0002/0000045 ya que tiene vencimientos cobrados y/o "
                          "remesados");
            }
        }
    }
}

TEST(GuardarTicketTest, AFailureAtAnyStepLeavesNothingOfTheTicket) {
    TestDatabase t;
    DatosGuardar(t);
    TTicket ticket;
    TicketNuevo(t, ticket);
    AnadirPago(t, ticket, 1, 25);
    ticket.CrearVencimiento(25);
    // Added third, behind two good lines, so the error comes when the store is already partly done
    // and there is something to roll back.
    ticket.AgregarLinea(std::make_unique<TLineaQueFalla>(false));
    EXPECT_THROW(ticket.GuardarEnTransaccion(t.Db()), rtl::Exception);
    EXPECT_EQ(t.Count("TICKET") + t.Count("LINEAVENTA") + t.Count("TICKET_FP") + t.Count("VENCIMIENTO"), 0);
    // The balance is checked apart from the row counts because it is a change to an existing
    // customer row, which an empty ticket table would not reveal.
    EXPECT_EQ(SaldoCliente(t), "0,0,0;");
    // The ticket must still count as new after the failure. If it were marked as stored, a second
    // try would update a row that does not exist.
    EXPECT_TRUE(ticket.GetNuevo());
}

// The child of the kill test: "<database>" stores ticket 45 there and is
// killed by its first line, once the header is written.
TEST(GuardarTicketInterrumpido, DISABLED_Hija) {
    // The DISABLED_ prefix keeps the test out of normal runs, and this variable guards it when
    // disabled tests are run on purpose. Its value is the database to open.
    const char* orden = std::getenv("SHOPBRIDGE_PRUEBA_HIJA");
    if (!orden) GTEST_SKIP() << "only run as the child of the interrupted-store test";
    db::Database d;
    d.SetDatabaseName(orden);
    d.Open();
    // Declared after the database, so it would be destroyed before it. The options let it read the
    // latest committed rows and make a lock conflict fail at once instead of waiting.
    db::Transaction tr(d, {"read_committed", "rec_version", "nowait"});
    TTicket ticket;
    ticket.SetNumero(45);
    ticket.SetNuevo(true);
    ticket.GetTurno().GetCaja().SetCodigo(1);
    ticket.GetTurno().GetCaja().GetSerie().SetCodigo(2);
    ticket.GetCliente().SetCodigo(30);
    // The killing line comes first, so the process ends before any line is stored. The good line
    // after it is there to be missing from the database.
    ticket.AgregarLinea(std::make_unique<TLineaQueFalla>(true));
    ticket.AgregarLinea(LineaNueva("PAN", 1, 15));
    ticket.SetCuenta(25);
    ticket.CrearVencimiento(25);
    // This call does not return.
    ticket.GuardarEnTransaccion(d);
}

TEST(GuardarTicketInterrumpido, AStoreKilledBetweenTheHeaderAndTheLinesLeavesNothing) {
    TestDatabase t;
    DatosGuardar(t);
    // It must be closed before the child starts, or the child could not open the same file and
    // would never reach the store.
    t.Db().Close();  // the engine opens a database for one process at a time
    {
        // The name has to match the suite and test names of the child above, joined by a dot. The
        // inner block destroys the child object before the database is opened again.
        procesohija::THija hija("GuardarTicketInterrumpido.DISABLED_Hija", t.Path());
        // Checked before looking at the tables: a child that was skipped or failed early would
        // leave them just as empty and prove nothing.
        ASSERT_TRUE(hija.Muerta());
    }
    t.Db().Open();
    EXPECT_EQ(t.Count("TICKET") + t.Count("LINEAVENTA") + t.Count("TICKET_FP") + t.Count("VENCIMIENTO") +
                  t.Count("VENCIMIENTOTPV") + t.Count("MOVIMIENTOCARTERA"),
              0);
    EXPECT_EQ(SaldoCliente(t), "0,0,0;");
    // The same ticket stored again goes through whole.
    TTicket ticket;
    TicketNuevo(t, ticket);
    ticket.CrearVencimiento(25);
    // Number 45 can be inserted again only because the killed store left no header behind, and the
    // balance of 25 shows that the charge was made once.
    ticket.GuardarEnTransaccion(t.Db());
    EXPECT_EQ(t.Count("TICKET"), 1);
    EXPECT_EQ(t.Count("LINEAVENTA"), 2);
    EXPECT_EQ(SaldoCliente(t), "25,0,25;");
}

namespace {

// Parked ticket 5 of series 2 at till 1, at place M01 (tariff 3) with 4
// diners, found by its global identifier GUID-9: two lines, whose kitchen
// orders are in preparation states 1 and 3.
void Aparcado(TestDatabase& t) {
    // The tariff belongs to the place and not to the ticket row, so it can reach a loaded ticket
    // only through LOCALIZADOR. Kitchen rows are tied to the parked lines by ticket, series, till
    // and line number. The first line is marked as printed for the kitchen and the second is not.
    t.Exec("INSERT INTO LOCALIZADOR (LOCALIZADOR_, TIPO, TARIFA) VALUES ('M01', 'MESA', '3');"
           "INSERT INTO TICKET_APARCADO (TICKET_, CAJA_, SERIE_, ALMACEN_, TURNO, VENDEDOR_, NOMVENDEDOR, CLIENTE_, "
           "NOMCLI, LOCALIZADOR, TIPOLOCALIZADOR, NCOMENSALES, FECHAAPERTURA, FECHACIERRE, IMPRESO, VALIDADO, ID, "
           "CUENTA) VALUES (5, 1, 2, 'A1', 3, 'V1', 'Ana', 30, 'Cliente', 'M01', 'MESA', 4, "
           "'2026-03-02 12:00:00', '2026-03-02 13:00:00', 'N', 'S', 'GUID-9', 0);"
           "INSERT INTO LINEAVENTA_APARCADO (TICKET_, CAJA_, SERIE_, NUM_LIN, VENDEDOR_, ARTICULO_, CONCEPTO, "
           "CANTIDAD, PRECIO, IVA_, CODIGOMENU, ESEXTRA, NUM_LIN_ART, COMANDAIMPRESA) VALUES "
           "(5, 1, 2, 0, 'V1', 'AGUA', 'Agua', 2, 1.5, 1, '0', 0, 0, 'S');"
           "INSERT INTO LINEAVENTA_APARCADO (TICKET_, CAJA_, SERIE_, NUM_LIN, VENDEDOR_, ARTICULO_, CONCEPTO, "
           "CANTIDAD, PRECIO, IVA_, CODIGOMENU, ESEXTRA, NUM_LIN_ART, COMANDAIMPRESA) VALUES "
           "(5, 1, 2, 1, 'V1', 'PAN', 'Pan', 1, 2, 1, '0', 0, 1, 'N');"
           "INSERT INTO LINEACOMANDA (IDLIN_COMANDA, TICKET_APARCADO, SERIE_APARCADO, CAJA_APARCADO, NUM_LIN, "
           "ESTADO_PREP) VALUES (1, 5, 2, 1, 0, 1);"
           "INSERT INTO LINEACOMANDA (IDLIN_COMANDA, TICKET_APARCADO, SERIE_APARCADO, CAJA_APARCADO, NUM_LIN, "
           "ESTADO_PREP) VALUES (2, 5, 2, 1, 1, 3);");
}

}  // namespace

TEST(TicketAparcadoTest, AParkedTicketLoadedByItsGuidIsIssuedAndItsParkedRowsGo) {
    TestDatabase t;
    DatosGuardar(t);
    Aparcado(t);
    TTicket ticket;
    ticket.SetId("GUID-9");
    auto q = t.NewQuery();
    // The identifier is the only thing set before the load; series, till and number all come from
    // the row found. The result is 2, the number of lines, not of headers.
    ASSERT_EQ(ticket.CargarAparcadoPorGuid(*q), 2);
    EXPECT_TRUE(ticket.GetEsAparcado());
    // One state stands for the whole ticket: its lines are in states 1 and 3, and the ticket
    // reports 3.
    EXPECT_EQ(ticket.GetEstadoPreparacion(), "3");
    EXPECT_EQ(ticket.GetLocalizador().GetTarifa(), "3");
    EXPECT_EQ(ticket.GetLocalizador().GetNComensales(), 4);
    // The parked identity is kept apart from the ticket's own number, so the ticket can take a
    // sales number and still know which parked rows to remove.
    EXPECT_EQ(ticket.GetTicketAparcado(), 5);
    EXPECT_EQ(ticket.GetSerieAparcado(), 2);
    EXPECT_EQ(ticket.GetCajaAparcado(), 1);
    // The parked row's VALIDADO goes into a field of its own. The sale itself is not validated
    // yet, and the issued row must say N.
    EXPECT_FALSE(ticket.GetValidado());
    EXPECT_TRUE(ticket.GetValidadoAparcado());
    ASSERT_EQ(ticket.GetNumPosiciones(), 2);
    EXPECT_TRUE(ticket.GetLinea(0)->GetComandaImpresa());

    // Issued: the first free number of its series, paid by card.
    EXPECT_EQ(ticket.PrimerNumeroLibre(*q).AsInteger(), 1);
    // The ticket came from a parked row, but the sale has no row of its own yet, so it has to be
    // inserted.
    ticket.SetNuevo(true);
    // Covers the two lines: 2 x 1.5 + 1 x 2 = 5.
    AnadirPago(t, ticket, 2, 5);
    ticket.GuardarEnTransaccion(t.Db());

    EXPECT_EQ(Filas(t, "SELECT TICKET_, SERIE_, CAJA_, LOCALIZADOR, TIPOLOCALIZADOR, NCOMENSALES, ID, TFIDE_NUMERO_, "
                       "SERIE_TICKET_RECT, HORAIMPCUENTA, NUMLINEAS, VALIDADO FROM TICKET"),
              "1,2,1,M01,MESA,4,GUID-9,NULL,NULL,NULL,2,N;");
    EXPECT_EQ(Filas(t, "SELECT NUM_LIN, ARTICULO_, CANTIDAD FROM LINEAVENTA WHERE TICKET_ = 1 AND SERIE_ = 2 "
                       "ORDER BY NUM_LIN"),
              "0,AGUA,2;1,PAN,1;");
    EXPECT_EQ(Filas(t, "SELECT TICKET_, NUMERO, FORMAPAGO_, IMPORTE FROM TICKET_FP"), "1,0,2,5;");
    // The parked rows go in the same store that writes the sale, with no separate call, and the
    // ticket stops counting as parked.
    EXPECT_EQ(t.Count("TICKET_APARCADO") + t.Count("LINEAVENTA_APARCADO"), 0);
    EXPECT_FALSE(ticket.GetEsAparcado());
    EXPECT_EQ(ticket.GetNumero(), 1);
    // Nothing charged to the account: no due date.
    EXPECT_EQ(t.Count("VENCIMIENTO"), 0);
}

TEST(TicketAparcadoTest, ParkingStoresHeaderAndLinesUnderTheParkedNumber) {
    TestDatabase t;
    DatosGuardar(t);
    TTicket ticket;
    TicketNuevo(t, ticket);
    auto s = t.NewStatement();
    // Without a parked number nothing is written.
    EXPECT_THROW(ticket.ActualizarAparcado(*s), rtl::Exception);
    EXPECT_EQ(t.Count("LINEAVENTA_APARCADO"), 0);

    auto q = t.NewQuery();
    // The number is used up by the call itself and not by storing a ticket, so two calls in a row
    // give different numbers even though nothing was parked in between.
    const int32_t primero = ticket.SiguienteIdAparcado(*q);
    const int32_t numero = ticket.SiguienteIdAparcado(*q);
    EXPECT_NE(primero, numero);
    // The order is number, series, till.
    ticket.SetAparcado(numero, 2, 1);
    ticket.SetTicketDef(99);  // no such ticket: forgotten
    ticket.SetSerieDef(2);
    auto lineas = ticket.TomarLineas();  // an empty position is passed over
    // With the gap in front, AGUA sits at position 1 and PAN at 2, so they are stored as "0,1" and
    // "1,2": line numbers without holes beside list positions.
    lineas.insert(lineas.begin(), nullptr);
    ticket.PonerLineas(std::move(lineas));
    EXPECT_EQ(ticket.ActualizarAparcado(*s), 1);
    EXPECT_EQ(ticket.ActualizarAparcado(*s), 1);  // stored again: updated, lines replaced
    t.Tr().Commit();
    // A reference to a ticket that does not exist takes its series with it: both columns are NULL,
    // and the object in memory forgets the number too.
    EXPECT_EQ(Filas(t, "SELECT TICKET_DEF, SERIE_DEF, LOCALIZADOR, NUMLINEAS, CAJA_ FROM TICKET_APARCADO"),
              "NULL,NULL,NULL,2,1;");
    EXPECT_EQ(Filas(t, "SELECT NUM_LIN, NUM_LIN_ART, ARTICULO_ FROM LINEAVENTA_APARCADO ORDER BY NUM_LIN"),
              "0,1,AGUA;1,2,PAN;");
    EXPECT_EQ(ticket.GetTicketDef(), 0);

    // Returns the lines marked. Each one also records its full quantity as sent to the kitchen, 2
    // for AGUA and 1 for PAN.
    EXPECT_EQ(ticket.MarcarComandaImpresa(*s), 2);
    t.Tr().Commit();
    EXPECT_EQ(Filas(t, "SELECT COMANDAIMPRESA, UDS_COMANDA FROM LINEAVENTA_APARCADO ORDER BY NUM_LIN"), "S,2;S,1;");

    TTicket leido;
    leido.SetNumero(numero);
    leido.GetTurno().GetCaja().GetSerie().SetCodigo(2);
    // Parked tickets are looked up by parked number and series; the result again counts the two
    // lines.
    ASSERT_EQ(leido.CargarAparcado(*q), 2);
    EXPECT_EQ(leido.GetEstadoPreparacion(), "0");  // no kitchen order
    EXPECT_EQ(leido.GetLocalizador().GetTarifa(), "");
    EXPECT_EQ(leido.GetNumPosiciones(), 2);
}

TEST(TicketReservadoTest, TheFirstFreeNumberSkipsNumbersBelowOne) {
    struct TCaso {
        const char* guardados;
        int32_t libre;
    };
    // A gap is filled before the end is extended: 1, 2, 4 gives 3, and 1, 2, 3 gives 4. Zero and
    // negative numbers are ignored as starting points, so -5, 0, 2 gives 1 and not -4.
    const TCaso casos[] = {{"", 1}, {"1,2,4", 3}, {"1,2,3", 4}, {"0,1,2", 3}, {"-5,0,2", 1}};
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.guardados);
        TestDatabase t;
        // An empty list makes the loop run zero times, so the first case works on an empty table.
        std::stringstream numeros(c.guardados);
        std::string n;
        while (std::getline(numeros, n, ','))
            t.Exec("INSERT INTO TICKET_RESERVADO (TICKET_) VALUES (" + n + ")");
        TTicket ticket;
        auto q = t.NewQuery();
        EXPECT_EQ(ticket.PrimerNumeroLibreReservado(*q), c.libre);
        // The number found is also set in the ticket, ready for storing.
        EXPECT_EQ(ticket.GetNumero(), c.libre);
    }
}

TEST(TicketReservadoTest, AReservedTicketIsStoredReadBackAndDeleted) {
    TestDatabase t;
    DatosGuardar(t);
    t.Exec("INSERT INTO TICKET_RESERVADO (TICKET_) VALUES (0);"
           "INSERT INTO TICKET_RESERVADO (TICKET_) VALUES (1);"
           "INSERT INTO TICKET_RESERVADO (TICKET_) VALUES (2);");
    TTicket ticket;
    TicketNuevo(t, ticket);
    auto q = t.NewQuery();
    // The number 45 from the helper is replaced by 3, the first one free after the rows 0, 1 and 2
    // inserted above.
    ASSERT_EQ(ticket.PrimerNumeroLibreReservado(*q), 3);
    auto s = t.NewStatement();
    // The same call serves for the first store and for a repeat, and returns 1, the header row,
    // each time.
    EXPECT_EQ(ticket.ActualizarReservado(*s), 1);
    // Saved again: the lines are replaced, numbered from 0 again.
    EXPECT_EQ(ticket.ActualizarReservado(*s), 1);
    t.Tr().Commit();
    EXPECT_EQ(Filas(t, "SELECT TICKET_, CAJA_, CLIENTE_, LOCALIZADOR, NUMLINEAS, CUENTA FROM TICKET_RESERVADO WHERE "
                       "TICKET_ = 3"),
              "3,1,30,NULL,2,25;");
    EXPECT_EQ(Filas(t, "SELECT NUM_LIN, NUM_LIN_ART, ARTICULO_ FROM LINEAVENTA_RESERVADO ORDER BY NUM_LIN"),
              "0,0,AGUA;1,1,PAN;");

    TTicket leido;
    // Reserved tickets are found by number alone; no series is set here.
    leido.SetNumero(3);
    // Returns 1 for the header although two lines are read, unlike CargarAparcado, whose result
    // counts the lines.
    ASSERT_EQ(leido.CargarReservado(*q), 1);
    EXPECT_EQ(leido.GetCliente().GetCodigo(), 30);
    EXPECT_DOUBLE_EQ(leido.GetCuenta(), 25);
    ASSERT_EQ(leido.GetNumPosiciones(), 2);
    EXPECT_EQ(leido.GetLinea(1)->GetArticulo().GetCodigo(), "PAN");

    TTicket ausente;
    ausente.SetNumero(9);
    EXPECT_EQ(ausente.CargarReservado(*q), 0);

    EXPECT_EQ(leido.EliminarReservado(*s), 1);
    t.Tr().Commit();
    EXPECT_EQ(t.Count("LINEAVENTA_RESERVADO"), 0);
    // The three rows that were there at the start remain, so the deletion reached only ticket 3
    // and its lines.
    EXPECT_EQ(t.Count("TICKET_RESERVADO"), 3);
}

TEST(GuardarTicketTest, SingleColumnUpdatesAndAClearedTicketReusedForTheNextSale) {
    TestDatabase t;
    DatosGuardar(t);
    TTicket ticket;
    TicketNuevo(t, ticket);
    ticket.SetId("GUID-1");
    ticket.SetIdTicketBai(8);
    ticket.SetReferencia("R-1");
    AnadirPago(t, ticket, 1, 25);
    ticket.GuardarEnTransaccion(t.Db());

    auto s = t.NewStatement();
    // These setters change memory only. The overloads below that take a statement write the
    // current values to the stored row and return the rows changed.
    ticket.SetContado(30);
    ticket.SetCambio(5);
    ticket.SetObservaciones("Sin hielo");
    ticket.SetEnviadoEmail(true);
    ticket.SetIdTicketBai(9);
    EXPECT_EQ(ticket.SetContado(*s), 1);
    EXPECT_EQ(ticket.SetCambio(*s), 1);
    EXPECT_EQ(ticket.SetEnviadoEmail(*s), 1);
    EXPECT_EQ(ticket.GuardarIdTicketBai(*s), 1);
    t.Tr().Commit();
    // No call above is named after OBSERVACIONES, yet its text is stored: one of the single-column
    // updates carries it along.
    EXPECT_EQ(Filas(t, "SELECT CONTADO, CAMBIO, OBSERVACIONES, ENVIADO_EMAIL, TICKETBAI_ID FROM TICKET"),
              "30,5,Sin hielo,S,9;");

    // Cleared and reused: the next sale stores nothing of this one.
    ticket.Limpiar();
    EXPECT_TRUE(ticket.GetImpreso());
    EXPECT_EQ(ticket.GetEstadoPreparacion(), "0");
    // Clearing also resets the number, so the update finds no row and returns 0 instead of
    // touching ticket 45.
    EXPECT_EQ(ticket.SetContado(*s), 0);  // ticket 0 is not stored
    TicketNuevo(t, ticket, 46);
    ticket.SetCuenta(0);
    ticket.GuardarEnTransaccion(t.Db());
    // What was set for the first sale is gone, each column in its own empty form: NULL for the
    // identifier, 0 for the numbers, an empty text for the reference.
    EXPECT_EQ(Filas(t, "SELECT ID, TICKETBAI_ID, REFERENCIA, OTRASFP FROM TICKET WHERE TICKET_ = 46"), "NULL,0,,0;");
    // The payment split was cleared too, so the second sale adds no row and the only one left
    // belongs to ticket 45.
    EXPECT_EQ(Filas(t, "SELECT TICKET_ FROM TICKET_FP"), "45;");
}

namespace {

// Returns the article it was given, so the code can be set in the same expression that creates the
// dish.
TArticulo& ConMonitor(TArticulo& a, const std::string& monitor) {
    auto m = std::make_unique<TMonitorCocina>();
    m->SetCodigo(monitor);
    a.AgregarMonitor(std::move(m));
    return a;
}

}  // namespace

TEST(ComandaTest, KitchenOrderRowsWithExtrasAndCommentsKeepTheirRowsId) {
    TestDatabase t;
    DatosGuardar(t);
    TTicket ticket;
    TicketNuevo(t, ticket);
    ticket.SetAparcado(5, 2, 1);
    // A burger of 3 units, 1 already sent, with cheese and a comment.
    auto hamb = LineaNueva("HAMB", 3, 8);
    // The kitchen gets only the units still to send, 3 - 1 = 2, in the burger's row. Its cheese
    // and its comment are written with the line's full 3 units.
    hamb->SetUdsComanda(1);
    TExtraArticulo& queso = hamb->GetArticulo().NuevoExtraArticulo();
    queso.GetArticulo()->SetCodigo("QUESO");
    queso.GetArticulo()->SetNombre("Queso");
    queso.GrupoExtra = "G1";
    hamb->GetArticulo().NuevoExtraComentario().NuevoComentario("Sin cebolla");
    // A menu of two courses: soup and salad (for another monitor), steak
    // (with its extra) and fish (already printed).
    auto menu = LineaNueva("MENU1", 1, 12);
    menu->Menu = std::make_unique<TMenuTPV>();
    TGrupo& primeros = menu->Menu->NuevoGrupo();
    primeros.SetGrupo("Primeros");
    // The monitor decides which dishes are sent. Only M1 is asked for below, so the salad at BARRA
    // gives no row, and the fish is left out because it is already printed.
    ConMonitor(primeros.NuevoArticulo(), "M1").SetCodigo("SOPA");
    ConMonitor(primeros.NuevoArticulo(), "BARRA").SetCodigo("ENSALADA");
    TGrupo& segundos = menu->Menu->NuevoGrupo();
    segundos.SetGrupo("Segundos");
    TArticulo& filete = ConMonitor(segundos.NuevoArticulo(), "M1");
    filete.SetCodigo("FILETE");
    filete.NuevoExtraComentario().NuevoComentario("Poco hecho");
    TArticulo& pescado = ConMonitor(segundos.NuevoArticulo(), "M1");
    pescado.SetCodigo("PESCADO");
    pescado.SetComandaImpresa(true);
    ticket.TomarLineas();
    ticket.AgregarLinea(std::move(hamb));
    ticket.AgregarLinea(std::move(menu));

    auto s = t.NewStatement();
    // The next value drawn is 41, which makes the identifiers below predictable.
    t.Exec("SET GENERATOR IDLIN_COMANDA TO 40");
    // The arguments are the monitor and the number of this sending; both are stored in every row
    // written.
    for (int i = 0; i < ticket.GetNumPosiciones(); ++i) ticket.GetLinea(i)->InsertarLineaComanda(*s, "M1", 7);
    t.Tr().Commit();
    // Extras and comments share the identifier of their dish: 41 covers the burger, its cheese and
    // its comment. The menu line has no row of its own, only its dishes do, numbered 1000 in the
    // first group and 2000 in the second. Dishes had only a code set, so their concept is empty,
    // and comments have no article.
    EXPECT_EQ(Filas(t, "SELECT IDLIN_COMANDA, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, ESEXTRA, GRUPO, "
                       "TICKET_APARCADO, IDENVIO_COMANDA, CODMON_ FROM LINEACOMANDA ORDER BY IDLIN_COMANDA, ESEXTRA, "
                       "CONCEPTO"),
              "41,0,HAMB,HAMB,2,NULL,,5,7,M1;"
              "41,0,QUESO,Queso,3,1,,5,7,M1;"
              "41,0,NULL,Sin cebolla,3,1,,5,7,M1;"
              "42,1000,SOPA,,1,NULL,Primeros,5,7,M1;"
              "43,2000,FILETE,,1,NULL,Segundos,5,7,M1;"
              "43,2000,NULL,Poco hecho,1,1,Segundos,5,7,M1;");

    // The comments already used on the family's sold lines.
    t.Exec("INSERT INTO LINEAVENTA (TICKET_, SERIE_, NUM_LIN, FAMILIA_, COMENTARIO) VALUES (1, 1, 0, 'BEB', 'Frio');"
           "INSERT INTO LINEAVENTA (TICKET_, SERIE_, NUM_LIN, FAMILIA_, COMENTARIO) VALUES (1, 1, 1, 'BEB', '');"
           "INSERT INTO LINEAVENTA (TICKET_, SERIE_, NUM_LIN, FAMILIA_, COMENTARIO) VALUES (1, 1, 2, 'CAR', 'Al punto');"
           "INSERT INTO LINEAVENTA (TICKET_, SERIE_, NUM_LIN, FAMILIA_, COMENTARIO) VALUES (1, 1, 3, 'BEB', 'Con hielo');");
    auto q = t.NewQuery();
    TLineaVenta bebida;
    bebida.GetArticulo().Familia->SetCodigo("BEB");
    // Family BEB has three sold lines, but the one with an empty comment does not count, which
    // leaves 2. The query stays open on the first comment so the caller can read it, and must be
    // closed before it is used again.
    EXPECT_EQ(bebida.CargarComentariosFamilia(*q), 2);
    EXPECT_EQ(q->FieldByName("COMENTARIO").AsString(), "Con hielo");
    q->Close();
    TLineaVenta sinFamilia;
    // Without a family the search is not narrowed: both comments of BEB and the one of CAR make 3.
    EXPECT_EQ(sinFamilia.CargarComentariosFamilia(*q), 3);
    q->Close();
}

namespace {

// A shirt sold as its variant 4 (size M), which counts as two units of
// stock; the warehouse holds 100 shirts and 50 of that variant.
void CamisaTalla(TestDatabase& t) {
    // The factor 2 of the variant differs from the article's own factor 1, so a wrong source for
    // the factor shows up in the stock: one shirt must take 2 units, not 1.
    t.Exec("INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE) VALUES ('V1', 'Ana');"
           "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE) VALUES ('V2', 'Luis');"
           "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');"
           "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('CAMISA', 'Camisa', 1, 1, "
           "'S');"
           "INSERT INTO ART_PROP VALUES ('CAMISA', 'TALLA');"
           "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (4, 'CAMISA', 2);"
           "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CAMISA', 'A1', 100);"
           "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A1', 4, 'CAMISA', 50);");
}

std::unique_ptr<TLineaVenta> LineaCamisa() {
    // Sold by V2 while the ticket belongs to V1, so a line that took the ticket's seller would be
    // noticed.
    auto l = LineaNueva("CAMISA", 1, 20, "V2");
    auto v = std::make_unique<TDesglose>();
    v->SetDesglose(4);
    v->SetFactor(2);
    auto valor = std::make_unique<TValorPropiedad>();
    valor->SetValor("M");
    valor->SetDescripcion("M");
    auto propiedad = std::make_unique<TPropiedad>();
    propiedad->SetCodigo("TALLA");
    v->AgregarValor(std::move(valor), std::move(propiedad));
    // The variant already exists in the database, and it is the selected one, which is how the
    // line knows which variant was sold.
    v->SetNuevo(false);
    v->Seleccionado = true;
    l->GetArticulo().GetDesgloses().Agregar(std::move(v));
    return l;
}

// A sale held at a table: water with a discount, printed for the kitchen
// and sent in order 1 with one unit of the two; the shirt; a menu whose
// soup is printed and sent, and whose steak is not.
void TicketDeMesa(TestDatabase& t, TTicket& ticket) {
    TicketNuevo(t, ticket);
    // Drops the two lines of the helper but keeps the rest of the ticket's header.
    ticket.TomarLineas();
    auto agua = LineaNueva("AGUA", 2, 1.5);
    // The discount is the amount for the whole line; over 2 units it reads back as 1.5 each.
    agua->SetImporteDto(3);
    agua->SetComandaImpresa(true);
    agua->SetUdsComanda(1);
    agua->SetOrdEnviado(1);
    ticket.AgregarLinea(std::move(agua));
    ticket.AgregarLinea(LineaCamisa());
    auto menu = LineaNueva("MENU1", 1, 12);
    menu->SetUdsComanda(1);
    menu->Menu = std::make_unique<TMenuTPV>();
    TGrupo& primeros = menu->Menu->NuevoGrupo();
    primeros.SetGrupo("Primeros");
    TArticulo& sopa = primeros.NuevoArticulo();
    sopa.SetCodigo("SOPA");
    sopa.SetComandaImpresa(true);
    sopa.SetOrdenEnviado(true);
    TGrupo& segundos = menu->Menu->NuevoGrupo();
    segundos.SetGrupo("Segundos");
    segundos.NuevoArticulo().SetCodigo("FILETE");
    ticket.AgregarLinea(std::move(menu));
}

}  // namespace

TEST(TicketAparcadoTest, AParkedTicketReloadedAndParkedAgainKeepsWhatTheKitchenKnows) {
    TestDatabase t;
    DatosGuardar(t);
    CamisaTalla(t);
    TTicket ticket;
    TicketDeMesa(t, ticket);
    ticket.SetAparcado(5, 2, 1);
    auto s = t.NewStatement();
    ticket.ActualizarAparcado(*s);
    t.Tr().Commit();
    const std::string columnas =
        "SELECT NUM_LIN, ARTICULO_, GRUPO, VENDEDOR_, COMANDAIMPRESA, ORDENVIADO, UDS_COMANDA, CUANTIADTO, FACTORV "
        "FROM LINEAVENTA_APARCADO ORDER BY NUM_LIN";
    const std::string aparcado = Filas(t, columnas);
    // Three lines become five rows: each dish of the menu follows the menu's row and carries the
    // name of its group. The soup has its own printed and sent marks, independent of the menu row,
    // and the shirt keeps its variant's factor 2.
    EXPECT_EQ(aparcado,
              "0,AGUA,NULL,V1,S,1,1,3,1;"
              "1,CAMISA,NULL,V2,N,0,0,0,2;"
              "2,MENU1,NULL,V1,N,0,1,0,1;"
              "3,SOPA,Primeros,V1,S,1,1,0,1;"
              "4,FILETE,Segundos,V1,N,0,0,0,1;");
    // Whole rows are kept as text as well, so a column that changes on the way through memory is
    // caught even if it is not in the short list above.
    const std::string todo = Filas(t, "SELECT * FROM LINEAVENTA_APARCADO ORDER BY NUM_LIN");
    const std::string valores = Filas(t, "SELECT * FROM VAL_PROP_LINEAVENTA_APARCADO ORDER BY NUM_LIN");

    TTicket leido;
    leido.SetNumero(5);
    leido.GetTurno().GetCaja().GetSerie().SetCodigo(2);
    auto q = t.NewQuery();
    ASSERT_GT(leido.CargarAparcado(*q), 0);
    // The five rows are folded back into three lines, with the two dishes inside the menu again.
    ASSERT_EQ(leido.GetNumPosiciones(), 3);
    const TLineaVenta& agua = *leido.GetLinea(0);
    EXPECT_EQ(agua.GetOrdEnviado(), 1);
    EXPECT_TRUE(agua.GetComandaImpresa());
    EXPECT_DOUBLE_EQ(agua.GetUdsComanda(), 1);
    // The stored discount of 3 divided by the 2 units of the line.
    EXPECT_DOUBLE_EQ(agua.GetImpDto(), 1.5);
    // The line was built with the code alone, so the name can only have come from the seller's
    // row.
    EXPECT_EQ(leido.GetLinea(1)->GetVendedor().GetNombre(), "Luis");
    const TDesglose* variante = leido.GetLinea(1)->GetArticulo().GetDesgloses().GetSeleccionado();
    ASSERT_NE(variante, nullptr);
    EXPECT_DOUBLE_EQ(variante->GetFactor(), 2);
    const TMenuTPV& menu = *leido.GetLinea(2)->Menu;
    EXPECT_TRUE(menu.GetGrupo(0)->GetArticulo(0)->GetComandaImpresa());
    EXPECT_TRUE(menu.GetGrupo(0)->GetArticulo(0)->GetOrdenEnviado());
    EXPECT_FALSE(menu.GetGrupo(1)->GetArticulo(0)->GetComandaImpresa());

    // Parked again as it was read: every column of lines, dishes and values
    // as before.
    leido.ActualizarAparcado(*s);
    t.Tr().Commit();
    EXPECT_EQ(Filas(t, columnas), aparcado);
    EXPECT_EQ(Filas(t, "SELECT * FROM LINEAVENTA_APARCADO ORDER BY NUM_LIN"), todo);
    EXPECT_EQ(Filas(t, "SELECT * FROM VAL_PROP_LINEAVENTA_APARCADO ORDER BY NUM_LIN"), valores);

    // Issued: the shirt goes into the sale with its factor and takes two
    // units of stock from the article and from its variant.
    leido.SetNumero(1);
    leido.SetNuevo(true);
    leido.GuardarEnTransaccion(t.Db());
    EXPECT_EQ(Filas(t, "SELECT FACTORV FROM LINEAVENTA WHERE ARTICULO_ = 'CAMISA'"), "2;");
    // One shirt at factor 2 takes two units: 100 - 2 = 98 for the article and 50 - 2 = 48 for the
    // variant. The cast keeps decimals out of the compared text.
    EXPECT_EQ(t.Scalar("SELECT CAST(STOCK AS INTEGER) FROM ARTALMACEN WHERE ARTICULO_ = 'CAMISA'"), "98");
    EXPECT_EQ(t.Scalar("SELECT CAST(STOCK AS INTEGER) FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAMISA'"), "48");
}

TEST(TicketReservadoTest, AReservedLineKeepsItsVariantAndFactor) {
    TestDatabase t;
    DatosGuardar(t);
    CamisaTalla(t);
    TTicket ticket;
    TicketNuevo(t, ticket, 3);
    ticket.TomarLineas();
    ticket.AgregarLinea(LineaCamisa());
    auto s = t.NewStatement();
    // Number 3 is not stored yet, so this call creates the reservation; it takes no parked number.
    ticket.ActualizarReservado(*s);
    t.Tr().Commit();
    EXPECT_EQ(Filas(t, "SELECT FACTORV FROM LINEAVENTA_RESERVADO"), "2;");

    // Read back, the line matches the article's stored variant 4 (loaded
    // before the match, so no second copy of it is added) with its factor.
    t.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR) VALUES ('TALLA', 'M');"
           "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'M', 4, 'CAMISA')");
    TTicket leido;
    leido.SetNumero(3);
    auto q = t.NewQuery();
    ASSERT_EQ(leido.CargarReservado(*q), 1);
    const TConjuntoDesgloses& variantes = leido.GetLinea(0)->GetArticulo().GetDesgloses();
    ASSERT_NE(variantes.GetSeleccionado(), nullptr);
    EXPECT_EQ(variantes.GetSeleccionado()->GetDesglose(), 4);
    EXPECT_DOUBLE_EQ(variantes.GetSeleccionado()->GetFactor(), 2);
    // Exactly one: the stored variant was matched and selected, not doubled by a copy built from
    // the line.
    EXPECT_EQ(variantes.GetNumDesgloses(), 1);
}

TEST(GuardarTicketTest, TheStoredCustomerNameFollowsTheCustomerUnlessSet) {
    TestDatabase t;
    DatosGuardar(t);
    TTicket ticket;
    TicketNuevo(t, ticket);
    // Blanking the name leaves only the one of the loaded customer, which must be used both when
    // the ticket is parked and when it is issued.
    ticket.SetNomCliente("");  // only the customer loaded
    ticket.SetAparcado(5, 2, 1);
    auto s = t.NewStatement();
    ticket.ActualizarAparcado(*s);
    t.Tr().Commit();
    EXPECT_EQ(Filas(t, "SELECT NOMCLI FROM TICKET_APARCADO"), "Cliente;");
    ticket.GuardarEnTransaccion(t.Db());
    EXPECT_EQ(Filas(t, "SELECT NOMCLI FROM TICKET"), "Cliente;");

    // A name given for the sale is stored as given.
    TTicket otro;
    TicketNuevo(t, otro, 46);
    otro.SetNomCliente("Mesa de Ana");
    otro.GuardarEnTransaccion(t.Db());
    EXPECT_EQ(t.Scalar("SELECT NOMCLI FROM TICKET WHERE TICKET_ = 46"), "Mesa de Ana");
}

// A parked ticket loaded by two terminals: the first issues it, which takes
// its parked rows in the same transaction; the second can then neither
// issue it again (a second sale of the same goods) nor park it again (the
// parked sale back), and writes nothing.
TEST(TicketAparcadoTest, AParkedTicketIssuedFromOneCopyIsOneSaleAndTheOtherCopyIsRefused) {
    struct Caso {
        const char* que;
        bool cobrar;  // else parked again
        // The messages name the parked ticket by series and number, 2/5, not by the sales number
        // the refused copy has been given.
        const char* mensaje;
    } casos[] = {{"cobrado otra vez", true, "No se puede cobrar el ticket aparcado 2/5: ya no está aparcado"},
                 {"aparcado otra vez", false, "No se puede aparcar el ticket aparcado 2/5: ya no está aparcado"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        TestDatabase t;
        DatosGuardar(t);
        Aparcado(t);
        auto q = t.NewQuery();
        TTicket copias[2];
        // Both copies are loaded before either is issued, so the second still believes its ticket
        // is parked when its turn comes.
        for (TTicket& copia : copias) {
            copia.SetNumero(5);
            copia.GetTurno().GetCaja().GetSerie().SetCodigo(2);
            ASSERT_EQ(copia.CargarAparcado(*q), 2);
        }
        copias[0].SetNumero(1);
        copias[0].SetNuevo(true);
        copias[0].GuardarEnTransaccion(t.Db());
        ASSERT_EQ(t.Count("TICKET_APARCADO") + t.Count("LINEAVENTA_APARCADO"), 0);

        std::string fallo;
        try {
            if (c.cobrar) {
                // A sales number of its own, so the refusal cannot come from a clash with ticket
                // 1; it has to come from the missing parked rows.
                copias[1].SetNumero(2);
                copias[1].SetNuevo(true);
                copias[1].GuardarEnTransaccion(t.Db());
            } else {
                // Parking runs on a plain statement, so the test commits it itself. When it is
                // refused the commit is skipped and the transaction may still be open.
                auto s = t.NewStatement();
                copias[1].ActualizarAparcado(*s);
                t.Tr().Commit();
            }
        } catch (const rtl::Exception& e) {
            fallo = e.what();
            // Ends whatever the refused attempt left open, so that the checks below do not see
            // uncommitted rows. The test for an open transaction is needed because the two paths
            // may leave it in different states.
            if (t.Tr().InTransaction()) t.Tr().Rollback();
        }
        EXPECT_EQ(fallo, c.mensaje);
        EXPECT_EQ(Filas(t, "SELECT TICKET_ FROM TICKET"), "1;");
        // The two lines belong to the first copy's sale; a third would mean that the refused copy
        // had written something.
        EXPECT_EQ(t.Count("LINEAVENTA"), 2);
        EXPECT_EQ(t.Count("TICKET_APARCADO") + t.Count("LINEAVENTA_APARCADO") + t.Count("VAL_PROP_LINEAVENTA_APARCADO"),
                  0);
        // The parked identity stays with the refused copy.
        EXPECT_EQ(copias[1].GetTicketAparcado(), 5);
        EXPECT_TRUE(copias[1].GetEsAparcado());
    }
}
