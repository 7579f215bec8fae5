// The purchase invoice on an embedded ERP database: its totals, what
// inserting it does to its delivery note, the portfolio and the supplier's
// balance, deleting it, a deletion refused for a remitted due date, a save
// or deletion that fails part-way, the next free number, loading, and the
// direct purchase invoice with its note and stock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/masterdata/Iva.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/FacturaDirectaEntrada.h"
#include "business/purchases/FacturaEntradaAlmacen.h"
#include "business/purchases/PedidoCompra.h"
#include "business/purchases/Proveedor.h"
#include "business/receivables/AnticiposDocumento.h"
#include "business/receivables/VencimientoPago.h"
#include "business/receivables/VtoAnticipo.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/TicketBai.h"
#include "platform/db/Error.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace pruebafacturacompra {

// Supplier P001 with a balance of zero, warehouse "1", series 1 (next
// purchase note 100, next purchase invoice 5, first 1), VAT 21 %, a
// supplier-side advance concept and a screw bought by the box of 12.
const char* kDatosFactura =
    "INSERT INTO SERIE (SERIE_, SIGALBARANCOMPRA, SIGFACTURACOMPRA, INIFACTURACOMPRA) VALUES (1, 100, 5, 1);"
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('1', 'Central');"
    "INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);"
    "INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, TIPOIVA, CEE, TIPOOPER, TIPORETENCION, ACTIVO, DEBE, HABER, SALDO) "
    "VALUES ('P001', 'Suministros Norte', 1, 'N', '01', 0, 'S', 0, 0, 0);"
    "INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA, CONTRAPARTIDA) "
    "VALUES (5, 'P', 'Anticipo proveedor', 'D', '5720001');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, FACTOR, FACTORCOMPRA, AFECTA_STOCK) "
    "VALUES ('TORN', 'Tornillo', 1, 1, 1, 12, 'S');";

// The member order matters: t is built before the query and statement made from it and destroyed
// after them. The constructor body runs last, so both objects already exist when the sample rows
// go in.
struct EntornoFactura {
    EntornoFactura() { t.Exec(kDatosFactura); }
    TestDatabase t;
    std::unique_ptr<db::Query> q = t.NewQuery();
    std::unique_ptr<db::Statement> s = t.NewStatement();
};

// Records warnings and answers every question with the given answer.
class InformesFactura : public rtl::StderrReporter {
public:
    // Members initialise in declaration order, so both vectors and the answer are ready before
    // SetReporter makes this object reachable. Whatever was installed before is kept for the
    // destructor.
    explicit InformesFactura(rtl::Answer respuesta = rtl::Answer::No)
        : respuesta_(respuesta), anterior_(rtl::SetReporter(this)) {}
    // Puts the earlier reporter back, so these objects must end in the reverse order of their
    // creation, as block scopes ensure. An object that found itself as its own predecessor passes
    // null rather than leave a dangling pointer installed.
    ~InformesFactura() override { rtl::SetReporter(anterior_ == this ? nullptr : anterior_); }
    void Warning(const std::string& titulo, const std::string& texto) override { avisos.push_back(titulo + ": " + texto); }
    // The default answer offered by the caller is ignored. A test can therefore pick Yes to prove
    // that a question, had it been asked, would have gone the destructive way.
    rtl::Answer Ask(const std::string&, const std::string& texto, rtl::Answer, bool) override {
        preguntas.push_back(texto);
        return respuesta_;
    }
    std::vector<std::string> avisos, preguntas;

private:
    rtl::Answer respuesta_;
    rtl::Reporter* anterior_;
};

// A note of 100 screws at 1.00 (base 100, VAT 21), 10 % discount, carriage
// 5.00 at 21 %, and, when asked, an advance of 50 of its own; stored.
void NotaGuardada(EntornoFactura& e, TAlbaranCompra& a, double anticipo, rtl::TDateTime fecha = 0) {
    // No number is set: the save takes it from the series, so a first note becomes 100 and a
    // second one 101. The totals to expect are 100 less 10 % = 90, plus carriage 5 = 95, plus 21 %
    // of 95 = 19.95, in all 114.95.
    a.GetSerie().SetCodigo(1);
    a.GetProveedor().SetCodigo("P001");
    a.GetProveedor().SetNombre("Suministros Norte");
    a.GetAlmacen().SetCodigo("1");
    // A date of 0 means that the note keeps the one it already has.
    if (fecha != 0) a.SetFecha(fecha);
    a.SetPorDto(10);
    a.SetPortes(5);
    a.GetIvaPortes().SetCodigo(1);
    // Setting the code only names the VAT row; loading it brings the rate with which the carriage
    // is taxed.
    a.GetIvaPortes().Cargar(*e.q);
    TLineaAlmacen& l = a.AgregarLinea(std::make_unique<TLineaAlmacen>());
    l.GetArticulo().SetCodigo("TORN");
    EXPECT_EQ(l.GetArticulo().Cargar(*e.q), 1);
    l.SetConcepto("Tornillo");
    l.SetCantidad(100);
    l.SetPrecio(1);
    // With an advance of 0 no advance object is created at all, so such a note adds no rows to the
    // portfolio.
    if (anticipo > 0) {
        auto v = a.GetAnticipos().NuevoAnticipo();
        v->SetImporte(anticipo);
        v->SetFecha(rtl::EncodeDate(2026, 5, 4));
        v->SetConceptoCartera(5);
        // Ownership of the advance passes to the note's list and v is empty afterwards. The note's
        // advance total is a separate value and has to be set as well.
        a.GetAnticipos().AnadirPropio(std::move(v));
        a.SetAnticipoTotal(anticipo);
    }
    a.Guardar(*e.s);
}

// Adds a due date to the invoice, which takes ownership. The number serves both as instalment and
// as day of July 2026, so it must lie between 1 and 31; instalment 2 falls on 2 July.
void Vencimiento(TFacturaEntradaAlmacen& f, double importe, int numero) {
    auto v = std::make_unique<TVencimientoPago>();
    v->SetImporte(importe);
    v->SetNumero(numero);
    v->SetFecha(rtl::EncodeDate(2026, 7, numero));
    v->SetConcepto("Factura compra");
    f.AgregarVencimiento(std::move(v));
}

// What a save or a deletion touches, in one line.
std::string Estado(TestDatabase& t) {
    // Reads as invoices|notes|row counts|used advances|supplier balance. For example
    // "0|100:N:0|1/0/2/0|0.00|0.00/0.00/0.00" is no invoice, note 100 not invoiced, one due date,
    // no payment due date, two movements, no reference, nothing used and a balance of zero.
    // COALESCE is needed because one null would turn a whole concatenation into null; the casts
    // fix the decimals so that two states compare as plain text.
    return t.Scalar("SELECT COUNT(*) FROM FACTURACOMPRA") + "|" +
           t.Scalar("SELECT LIST(NUMEROENTRADA_ || ':' || COALESCE(FACTURADO, '-') || ':' || COALESCE(FACTURA_, 0), ' ') "
                    "FROM ENTRADAALMACEN") + "|" +
           t.Scalar("SELECT COUNT(*) FROM VENCIMIENTO") + "/" + t.Scalar("SELECT COUNT(*) FROM VENCIMIENTOPAGO") + "/" +
           t.Scalar("SELECT COUNT(*) FROM MOVIMIENTOCARTERA") + "/" + t.Scalar("SELECT COUNT(*) FROM REFERENCIASVTO") +
           "|" + t.Scalar("SELECT CAST(COALESCE(SUM(USADO), 0) AS NUMERIC(18,2)) || '' FROM MOVIMIENTOCARTERA") + "|" +
           t.Scalar("SELECT CAST(DEBE AS NUMERIC(18,2)) || '/' || CAST(HABER AS NUMERIC(18,2)) || '/' || CAST(SALDO AS "
                    "NUMERIC(18,2)) FROM PROVEEDOR");
}

}  // namespace pruebafacturacompra

using namespace pruebafacturacompra;

// Takes a picture of the database before the invoice, saves it, checks each table it touches, and
// then deletes a freshly loaded copy. The final comparison with the first picture catches any row
// or amount the deletion forgets.
TEST(FacturaCompraBD, AnInvoiceFromOneNoteTakesItsAdvanceAndIsUndoneByItsDeletion) {
    EntornoFactura e;
    TAlbaranCompra nota;
    NotaGuardada(e, nota, 50);
    ASSERT_EQ(nota.GetNumero(), 100);
    const std::string antes = Estado(e.t);
    // The advance's own due date and two movements exist already, yet the supplier's balance is
    // still zero: the advance reaches DEBE only when the invoice is saved.
    EXPECT_EQ(antes, "0|100:N:0|1/0/2/0|0.00|0.00/0.00/0.00");

    // A second object read from the database, so the invoice works with what was stored and not
    // with what the first object still holds in memory.
    TAlbaranCompra cargada;
    cargada.GetSerie().SetCodigo(1);
    cargada.SetNumero(100);
    ASSERT_EQ(cargada.Cargar(*e.q), 1);
    TFacturaEntradaAlmacen f;
    ASSERT_EQ(f.AgregarAlbaran(&cargada), 1);
    EXPECT_TRUE(cargada.GetFacturado());
    EXPECT_EQ(f.AgregarAlbaran(&cargada), 0);  // already invoiced
    // The counters live in the series row, so the series has to be loaded before a free number is
    // sought. The search also leaves the number it finds in the invoice, which is why no SetNumero
    // follows.
    f.GetSerie().Cargar(*e.q);
    EXPECT_EQ(f.SiguienteNumeroLibre(*e.q), 5);
    f.SetFecha(rtl::EncodeDate(2026, 6, 30));
    f.SetAnticipoTotal(50);
    // The two instalments add up to the invoice total: 60 + 54.95 = 114.95.
    Vencimiento(f, 60, 1);
    Vencimiento(f, 54.95, 2);
    f.Guardar(*e.s);

    // The test never calls CalcularTotales itself; adding the note and saving are enough to bring
    // the totals up to date. The discount of 10 leaves 90, and the carriage joins the base
    // afterwards, undiscounted.
    EXPECT_DOUBLE_EQ(f.GetSubtotal(), 90);
    EXPECT_DOUBLE_EQ(f.GetImporteDto(), 10);
    EXPECT_DOUBLE_EQ(f.GetTotalBase(), 95);
    EXPECT_DOUBLE_EQ(f.GetTotalIva(), 19.95);
    EXPECT_DOUBLE_EQ(f.GetPortes(), 5);
    EXPECT_DOUBLE_EQ(f.GetTotal(), 114.95);
    EXPECT_EQ(e.t.Scalar("SELECT SERIEFAC_ || '/' || FACTURA_ || '|' || CAST(TOTAL AS NUMERIC(18,2)) || '|' || PAGADO || "
                         "'|' || NUMLINEAS || '|' || PROVEEDOR_ FROM FACTURACOMPRA"),
              "1/5|114.95|N|1|P001");
    // The note carries the invoice's series, number and date.
    EXPECT_EQ(e.t.Scalar("SELECT FACTURADO || '|' || SERIEFAC_ || '/' || FACTURA_ || '|' || CAST(FECHAFAC AS DATE) FROM "
                         "ENTRADAALMACEN"),
              "S|1/5|2026-06-30");
    // The advance lands on the last due date and is counted as used.
    EXPECT_EQ(e.t.Scalar("SELECT CAST(M.DEBE AS NUMERIC(18,2)) || '|' || P.NUMERO FROM MOVIMIENTOCARTERA M JOIN "
                         "VENCIMIENTOPAGO P ON P.VENCIMIENTO_=M.VENCIMIENTO_ WHERE M.NUMERO > 1"),
              "50.00|2");
    // This is the advance's own movement, not the one added to the invoice's due date. Its USADO
    // is what keeps the same money from being applied again, and the deletion must lower it.
    EXPECT_EQ(e.t.Scalar("SELECT CAST(USADO AS NUMERIC(18,2)) || '' FROM MOVIMIENTOCARTERA WHERE SUBTIPO='A' AND NUMERO=2"),
              "50.00");
    EXPECT_EQ(e.t.Scalar("SELECT TIPODOC_ || '/' || NUMERODOC_ || '>' || SERIE_REF || '/' || FACTURA_REF || '|' || "
                         "CAST(IMPORTE_REF AS NUMERIC(18,2)) FROM REFERENCIASVTO"),
              "10/100>1/5|50.00");
    // The supplier owes the invoice and has been paid the advance.
    EXPECT_EQ(e.t.Scalar("SELECT CAST(DEBE AS NUMERIC(18,2)) || '/' || CAST(HABER AS NUMERIC(18,2)) || '/' || "
                         "CAST(SALDO AS NUMERIC(18,2)) FROM PROVEEDOR"),
              "50.00/114.95/64.95");
    // The supplier object inside the invoice follows the stored balance, 114.95 - 50 = 64.95,
    // without being loaded again.
    EXPECT_DOUBLE_EQ(f.GetProveedor().GetSaldo(), 64.95);

    // Loaded back: its note, due dates and the advance applied to it.
    TFacturaEntradaAlmacen leida;
    // Series and number together form the key, and both must be set before Cargar.
    leida.GetSerie().SetCodigo(1);
    leida.SetNumero(5);
    ASSERT_EQ(leida.Cargar(*e.q), 1);
    EXPECT_EQ(leida.Titulo(), "Factura de Compra : 0001/0000005");
    ASSERT_EQ(leida.GetNumAlbaranes(), 1);
    // GetAlbaran hands out the note through a more general type, so the cast checks that loading
    // built a purchase note and not just its base.
    EXPECT_NE(dynamic_cast<TAlbaranCompra*>(&leida.GetAlbaran(0)), nullptr);
    EXPECT_EQ(leida.GetNumVencimientos(), 2);
    EXPECT_EQ(leida.GetNumAnticipos(), 1);
    EXPECT_DOUBLE_EQ(leida.GetTotal(), 114.95);
    EXPECT_EQ(leida.GetIdTicketBai(), 0);
    EXPECT_EQ(leida.GetTicketBai(), nullptr);

    // Deleting it puts everything back.
    InformesFactura informes;
    // No question is expected because this invoice was made from an existing note; only one stored
    // as direct asks about its note.
    EXPECT_EQ(leida.Eliminar(*e.s), 1);
    EXPECT_TRUE(informes.preguntas.empty());
    // Equality here means that the note is free again, the due dates, movements and references of
    // the invoice are gone, and the advance is unused but still present.
    EXPECT_EQ(Estado(e.t), antes);
}

// The refusal is reported by a return value of 0 and one warning, not by an exception, so a caller
// has to look at the result.
TEST(FacturaCompraBD, ARemittedDueDateRefusesTheDeletionAndTouchesNothing) {
    EntornoFactura e;
    TAlbaranCompra nota;
    NotaGuardada(e, nota, 0);
    TFacturaEntradaAlmacen f;
    ASSERT_EQ(f.AgregarAlbaran(&nota), 1);
    f.SetNumero(5);
    Vencimiento(f, 114.95, 1);
    f.Guardar(*e.s);
    // Changed directly in the table and before the picture is taken, so the invoice loaded below
    // sees a remitted due date and the comparison at the end starts from the same state.
    e.t.Exec("UPDATE VENCIMIENTO SET REMESADO='S'");
    const std::string guardada = Estado(e.t);

    InformesFactura informes;
    TFacturaEntradaAlmacen leida;
    leida.GetSerie().SetCodigo(1);
    leida.SetNumero(5);
    ASSERT_EQ(leida.Cargar(*e.q), 1);
    EXPECT_EQ(leida.Eliminar(*e.s), 0);
    ASSERT_EQ(informes.avisos.size(), 1u);
    EXPECT_EQ(informes.avisos[0],
              "Eliminar factura: No se puede eliminar la factura 0001/0000005 ya que tiene vencimientos pagados y/o "
              "remesados");
    EXPECT_EQ(Estado(e.t), guardada);
}

// Forces an error at the far end of each operation, when the other writes have already been made,
// and checks that a rollback recovers the earlier state. Guardar and Eliminar let the error
// through, and the rollback is done here by their caller.
TEST(FacturaCompraBD, ASaveOrDeletionThatFailsPartWayLeavesNothingHalfDone) {
    EntornoFactura e;
    TAlbaranCompra nota;
    NotaGuardada(e, nota, 50);
    const std::string antes = Estado(e.t);

    // The supplier's balance is the save's last write: refused here.
    e.t.Exec("ALTER TABLE PROVEEDOR ADD CONSTRAINT FALLO_PROVEEDOR CHECK (HABER < 100);");
    {
        TAlbaranCompra cargada;
        cargada.GetSerie().SetCodigo(1);
        cargada.SetNumero(100);
        ASSERT_EQ(cargada.Cargar(*e.q), 1);
        TFacturaEntradaAlmacen f;
        ASSERT_EQ(f.AgregarAlbaran(&cargada), 1);
        f.SetNumero(5);
        f.SetAnticipoTotal(50);
        Vencimiento(f, 114.95, 1);
        // The due date would raise HABER from 0 to 114.95, which breaks the constraint HABER <
        // 100. The existing row with 0 satisfies it, so the constraint itself can be added.
        EXPECT_THROW(f.Guardar(*e.s), db::Error);
        e.t.Tr().Rollback();
        // The expected state includes note 100 and its advance, so the rollback must undo the
        // invoice's writes and nothing that was stored before them.
        EXPECT_EQ(Estado(e.t), antes);
    }
    e.t.Exec("ALTER TABLE PROVEEDOR DROP CONSTRAINT FALLO_PROVEEDOR;");

    // Saved for real, then a deletion whose last step fails.
    {
        // Here the invoice is declared before its note, the reverse of the block above, so the
        // note is destroyed first. Both orders have to work for objects that refer to each other.
        TFacturaEntradaAlmacen f;
        TAlbaranCompra cargada;
        cargada.GetSerie().SetCodigo(1);
        cargada.SetNumero(100);
        // The note is read anew because a rollback restores rows, not objects: the earlier one was
        // marked as invoiced in memory, and AgregarAlbaran refuses a note with that mark.
        ASSERT_EQ(cargada.Cargar(*e.q), 1);
        ASSERT_EQ(f.AgregarAlbaran(&cargada), 1);
        f.SetNumero(5);
        f.SetAnticipoTotal(50);
        Vencimiento(f, 114.95, 1);
        f.Guardar(*e.s);
        // Without this commit the rollback after the failed deletion would also remove the
        // invoice, and the last comparison could not hold.
        e.t.Tr().Commit();
    }
    const std::string guardada = Estado(e.t);
    // Another table still points at the invoice: its row, the deletion's
    // last step, cannot go.
    e.t.Exec("CREATE TABLE BLOQUEO_FACTURA (SERIEFAC_ INTEGER, FACTURA_ INTEGER, FOREIGN KEY (SERIEFAC_, FACTURA_) "
             "REFERENCES FACTURACOMPRA (SERIEFAC_, FACTURA_));"
             "INSERT INTO BLOQUEO_FACTURA VALUES (1, 5);");
    TFacturaEntradaAlmacen leida;
    leida.GetSerie().SetCodigo(1);
    leida.SetNumero(5);
    ASSERT_EQ(leida.Cargar(*e.q), 1);
    // The foreign key from the blocking table refuses the removal of invoice 1/5. By then its due
    // dates, its references and the mark on the note have been dealt with, which is what the
    // rollback has to bring back.
    EXPECT_THROW(leida.Eliminar(*e.s), db::Error);
    e.t.Tr().Rollback();
    EXPECT_EQ(Estado(e.t), guardada);
}

TEST(FacturaCompraBD, TheNextFreeNumberStartsAtTheLargerCounter) {
    // The search starts at the larger of the two counters and takes the first number without an
    // invoice. With 5 and 1 it starts at 5, finds 5 and 6 taken and gives 7. With 5 and 20 it
    // starts at 20 and gives 21, although 6 is free. With 9 and 1 it gives 9 at once, as 3 and 4
    // lie below the start.
    struct Caso {
        const char* nombre;
        const char* contadores;
        const char* facturas;
        int esperado;
    } casos[] = {
        {"gap above the counter", "SIGFACTURACOMPRA=5, INIFACTURACOMPRA=1", "5,6,8", 7},
        {"first number above the next", "SIGFACTURACOMPRA=5, INIFACTURACOMPRA=20", "5,20", 21},
        {"nothing at or above the start", "SIGFACTURACOMPRA=9, INIFACTURACOMPRA=1", "3,4", 9},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case gets its own database, since series 1 and the invoices of an earlier case
        // would otherwise get in the way.
        TestDatabase t;
        t.Exec(std::string("INSERT INTO SERIE (SERIE_) VALUES (1);UPDATE SERIE SET ") + c.contadores + ";");
        std::string numeros = c.facturas;
        // Splits the list at its commas: "5,6,8" gives 5, then 6 from position 2, then 8 from
        // position 4. For the last piece find returns npos and substr simply takes the rest.
        for (size_t p = 0;;) {
            const size_t coma = numeros.find(',', p);
            t.Exec("INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_) VALUES (1, " + numeros.substr(p, coma - p) + ");");
            // Must come before the position moves on: npos + 1 wraps round to 0 and the loop would
            // start the list again.
            if (coma == std::string::npos) break;
            p = coma + 1;
        }
        auto q = t.NewQuery();
        TFacturaEntradaAlmacen f;
        f.GetSerie().SetCodigo(1);
        ASSERT_EQ(f.GetSerie().Cargar(*q), 1);
        EXPECT_EQ(f.SiguienteNumeroLibre(*q), c.esperado);
        // The search does not only return the number, it also assigns it to the invoice.
        EXPECT_EQ(f.GetNumero(), c.esperado);
    }
}

// The first note fixes series, supplier and carriage VAT for the invoice. Each later case differs
// from it in exactly one of the three, so a refusal can be traced to that field.
TEST(FacturaCompraBD, NotesOfAnotherSupplierSeriesOrCarriageVatAreRefused) {
    EntornoFactura e;
    e.t.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 10, 1.4);");
    TFacturaEntradaAlmacen f;
    TEntradaAlmacen primera;
    primera.GetSerie().SetCodigo(1);
    primera.GetProveedor().SetCodigo("P001");
    primera.GetIvaPortes().SetCodigo(1);
    // Read after the invoice was built, so a date at or after this moment points to the adding of
    // the first note and not to the constructor.
    const rtl::TDateTime antes = rtl::Now();
    ASSERT_EQ(f.AgregarAlbaran(&primera), 1);
    EXPECT_GE(f.GetFecha(), antes);
    struct Caso {
        const char* nombre;
        int serie;
        const char* proveedor;
        int ivaPortes;
    } casos[] = {{"other series", 2, "P001", 1}, {"other supplier", 1, "P002", 1}, {"other carriage VAT", 1, "P001", 2}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TEntradaAlmacen otra;
        otra.GetSerie().SetCodigo(c.serie);
        otra.GetProveedor().SetCodigo(c.proveedor);
        otra.GetIvaPortes().SetCodigo(c.ivaPortes);
        EXPECT_EQ(f.AgregarAlbaran(&otra), 0);
        // A refused note must stay unmarked; otherwise it could not be added to the invoice where
        // it does belong.
        EXPECT_FALSE(otra.GetFacturado());
    }
    EXPECT_EQ(f.GetNumAlbaranes(), 1);
    // A supplier inside the EU: no VAT, the financial surcharge in the base.
    f.GetProveedor().SetCodigo("P001");
    TFacturaEntradaAlmacen cee;
    TEntradaAlmacen nota;
    nota.GetProveedor().SetCodigo("P001");
    // The flag is set on the note's supplier only, so the invoice has to take it over from the
    // first note it receives.
    nota.GetProveedor().SetCEE(true);
    nota.SetPortes(5);
    ASSERT_EQ(cee.AgregarAlbaran(&nota), 1);
    cee.CalcularTotales();
    EXPECT_DOUBLE_EQ(cee.GetTotalIva(), 0);
    EXPECT_DOUBLE_EQ(cee.GetTotalBase(), cee.GetTotal());
    // The note has no lines, so the carriage of 5 is the whole base, and with no VAT on it also
    // the whole total.
    EXPECT_DOUBLE_EQ(cee.GetTotal(), 5);
}

namespace pruebafacturacompra {

// Stock of the screw and the documents of the direct invoice.
std::string Directa(TestDatabase& t) {
    // Reads as stock|notes|invoices|next invoice number. "24|10/100:S|12:0 13:0 14:1|15" is 24
    // screws, note 100 of type 10 with its stock entered, invoices 12 to 14 of which only 14 is
    // direct, and 15 as the next number. A stock of -1 means that there is no stock row, which
    // differs from a row holding 0. The inner ORDER BY gives LIST its rows by invoice number.
    return t.Scalar("SELECT COALESCE(CAST(MAX(STOCK) AS INTEGER), -1) FROM ARTALMACEN WHERE ARTICULO_='TORN'") + "|" +
           t.Scalar("SELECT LIST(TIPO_ || '/' || NUMEROENTRADA_ || ':' || COALESCE(STOCK, '-'), ' ') FROM "
                    "ENTRADAALMACEN") + "|" +
           t.Scalar("SELECT LIST(FACTURA_ || ':' || COALESCE(FDIRECTA, 0), ' ') FROM (SELECT * FROM FACTURACOMPRA "
                    "ORDER BY FACTURA_)") + "|" + t.Scalar("SELECT SIGFACTURACOMPRA FROM SERIE");
}

}  // namespace pruebafacturacompra

// Invoices 12 and 13 are put in by hand while the counter still says 12, so the save has to step
// over both. The rest follows the note and its stock through a save, a refused deletion and a real
// one.
TEST(FacturaDirectaEntradaBD, ADirectInvoiceIsNumberedBringsItsStockOnceAndIsDeletedWithItsNoteOnce) {
    EntornoFactura e;
    e.t.Exec("UPDATE SERIE SET SIGFACTURACOMPRA=12, INIFACTURACOMPRA=1;"
             "INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_) VALUES (1, 12);"
             "INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_) VALUES (1, 13);");
    TFacturaDirectaEntrada d;
    // The note belongs to the direct invoice, and supplier, warehouse, date and lines are entered
    // on it; the invoice takes them from there.
    TAlbaranCompra& a = d.GetAlbaran();
    a.GetSerie().SetCodigo(1);
    a.GetProveedor().SetCodigo("P001");
    a.GetAlmacen().SetCodigo("1");
    a.SetFecha(rtl::EncodeDateTime(2026, 3, 2, 10, 30, 0, 0));
    TLineaAlmacen& l = a.AgregarLinea(std::make_unique<TLineaAlmacen>());
    l.GetArticulo().SetCodigo("TORN");
    // The loaded article supplies the VAT and the box size. Two boxes of 12 make a stock of 24,
    // and 2 x 10 plus 21 % makes the total of 24.20.
    ASSERT_EQ(l.GetArticulo().Cargar(*e.q), 1);
    l.SetCantidad(2);
    l.SetPrecio(10);
    Vencimiento(d.GetFactura(), 24.2, 1);
    d.Guardar(*e.s);

    // The counter says 12, but 12 and 13 exist, so the invoice becomes 14 and the counter moves to
    // 15.
    EXPECT_EQ(d.GetNumero(), 14);
    EXPECT_DOUBLE_EQ(d.GetTotal(), 24.2);
    EXPECT_EQ(Directa(e.t), "24|10/100:S|12:0 13:0 14:1|15");
    // The invoice never received a date of its own: it takes that of the note.
    EXPECT_EQ(e.t.Scalar("SELECT CAST(FECHA AS DATE) || '' FROM FACTURACOMPRA WHERE FACTURA_=14"), "2026-03-02");
    EXPECT_EQ(e.t.Scalar("SELECT FACTURADO || FACTURA_ FROM ENTRADAALMACEN"), "S14");
    e.t.Tr().Commit();

    // A remitted due date refuses the deletion: note, stock and invoice stay.
    e.t.Exec("UPDATE VENCIMIENTO SET REMESADO='S'");
    const std::string guardada = Directa(e.t);
    {
        InformesFactura informes(rtl::Answer::Yes);
        // The object d was filled before the table was changed, so the refusal can only come from
        // looking at the stored due dates. The reporter would answer Yes, yet nothing is deleted.
        EXPECT_EQ(d.Eliminar(*e.s), 0);
        EXPECT_EQ(informes.avisos.size(), 1u);
        EXPECT_EQ(Directa(e.t), guardada);
    }
    e.t.Exec("UPDATE VENCIMIENTO SET REMESADO='N'");

    // Loaded again and deleted: the note goes once, its stock back once,
    // and no one is asked.
    TFacturaDirectaEntrada leida;
    // Note and invoice are loaded by their own keys, so both numbers have to be given; 14 does not
    // lead to note 100 by itself here.
    leida.GetAlbaran().GetSerie().SetCodigo(1);
    leida.GetAlbaran().SetNumero(100);
    leida.GetFactura().GetSerie().SetCodigo(1);
    leida.GetFactura().SetNumero(14);
    ASSERT_EQ(leida.Cargar(*e.q), 1);
    EXPECT_EQ(leida.GetFactura().GetFDirecta(), 1);
    InformesFactura informes(rtl::Answer::Yes);
    EXPECT_EQ(leida.Eliminar(*e.s), 1);
    EXPECT_TRUE(informes.preguntas.empty());
    // The stock row survives with 0, as -1 would show if it were gone, and the counter stays at
    // 15: a deletion does not give the number back.
    EXPECT_EQ(Directa(e.t), "0||12:0 13:0|15");
    EXPECT_EQ(e.t.Count("VENCIMIENTO") + e.t.Count("VENCIMIENTOPAGO"), 0);
}

// Each case names one code that the sample data does not contain and keeps the other two valid, so
// the message tells which check stopped the insertion.
TEST(FacturaDirectaEntradaBD, TheChecksOfADirectInvoiceWriteNothing) {
    struct Caso {
        const char* nombre;
        int serie;
        const char* proveedor;
        const char* almacen;
        const char* mensaje;
    } casos[] = {
        {"series", 7, "P001", "1", "¡La serie indicada no existe!"},
        {"supplier", 1, "P999", "1", "¡El proveedor indicado no existe!"},
        {"warehouse", 1, "P001", "9", "¡El almacén indicado no existe!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EntornoFactura e;
        TFacturaDirectaEntrada d;
        d.GetAlbaran().GetSerie().SetCodigo(c.serie);
        d.GetAlbaran().GetProveedor().SetCodigo(c.proveedor);
        d.GetAlbaran().GetAlmacen().SetCodigo(c.almacen);
        try {
            d.Insertar(*e.s);
            // Reached only when Insertar returns normally. Without it a missing check would let
            // the case pass unnoticed.
            ADD_FAILURE() << "inserted";
        } catch (const rtl::Exception& ex) {
            EXPECT_STREQ(ex.what(), c.mensaje);
        }
        EXPECT_EQ(e.t.Count("ENTRADAALMACEN") + e.t.Count("FACTURACOMPRA"), 0);
    }
}

// Deletes the invoice through the plain invoice class, which does not own the note as the direct
// one does. The stored direct mark makes it ask, and the answer decides between removing the note
// with its stock and setting it free.
TEST(FacturaCompraBD, DeletingADirectInvoiceAloneAsksAndKeepsOrDeletesItsNote) {
    for (rtl::Answer respuesta : {rtl::Answer::No, rtl::Answer::Yes}) {
        SCOPED_TRACE(respuesta == rtl::Answer::Yes ? "yes" : "no");
        EntornoFactura e;
        TFacturaDirectaEntrada d;
        TAlbaranCompra& a = d.GetAlbaran();
        a.GetSerie().SetCodigo(1);
        a.GetProveedor().SetCodigo("P001");
        a.GetAlmacen().SetCodigo("1");
        TLineaAlmacen& l = a.AgregarLinea(std::make_unique<TLineaAlmacen>());
        l.GetArticulo().SetCodigo("TORN");
        ASSERT_EQ(l.GetArticulo().Cargar(*e.q), 1);
        l.SetCantidad(1);
        l.SetPrecio(10);
        d.Guardar(*e.s);
        // One box gives 12 screws, and the save has moved the invoice counter from 5 to 6.
        ASSERT_EQ(Directa(e.t), "12|10/100:S|5:1|6");

        InformesFactura informes(respuesta);
        TFacturaEntradaAlmacen f;
        f.GetSerie().SetCodigo(1);
        f.SetNumero(5);
        ASSERT_EQ(f.Cargar(*e.q), 1);
        EXPECT_EQ(f.Eliminar(*e.s), 1);
        ASSERT_EQ(informes.preguntas.size(), 1u);
        EXPECT_EQ(informes.preguntas[0], "¿Eliminar albarán asociado?");
        // Yes removes the note and brings the stock to 0; No leaves the note and its 12 screws.
        // The invoice is gone in both cases and the counter stays at 6.
        EXPECT_EQ(Directa(e.t), respuesta == rtl::Answer::Yes ? "0|||6" : "12|10/100:S||6");
        if (respuesta == rtl::Answer::No) {
            // A note that is kept must be open for invoicing again, with its mark at N and no
            // invoice number.
            EXPECT_EQ(e.t.Scalar("SELECT FACTURADO || COALESCE(FACTURA_, 0) FROM ENTRADAALMACEN"), "N0");
        }
    }
}

// Saves the same object twice with a query supplied from outside. The first call has to insert and
// the second has to recognise its own rows.
TEST(FacturaDirectaEntradaBD, SavingANewDirectInvoiceWithTheCallersQueryInsertsItOnce) {
    EntornoFactura e;
    TFacturaDirectaEntrada d;
    TAlbaranCompra& a = d.GetAlbaran();
    a.GetSerie().SetCodigo(1);
    a.GetProveedor().SetCodigo("P001");
    a.GetAlmacen().SetCodigo("1");
    TLineaAlmacen& l = a.AgregarLinea(std::make_unique<TLineaAlmacen>());
    l.GetArticulo().SetCodigo("TORN");
    ASSERT_EQ(l.GetArticulo().Cargar(*e.q), 1);
    l.SetCantidad(1);
    l.SetPrecio(10);
    d.CalcularTotales(*e.q);
    d.GuardarConConsulta(*e.s, *e.q);
    EXPECT_EQ(Directa(e.t), "12|10/100:S|5:1|6");
    // Saved again: the stored note and invoice are updated, nothing moves
    // twice.
    d.GuardarConConsulta(*e.s, *e.q);
    // A second insertion would show here as a stock of 24, a further note or invoice, or a counter
    // of 7.
    EXPECT_EQ(Directa(e.t), "12|10/100:S|5:1|6");
    EXPECT_EQ(e.t.Scalar("SELECT FACTURADO || FACTURA_ FROM ENTRADAALMACEN"), "S5");
}

namespace pruebafacturacompra {

// A stored TicketBAI record as the point of sale provides it; code 9 fails
// to load.
class TicketBaiPrueba : public TTicketBai {
public:
    // Only keeps the code; the test reads it back to see which identifier the invoice asked for.
    void SetCodigo(int32_t codigo) override { codigo_ = codigo; }
    int Cargar(db::Query&) override {
        if (codigo_ == 9) throw rtl::Exception("sin registro");
        return 1;
    }
    int32_t codigo_ = 0;
};

}  // namespace pruebafacturacompra

TEST(FacturaCompraBD, LoadingReadsTheTicketBaiRecordAndTheOptionalColumns) {
    EntornoFactura e;
    e.t.Exec("INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_, PROVEEDOR_, PAGADO, VALIDADO, TICKETBAI_ID, FDIRECTA, CID, "
             "CRITERIOCAJA, XMLEFACTURA) VALUES (1, 5, 'P001', 'S', 'S', 3, 1, 'C-77', 'S', '<a>' || ASCII_CHAR(10) || "
             "'</a>');"
             "INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_, PROVEEDOR_, TICKETBAI_ID) VALUES (1, 6, 'P001', 9);");
    // The factory is shared by all invoices, not tied to one. It is taken out again further down
    // so that later loads do not build this test record.
    TTicketBai::InstalarFabrica([] { return std::make_unique<TicketBaiPrueba>(); });
    TFacturaEntradaAlmacen f;
    f.GetSerie().SetCodigo(1);
    f.SetNumero(5);
    ASSERT_EQ(f.Cargar(*e.q), 1);
    ASSERT_NE(f.GetTicketBai(), nullptr);
    // The cast is valid because the factory installed above builds no other type.
    EXPECT_EQ(static_cast<TicketBaiPrueba*>(f.GetTicketBai())->codigo_, 3);
    EXPECT_EQ(f.GetFDirecta(), 1);
    EXPECT_EQ(f.GetCID(), "C-77");
    EXPECT_TRUE(f.GetCobrado());
    EXPECT_TRUE(f.GetValidado());
    // The stored text is split at its line feed, and the break itself is not part of either line.
    EXPECT_EQ(f.GetXmlEFactura(), (std::vector<std::string>{"<a>", "</a>"}));
    EXPECT_EQ(f.GetNomProveedor(), "");

    // A record that fails to load leaves the invoice with its identifier,
    // and says so.
    InformesFactura informes;
    TFacturaEntradaAlmacen g;
    g.GetSerie().SetCodigo(1);
    g.SetNumero(6);
    // The load still returns 1: the exception of the record is caught on the way and becomes a
    // warning. An identifier other than 0 therefore does not promise a record, and code that uses
    // it has to test the pointer.
    ASSERT_EQ(g.Cargar(*e.q), 1);
    EXPECT_EQ(g.GetIdTicketBai(), 9);
    EXPECT_EQ(g.GetTicketBai(), nullptr);
    ASSERT_EQ(informes.avisos.size(), 1u);
    EXPECT_EQ(informes.avisos[0], "TicketBai: No se ha podido leer el registro TicketBai 9 de la factura: sin registro");
    TTicketBai::InstalarFabrica(nullptr);

    // A key without a row keeps what the object held.
    TFacturaEntradaAlmacen h;
    h.GetSerie().SetCodigo(1);
    h.SetNumero(77);
    h.SetReferencia("R");
    EXPECT_EQ(h.Cargar(*e.q), 0);
    EXPECT_EQ(h.GetReferencia(), "R");
    // A load clears the new mark even when it finds no row, so this flag does not tell whether the
    // invoice exists; the return value of Cargar does.
    EXPECT_FALSE(h.GetNuevo());
}

// Saves one invoice three times under different conditions. The first save is an insert, which
// works the flag out from the notes; the following ones are updates, where the flag set on the
// object counts only while there are no due dates.
TEST(FacturaCompraBD, ThePaidFlagFollowsTheNotesOnInsertAndIsKeptWithDueDatesOnUpdate) {
    EntornoFactura e;
    TAlbaranCompra pagada, pendiente;
    NotaGuardada(e, pagada, 0);
    NotaGuardada(e, pendiente, 0);
    e.t.Exec("UPDATE ENTRADAALMACEN SET PAGADO='S' WHERE NUMEROENTRADA_=100");
    // The row and the object are both marked, so the paid note looks the same whether it is read
    // from the table or from memory.
    pagada.SetCobrado(true);
    TFacturaEntradaAlmacen f;
    ASSERT_EQ(f.AgregarAlbaran(&pagada), 1);
    ASSERT_EQ(f.AgregarAlbaran(&pendiente), 1);
    f.SetNumero(5);
    f.Guardar(*e.s);
    // One unpaid note is enough to make the invoice unpaid. The insert leaves the notes' own flags
    // as they were.
    EXPECT_EQ(e.t.Scalar("SELECT PAGADO FROM FACTURACOMPRA"), "N");
    EXPECT_EQ(e.t.Scalar("SELECT LIST(NUMEROENTRADA_ || PAGADO, ' ') FROM ENTRADAALMACEN"), "100S 101N");
    // Paid and updated: every note is marked paid too.
    f.SetCobrado(true);
    f.Guardar(*e.s);
    EXPECT_EQ(e.t.Scalar("SELECT PAGADO FROM FACTURACOMPRA"), "S");
    EXPECT_EQ(e.t.Scalar("SELECT LIST(NUMEROENTRADA_ || PAGADO, ' ') FROM ENTRADAALMACEN"), "100S 101S");
    // With a due date the stored flag is not rewritten by an update.
    Vencimiento(f, 10, 1);
    // The object now says unpaid, but with a due date present the update must leave the stored S
    // alone.
    f.SetCobrado(false);
    f.Guardar(*e.s);
    EXPECT_EQ(e.t.Scalar("SELECT PAGADO FROM FACTURACOMPRA"), "S");
    // An empty invoice is paid.
    TFacturaEntradaAlmacen vacia;
    vacia.GetProveedor().SetCodigo("P001");
    vacia.SetNumero(6);
    vacia.Guardar(*e.s);
    // With no notes there is none left unpaid, so the insert stores S.
    EXPECT_EQ(e.t.Scalar("SELECT PAGADO FROM FACTURACOMPRA WHERE FACTURA_=6"), "S");
}

// Each case spoils one requirement and leaves the others met. The last has a valid number and
// supplier but an advance total of 50 with no instalment to carry it.
TEST(FacturaCompraBD, AnInvoiceWithoutANumberASupplierOrADueDateForItsAdvancesIsNotStored) {
    struct Caso {
        const char* nombre;
        int numero;
        const char* proveedor;
        double anticipo;
        const char* mensaje;
    } casos[] = {
        {"number 0", 0, "P001", 0, "¡El número de factura no es válido!"},
        {"no supplier", 5, "", 0, "¡El proveedor indicado no existe!"},
        {"unknown supplier", 5, "P404", 0, "¡El proveedor indicado no existe!"},
        {"advances without due date", 5, "P001", 50, "La factura tiene anticipos y ningún vencimiento al que aplicarlos"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EntornoFactura e;
        TFacturaEntradaAlmacen f;
        f.GetSerie().SetCodigo(1);
        f.SetNumero(c.numero);
        f.GetProveedor().SetCodigo(c.proveedor);
        f.SetAnticipoTotal(c.anticipo);
        try {
            f.Guardar(*e.s);
            ADD_FAILURE() << "stored";
        } catch (const rtl::Exception& ex) {
            EXPECT_STREQ(ex.what(), c.mensaje);
        }
        EXPECT_EQ(e.t.Count("FACTURACOMPRA") + e.t.Count("VENCIMIENTO"), 0);
        // The object stays marked as new after the refusal, so a corrected invoice would still be
        // inserted rather than updated.
        EXPECT_TRUE(f.GetNuevo());
    }
}

namespace pruebafacturacompra {

// The supplier's balance to four decimals: "DEBE/HABER/SALDO".
std::string Saldo(TestDatabase& t) {
    // Four decimals are needed because an amount such as 30.005 would look rounded with two,
    // hiding the difference the test is after.
    return t.Scalar("SELECT CAST(DEBE AS NUMERIC(18,4)) || '/' || CAST(HABER AS NUMERIC(18,4)) || '/' || CAST(SALDO AS "
                    "NUMERIC(18,4)) FROM PROVEEDOR");
}

}  // namespace pruebafacturacompra

TEST(FacturaCompraBD, DueDatesMoveTheBalanceByWhatTheyStoreAndTheDeletionGivesExactlyThatBack) {
    // Without advances 40 + 30 + 30.005 goes to HABER unrounded. With an advance of 50, 30.004
    // counts as 30.00, 0.004 rounds to zero and is not stored, and 84.95 stays, giving 114.95 in
    // HABER and 64.95 as balance. The instalment after the skipped one keeps its number 3.
    struct Caso {
        const char* nombre;
        double anticipo;
        std::vector<double> vencimientos;
        const char* guardados;  // the stored due dates, by instalment
        const char* saldo;      // DEBE/HABER/SALDO after the save
    } casos[] = {
        {"without advances every amount counts as it is", 0, {40, 30, 30.005}, "1:40.000 2:30.000 3:30.005",
         "0.0000/100.0050/100.0050"},
        {"with advances the others count rounded and a zero one is skipped", 50, {30.004, 0.004, 84.95},
         "1:30.000 3:84.950", "50.0000/114.9500/64.9500"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EntornoFactura e;
        TAlbaranCompra nota;
        NotaGuardada(e, nota, c.anticipo);
        const std::string antes = Saldo(e.t);
        {
            TFacturaEntradaAlmacen f;
            auto cargada = std::make_unique<TAlbaranCompra>();
            cargada->GetSerie().SetCodigo(1);
            cargada->SetNumero(nota.GetNumero());
            ASSERT_EQ(cargada->Cargar(*e.q), 1);
            ASSERT_EQ(f.AgregarAlbaran(cargada.get()), 1);
            f.SetNumero(5);
            f.SetAnticipoTotal(c.anticipo);
            for (size_t i = 0; i < c.vencimientos.size(); ++i) Vencimiento(f, c.vencimientos[i], static_cast<int>(i + 1));
            f.Guardar(*e.s);
        }
        EXPECT_EQ(e.t.Scalar("SELECT LIST(NUMERO || ':' || CAST(IMPORTE AS NUMERIC(18,3)), ' ') FROM (SELECT P.NUMERO, "
                             "V.IMPORTE FROM VENCIMIENTO V JOIN VENCIMIENTOPAGO P ON P.VENCIMIENTO_=V.VENCIMIENTO_ "
                             "WHERE P.FACTURA_=5 ORDER BY P.NUMERO)"),
                  c.guardados);
        EXPECT_EQ(Saldo(e.t), c.saldo);

        TFacturaEntradaAlmacen leida;
        leida.GetSerie().SetCodigo(1);
        leida.SetNumero(5);
        ASSERT_EQ(leida.Cargar(*e.q), 1);
        EXPECT_EQ(leida.Eliminar(*e.s), 1);
        // In the second case 30.00 has to come off for the first instalment, not the 30.004 that
        // was typed in.
        EXPECT_EQ(Saldo(e.t), antes);
    }
}

// One advance reaches the invoice by two routes, once through each note. The references stay
// separate, but the movement and the used amount must be made from their sum and only once.
TEST(FacturaCompraBD, AnOrdersAdvanceTakenByTwoNotesIsAppliedOnceForBoth) {
    EntornoFactura e;
    // Order 40 with an advance of 30.00 of its own.
    TPedidoCompra pedido;
    pedido.GetSerie().SetCodigo(1);
    pedido.GetProveedor().SetCodigo("P001");
    pedido.GetAlmacen().SetCodigo("1");
    pedido.SetNumero(40);
    TLineaAlmacen& lp = pedido.AgregarLinea(std::make_unique<TLineaAlmacen>());
    lp.GetArticulo().SetCodigo("TORN");
    ASSERT_EQ(lp.GetArticulo().Cargar(*e.q), 1);
    lp.SetCantidad(30);
    lp.SetPrecio(1);
    auto propio = pedido.GetAnticipos().NuevoAnticipo();
    propio->SetImporte(30);
    propio->SetFecha(rtl::EncodeDate(2026, 5, 4));
    propio->SetConceptoCartera(5);
    pedido.GetAnticipos().AnadirPropio(std::move(propio));
    pedido.SetAnticipoTotal(30);
    pedido.Guardar(*e.s);
    // Read back to obtain the identifier of the stored advance, which the queries below use to
    // single out its rows.
    TPedidoCompra cargado;
    cargado.GetSerie().SetCodigo(1);
    cargado.SetNumero(40);
    ASSERT_EQ(cargado.Cargar(*e.q), 1);
    ASSERT_EQ(cargado.GetAnticipos().GetPropios().size(), 1u);
    const std::string anticipo = std::to_string(cargado.GetAnticipos().GetPropios()[0]->GetId());

    // Two notes of 10 screws (12.10 each) each take 12.10 of it.
    std::vector<std::unique_ptr<TAlbaranCompra>> notas;
    for (int i = 0; i < 2; ++i) {
        auto nota = std::make_unique<TAlbaranCompra>();
        nota->GetSerie().SetCodigo(1);
        nota->GetProveedor().SetCodigo("P001");
        nota->GetAlmacen().SetCodigo("1");
        TLineaAlmacen& l = nota->AgregarLinea(std::make_unique<TLineaAlmacen>());
        l.GetArticulo().SetCodigo("TORN");
        ASSERT_EQ(l.GetArticulo().Cargar(*e.q), 1);
        l.SetCantidad(10);
        l.SetPrecio(1);
        // The first save gives the note its number and its row before any advance is passed to it;
        // the second save stores the share it received.
        nota->Guardar(*e.s);
        nota->SetAnticipoTotal(cargado.GetAnticipos().PasarAAlbaran(*e.q, *cargado.DocumentoCartera(),
                                                                    nota->GetAnticipos(), *nota->DocumentoCartera(),
                                                                    nota->GetAnticipoTotal()));
        // The share is limited by the note's total: 10 screws plus 21 % are 12.10, although 30.00
        // are available. The second note takes the same from the remaining 17.90.
        EXPECT_DOUBLE_EQ(nota->GetAnticipoTotal(), 12.10);
        nota->Guardar(*e.s);
        auto cargada = std::make_unique<TAlbaranCompra>();
        cargada->GetSerie().SetCodigo(1);
        cargada->SetNumero(nota->GetNumero());
        ASSERT_EQ(cargada->Cargar(*e.q), 1);
        notas.push_back(std::move(cargada));
    }

    TFacturaEntradaAlmacen f;
    // The notes are held by pointer in a list declared before the invoice, so their addresses stay
    // fixed and they outlive it.
    for (auto& n : notas) ASSERT_EQ(f.AgregarAlbaran(n.get()), 1);
    f.SetNumero(5);
    f.SetAnticipoTotal(24.20);
    Vencimiento(f, 24.20, 1);
    f.Guardar(*e.s);

    // One reference per note, one application of the sum, once used.
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) || '|' || CAST(SUM(IMPORTE_REF) AS NUMERIC(18,2)) FROM REFERENCIASVTO WHERE "
                         "FACTURA_REF=5 AND VENCIMIENTO_=" + anticipo),
              "2|24.20");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) || '|' || CAST(SUM(M.DEBE) AS NUMERIC(18,2)) FROM MOVIMIENTOCARTERA M JOIN "
                         "VENCIMIENTOPAGO P ON P.VENCIMIENTO_=M.VENCIMIENTO_ WHERE P.FACTURA_=5 AND M.NUMERO > 1"),
              "1|24.20");
    // Of the 30.00 only 24.20 is used, leaving 5.80. Counting the sum once for each note would
    // give 48.40, more than the advance itself.
    EXPECT_EQ(e.t.Scalar("SELECT CAST(USADO AS NUMERIC(18,2)) || '' FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_=" + anticipo +
                         " AND NUMERO=2"),
              "24.20");
    // The due date puts 24.20 in HABER and the applied part of the advance puts the same in DEBE.
    // The unused 5.80 does not appear.
    EXPECT_EQ(Saldo(e.t), "24.2000/24.2000/0.0000");
}

TEST(FacturaCompraBD, ANoteKeepsNoPointerToAnInvoiceThatIsGone) {
    EntornoFactura e;
    TAlbaranCompra nota;
    NotaGuardada(e, nota, 0);
    {
        // The invoice lives on the heap inside this block and is destroyed at its end, while the
        // note goes on. Its destruction has to clear the pointer the note holds to it.
        auto f = std::make_unique<TFacturaEntradaAlmacen>();
        ASSERT_EQ(f->AgregarAlbaran(&nota), 1);
        EXPECT_TRUE(nota.GetFacturado());
        f->SetNumero(5);
        f->SetFecha(rtl::EncodeDate(2026, 6, 30));
        Vencimiento(*f, 114.95, 1);
        f->Guardar(*e.s);
    }
    // Reloading it must not read the freed invoice.
    ASSERT_EQ(nota.FacturaCompra, nullptr);
    ASSERT_EQ(nota.Cargar(*e.q), 1);
    // With no invoice attached, series, number and date come from the note's own row, where the
    // save wrote them.
    EXPECT_EQ(nota.GetSerieFac(), 1);
    EXPECT_EQ(nota.GetFactura(), 5);
    EXPECT_EQ(nota.GetFechaFac(), rtl::EncodeDate(2026, 6, 30));
}

TEST(FacturaCompraBD, ANoteTheInvoiceHoldsTakesTheInvoicesSeriesNumberAndDate) {
    EntornoFactura e;
    TAlbaranCompra nota;
    NotaGuardada(e, nota, 0);
    TFacturaEntradaAlmacen f;
    ASSERT_EQ(f.AgregarAlbaran(&nota), 1);
    f.SetNumero(5);
    f.SetFecha(rtl::EncodeDate(2026, 6, 30));
    Vencimiento(f, 114.95, 1);
    f.Guardar(*e.s);

    // In both of its loads, whatever its row says.
    TFacturaEntradaAlmacen leida;
    leida.GetSerie().SetCodigo(1);
    leida.SetNumero(5);
    ASSERT_EQ(leida.Cargar(*e.q), 1);
    // Changed only in memory and not saved: the row still says 30 June, so the two possible
    // sources of the date can be told apart.
    leida.SetFecha(rtl::EncodeDate(2026, 7, 1));
    ASSERT_EQ(leida.GetNumAlbaranes(), 1);
    auto& propia = dynamic_cast<TAlbaranCompra&>(leida.GetAlbaran(0));
    EXPECT_EQ(propia.FacturaCompra, &leida);
    // The note keeps a copy taken when it was loaded. A later change to the invoice's date does
    // not reach it until the note is loaded again.
    EXPECT_EQ(propia.GetFechaFac(), rtl::EncodeDate(2026, 6, 30));
    for (bool cabecera : {false, true}) {
        SCOPED_TRACE(cabecera);
        // Clears the copy before each load, so the second round cannot pass on the date left by
        // the first.
        propia.SetFechaFac(0);
        ASSERT_EQ(cabecera ? propia.RecargarCabecera(*e.q) : propia.Cargar(*e.q), 1);
        EXPECT_EQ(propia.GetFactura(), 5);
        // 1 July can only come from the invoice that holds the note, as the row would give 30
        // June.
        EXPECT_EQ(propia.GetFechaFac(), rtl::EncodeDate(2026, 7, 1));
    }
}
