// A stored ticket and a point-of-sale invoice read back: header, customer
// as the document saw it, payment split, due date, TicketBAI record; older
// rows without the optional columns; the numbering queries; and a header
// that cannot be read whole.
#include <gtest/gtest.h>

#include <string>

#include "business/pos/FacturaTPV.h"
#include "business/pos/Localizador.h"
#include "business/pos/RegistroTicketBai.h"
#include "business/pos/Ticket.h"
#include "business/receivables/Turno.h"
#include "business/receivables/VencimientoTPV.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

class ReporterMudo : public rtl::Reporter {
public:
    // Members are built in declaration order, so errores already exists when this object is
    // registered and can take a message at once.
    ReporterMudo() : anterior_(rtl::SetReporter(this)) {}
    ~ReporterMudo() override { rtl::SetReporter(anterior_); }
    void Error(const std::string&, const std::string& t, const std::string&) override { errores.push_back(t); }
    void Warning(const std::string&, const std::string& t) override { errores.push_back(t); }
    void Info(const std::string&, const std::string&) override {}
    rtl::Answer Ask(const std::string&, const std::string&, rtl::Answer d, bool) override { return d; }
    std::vector<std::string> errores;

private:
    rtl::Reporter* anterior_;
};

// Ticket 15 of series 4 at till 2 for customer 30, paid 10 in cash and the
// rest by card (stored in that order as NUMERO 0 and 1), with 5 on the
// customer's account due on a date, and its TicketBAI record.
void TicketGuardado(TestDatabase& t, bool conTicketBai = true) {
    // The rows are chosen so a wrong source shows up. Customer name and discount differ between
    // CLIENTE and TICKET, payment descriptions differ between FORMAPAGO and TICKET_FP, and NUMERO
    // 1 is inserted before NUMERO 0. The amounts add up: 10 cash + 10 card + 5 on account = 25,
    // and 20.66 + 4.34 = 25. Without conTicketBai the header stores 0 as identifier, while row 8
    // of TICKETBAI is still there.
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DTO) VALUES (30, 'Nombre de ficha', 0);"
           "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (1, 'Contado');"
           "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (2, 'Tarjeta');"
           "INSERT INTO TICKETBAI (TICKETBAI_ID, TIPO_DOC, SERIE_, NUMERO_, IDTBAI) "
           "VALUES (8, 'T', 4, 15, 'TBAI-1');"
           "INSERT INTO TICKET (TICKET_, SERIE_, CAJA_, ALMACEN_, TURNO, FECHA_APERTURA, VENDEDOR_, NOMVENDEDOR, "
           "CLIENTE_, NOMCLI, LOCALIZADOR, TIPOLOCALIZADOR, NCOMENSALES, FECHACIERRE, PORDTO, IMPORTEDTO, BASE, "
           "CUANTIAIVA, CUANTIARECARGO, IMPORTETOTAL, CONTADO, CUENTA, TARJETA, IMPRESO, VALIDADO, APAGAR, "
           "SINCRONIZADO, OBSERVACIONES, NUMCOMANDA, REFERENCIA, ID, FACTURADO, TICKETBAI_ID) VALUES "
           "(15, 4, 2, 'A1', 9, '2026-03-02 08:00:00', 'V1', 'Ana', 30, 'Nombre del ticket', 'M03', 'MESA', 4, "
           "'2026-03-02 13:10:00', 10, 2.5, 20.66, 4.34, 0, 25, 10, 5, 10, 's', 'S', 25, 'S', 'Sin sal', 12, "
           "'R-9', 'GUID-1', 1, " +
           std::string(conTicketBai ? "8" : "0") +
           ");"
           "INSERT INTO TICKET_FP (SERIE_, TICKET_, NUMERO, FORMAPAGO_, DESCFORMAPAGO, IMPORTE) "
           "VALUES (4, 15, 1, 2, 'Tarjeta del dia', 10);"
           "INSERT INTO TICKET_FP (SERIE_, TICKET_, NUMERO, FORMAPAGO_, DESCFORMAPAGO, IMPORTE) "
           "VALUES (4, 15, 0, 1, 'Efectivo', 10);"
           "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) "
           "VALUES (70, 'T', '2026-04-01', 'Ticket 15', 5);"
           "INSERT INTO VENCIMIENTOTPV (CLIENTE_, SERIE_, CAJA_, TICKET_, NUMERO, VENCIMIENTO_, COBRADO) "
           "VALUES (30, 4, 2, 15, 1, 70, 'N');");
}

// Fills in the key a document is searched by. Series and till are not fields of the document
// itself but hang from its shift, so they are set through the references GetTurno and GetCaja
// return. Numbering queries pass 0 as number because they are about to find it.
void Clave(TDocumentoTPV& d, int numero, int serie, int caja) {
    d.SetNumero(numero);
    d.GetTurno().GetCaja().GetSerie().SetCodigo(serie);
    d.GetTurno().GetCaja().SetCodigo(caja);
}

}  // namespace

TEST(TicketTest, LoadsTheHeaderWithItsCustomerSplitDueDateAndTicketBaiRecord) {
    TestDatabase t;
    TicketGuardado(t);
    auto q = t.NewQuery();
    TTicket ticket;
    // Till 0 matches no stored row, yet the load succeeds and the till becomes 2: number and
    // series find the ticket, and the till comes from the row.
    Clave(ticket, 15, 4, 0);
    // 1 means the row was found and read. The assertion stops the test here on failure, since the
    // checks below use pointers that only a load fills.
    ASSERT_EQ(ticket.Cargar(*q), 1);
    EXPECT_EQ(ticket.GetErrorLectura(), "");
    EXPECT_EQ(ticket.GetCajaCodigo(), 2);
    EXPECT_EQ(ticket.GetTurno().GetNumero(), 9);
    EXPECT_EQ(ticket.GetTurno().GetCaja().GetAlmacen().GetCodigo(), "A1");
    // The customer as the ticket saw it: name and discount of the header.
    EXPECT_EQ(ticket.GetCliente().GetNombre(), "Nombre del ticket");
    // 10 is PORDTO of the header; the customer's own row has a DTO of 0.
    EXPECT_DOUBLE_EQ(ticket.GetCliente().GetDto(), 10);
    EXPECT_EQ(ticket.GetLocalizador().GetCodigo(), "M03");
    EXPECT_EQ(ticket.GetLocalizador().GetTipo(), "MESA");
    EXPECT_EQ(ticket.GetLocalizador().GetNComensales(), 4);
    EXPECT_FALSE(ticket.GetImpreso());  // "s" is not "S"
    EXPECT_TRUE(ticket.GetValidado());
    EXPECT_TRUE(ticket.GetFacturadoTicket());
    EXPECT_EQ(ticket.GetNumComanda(), 12);
    EXPECT_EQ(ticket.GetId(), "GUID-1");
    EXPECT_DOUBLE_EQ(ticket.GetTotal(), 25);
    EXPECT_EQ(ticket.GetObservaciones(), "Sin sal");

    const TConjuntoImportesFP& fp = *ticket.GetImportesFP();
    ASSERT_EQ(fp.GetNumItems(), 2);
    // Item 0 is the row inserted last, so the split follows NUMERO and not the order of insertion.
    // The text is DESCFORMAPAGO of the ticket, not the 'Contado' of FORMAPAGO.
    EXPECT_EQ(fp.GetItem(0).FormaPago->GetDescripcion(), "Efectivo");
    EXPECT_EQ(fp.GetItem(1).FormaPago->GetDescripcion(), "Tarjeta del dia");
    // 10 + 10: the 5 left on the customer's account is not part of the split and appears as the
    // due date below.
    EXPECT_DOUBLE_EQ(fp.GetTotal(), 20);

    ASSERT_NE(ticket.GetVencimiento(), nullptr);
    EXPECT_DOUBLE_EQ(ticket.GetVencimiento()->GetImporte(), 5);
    EXPECT_EQ(ticket.GetVencimiento()->GetCliente().GetCodigo(), 30);
    // Checks that a date was read, not which one.
    EXPECT_GT(ticket.GetVencimiento()->GetFecha(), 0);

    ASSERT_NE(ticket.GetTicketBai(), nullptr);
    EXPECT_EQ(ticket.GetTicketBai()->GetIdTbai(), "TBAI-1");
    // No line rows are stored for this ticket, and the load accepts that.
    EXPECT_EQ(ticket.GetNumLineas(), 0);

    // Loaded again without an identifier, the record held before goes.
    t.Exec("UPDATE TICKET SET TICKETBAI_ID = 0");
    // The same object is loaded twice on purpose. The second load must replace what the first one
    // left: the payment split still has 2 items afterwards, not 4.
    ASSERT_EQ(ticket.Cargar(*q), 1);
    EXPECT_EQ(ticket.GetTicketBai(), nullptr);
    EXPECT_EQ(ticket.GetIdTicketBai(), 0);
    EXPECT_EQ(ticket.GetImportesFP()->GetNumItems(), 2);
}

TEST(TicketTest, ARowWithoutTheOptionalColumnsLoadsAndKeepsThoseFields) {
    TestDatabase t;
    TicketGuardado(t, false);
    auto q = t.NewQuery();
    // The columns of an older TICKET, without NUMCOMANDA ... TICKETBAI_ID.
    q->SQL().SetText(
        "SELECT TICKET_, TURNO, VENDEDOR_, NOMVENDEDOR, CAJA_, ALMACEN_, SERIE_, FECHA_APERTURA, CLIENTE_, "
        "LOCALIZADOR, TIPOLOCALIZADOR, NCOMENSALES, FECHAAPERTURA, FECHACIERRE, NOMCLI, PORDTO, IMPORTEDTO, "
        "PORCOMI_VENDEDOR, BASE, CUANTIAIVA, CUANTIARECARGO, IMPORTETOTAL, CONTADO, CUENTA, TARJETA, VALE, POSAVEL, "
        "HABITACION_POSAVEL, BASE1, BASE2, BASE3, BASEEXENTA, IMPORTEIVA1, IMPORTEIVA2, IMPORTEIVA3, RECARGO1, "
        "RECARGO2, RECARGO3, CAMBIO, IMPRESO, VALIDADO, BONIFICACION, APAGAR, SINCRONIZADO, OBSERVACIONES "
        "FROM TICKET");
    q->Open();
    TTicket ticket;
    // 8 is the key of the record TicketGuardado stores even when the header does not point to it.
    ticket.SetIdTicketBai(8);  // held before: with no column the record is read by it
    // Reads the row the query stands on, with no search of its own, so no key is set beforehand:
    // number and series come from the row too.
    ticket.LeerDeDataSet(*q);
    EXPECT_EQ(ticket.GetErrorLectura(), "");
    EXPECT_EQ(ticket.GetNumero(), 15);
    EXPECT_EQ(ticket.GetNumComanda(), 0);
    EXPECT_EQ(ticket.GetId(), "");
    // The stored row has FACTURADO 1, NUMCOMANDA 12 and an ID; the initial values seen here show
    // that absent columns are skipped without an error.
    EXPECT_FALSE(ticket.GetFacturadoTicket());
    EXPECT_NE(ticket.GetVencimiento(), nullptr);
    ASSERT_NE(ticket.GetTicketBai(), nullptr);
    EXPECT_EQ(ticket.GetTicketBai()->GetCodigo(), 8);
}

TEST(TicketTest, AHeaderThatCannotBeReadWholeIsNotReportedAsLoaded) {
    TestDatabase t;
    TicketGuardado(t);
    // Installed before the failing reads, so their messages are kept here and can be counted.
    ReporterMudo reporter;
    auto q = t.NewQuery();
    // A row without the mandatory FECHACIERRE: the read stops there.
    q->SQL().SetText("SELECT TICKET_, TURNO, VENDEDOR_, NOMVENDEDOR, CAJA_, ALMACEN_, SERIE_, FECHA_APERTURA, "
                     "CLIENTE_, LOCALIZADOR, TIPOLOCALIZADOR, NCOMENSALES, FECHAAPERTURA FROM TICKET");
    q->Open();
    TTicket parcial;
    // Called directly, the read does not raise: it reports once, leaves the text in
    // GetErrorLectura and keeps the fields read before the missing column. Callers must look at
    // that text to tell a partial header from a whole one.
    parcial.LeerDeDataSet(*q);
    EXPECT_EQ(parcial.GetNumero(), 15);
    EXPECT_EQ(parcial.GetLocalizador().GetCodigo(), "M03");
    EXPECT_NE(parcial.GetErrorLectura(), "");
    EXPECT_EQ(reporter.errores.size(), 1u);

    // A whole load whose header read fails raises instead of answering 1.
    t.Exec("ALTER TABLE TICKET DROP NOMCLI;");
    auto q2 = t.NewQuery();
    TTicket ticket;
    Clave(ticket, 15, 4, 2);
    // The row with this key still exists, so an answer of 1 would pass a partly read ticket off as
    // loaded.
    EXPECT_THROW(ticket.Cargar(*q2), rtl::Exception);
}

TEST(TicketTest, FirstFreeNumberAndLastNumberOfTheTill) {
    struct Caso {
        std::string numeros;
        int primero;
    };
    // The result is the lowest unused number from 1 up: an empty series gives 1, a gap is filled
    // first (1,2,4 gives 3), and a full run gives the next one. A stored 0 does not shift the
    // count, so 0,1,2 gives 3.
    const Caso casos[] = {{"", 1}, {"1,2,4", 3}, {"0,1,2", 3}, {"1,2,3", 4}};
    for (const Caso& c : casos) {
        // A database for each case, so the numbers of one do not fill the gaps of the next.
        TestDatabase t;
        std::string script;
        size_t inicio = 0;
        // Splits the list at its commas. For "1,2,4" inicio goes 0, 2, 4; the last search finds no
        // comma, fin becomes 5, and inicio = 6 ends the loop. An empty text never enters it.
        while (inicio < c.numeros.size()) {
            size_t fin = c.numeros.find(',', inicio);
            if (fin == std::string::npos) fin = c.numeros.size();
            script += "INSERT INTO TICKET (TICKET_, SERIE_, CAJA_) VALUES (" + c.numeros.substr(inicio, fin - inicio) +
                      ", 4, 1);";
            inicio = fin + 1;
        }
        // Another series never counts.
        script += "INSERT INTO TICKET (TICKET_, SERIE_, CAJA_) VALUES (3, 5, 1);";
        // If series were mixed, the 3 of series 5 would fill the gap in 1,2,4 and the answer would
        // be 5 instead of 3.
        t.Exec(script);
        auto q = t.NewQuery();
        TTicket ticket;
        Clave(ticket, 0, 4, 1);
        EXPECT_EQ(ticket.PrimerNumeroLibre(*q).AsInteger(), c.primero) << c.numeros;
        // The number found is not only returned but also left in the ticket.
        EXPECT_EQ(ticket.GetNumero(), c.primero);
    }

    TestDatabase t;
    t.Exec("INSERT INTO TICKET (TICKET_, SERIE_, CAJA_) VALUES (7, 4, 1);"
           "INSERT INTO TICKET (TICKET_, SERIE_, CAJA_) VALUES (9, 4, 2);"
           "INSERT INTO TICKET (TICKET_, SERIE_, CAJA_) VALUES (11, 5, 1);");
    auto q = t.NewQuery();
    TTicket ticket;
    Clave(ticket, 0, 4, 1);
    // The last number is taken within series and till together: 9 belongs to till 2 and 11 to
    // series 5, so 7 remains.
    EXPECT_EQ(ticket.UltimoNumero(*q), 7);
    // Till 3 has no tickets, and the answer is then 0 rather than an error.
    ticket.GetTurno().GetCaja().SetCodigo(3);
    EXPECT_EQ(ticket.UltimoNumero(*q), 0);
}

TEST(FacturaTPVTest, LoadsItsHeaderAndCountsEveryInvoiceOfTheSeriesForNumbering) {
    TestDatabase t;
    // Invoice 2 has another TIPO_FACTURA and no till or customer; it is there only for the
    // numbering check. Invoice 1 has a NULL TICKETBAI_ID, where the ticket case uses 0.
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (30, 'Ficha');"
           "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (1, 'Contado');"
           "INSERT INTO FACTURA (FACTURA_, SERIE_, CAJA_, CLIENTE_, NOMCLI, NIF, PORDTO, IMPORTETOTAL, TIPO_FACTURA, "
           "VALIDADO, TICKETBAI_ID) VALUES (1, 6, 2, 30, 'Cliente factura', 'B123', 0, 12.1, 1, 'S', NULL);"
           "INSERT INTO FACTURA (FACTURA_, SERIE_, TIPO_FACTURA) VALUES (2, 6, 2);"
           "INSERT INTO FACTURA_FP (SERIE_, FACTURA_, NUMERO, FORMAPAGO_, IMPORTE) VALUES (6, 1, 0, 1, 12.1);");
    auto q = t.NewQuery();
    TFacturaTPV f;
    Clave(f, 1, 6, 0);
    ASSERT_EQ(f.Cargar(*q), 1);
    EXPECT_EQ(f.GetCliente().GetNIF(), "B123");
    EXPECT_EQ(f.GetCliente().GetNombre(), "Cliente factura");
    EXPECT_EQ(f.GetImportesFP()->GetNumItems(), 1);
    EXPECT_EQ(f.GetTicketBai(), nullptr);
    // Both invoice types share one numbering: 1 and 2 are taken, so 3 is free. Counting only
    // invoices of type 1 would give 2, a number already used.
    EXPECT_EQ(f.PrimerNumeroLibre(*q).AsInteger(), 3);
    // A number that is not stored: 0, nothing of the header changes.
    f.SetNumero(40);
    // The key set by the caller stays at 40 while the customer is still that of invoice 1, so the
    // return value has to be checked before the fields are used.
    EXPECT_EQ(f.Cargar(*q), 0);
    EXPECT_EQ(f.GetCliente().GetNIF(), "B123");
}
