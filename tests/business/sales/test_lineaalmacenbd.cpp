// Storage and loading of warehouse lines, the lines of a sales document,
// the reference rows and quantity updates, and the transfer line.
#include <gtest/gtest.h>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/ValorPropiedad.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/promotions/Oferta.h"
#include "business/promotions/OfertaXY.h"
#include "business/purchases/EntradaAlmacen.h"
#include "business/sales/AlbaranVenta.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/LineaTransferencia.h"
#include "business/sales/SalidaAlmacen.h"
#include "tests/business/sales/VentasPrueba.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;
using ventasprueba::AgregarVariante;

namespace {

// Run by the tests that use a database, straight after it is opened. The two articles are
// opposites on purpose: CAM has a nonzero INTST_CN8 and two properties, LIB has code 0 and none.
// Picking the article therefore decides whether a line is expected to leave a row in
// INTST_DECLARACION.
const char* kArticulos =
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, INTST_CN8) VALUES ('CAM', 'Camisa', 61091000);"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, INTST_CN8) VALUES ('LIB', 'Libro', 0);"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'COLOR');"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'TALLA');";

// An in-memory sales document, ready to take lines and be stored. The default type 9 and series 1
// match the key that Clave builds. Linea hands the new line over to the document and returns a
// reference to it, so that reference must not be used once the line has been removed from the
// document.
struct Documento {
    TSalidaAlmacen doc;
    explicit Documento(int tipo = 9, int numero = 15, char cee = 'S') {
        doc.SetTipo(tipo);
        doc.GetSerie().SetCodigo(1);
        doc.SetNumero(numero);
        doc.GetAlmacen().SetCodigo("A01");
        doc.GetCliente().SetCodigo(6001);
        doc.GetCliente().SetCEE(cee);
        doc.GetCliente().SetIntstCondiciones("EXW");
        doc.GetCliente().SetIntstNaturaleza(11);
        doc.GetCliente().SetIntstTransporte(3);
    }
    TLineaAlmacen& Linea(const std::string& articulo, double cantidad, double precio) {
        TLineaAlmacen& l = doc.AgregarLinea(std::make_unique<TLineaAlmacen>());
        l.GetArticulo().SetCodigo(articulo);
        l.GetArticulo().Iva->SetCodigo(1);
        l.GetArticulo().Iva->SetIva(21);
        // Set by hand because nothing here reads ARTICULO; it has to stay in step with kArticulos.
        // A code other than CAM gets 0.
        l.GetArticulo().SetIntstCn8(articulo == "CAM" ? 61091000 : 0);
        l.SetCantidad(cantidad);
        l.SetPrecio(precio);
        l.SetConcepto(articulo);
        return l;
    }
};

// Type 9 and series 1 are fixed, so rows of other document types cannot be addressed with it. Line
// numbers start at 0, and the leading space lets the text be appended directly to a SELECT.
std::string Clave(int numero, int linea) {
    return " WHERE TIPO_=9 AND SERIE_=1 AND NUMERO_=" + std::to_string(numero) + " AND NUM_LIN=" + std::to_string(linea);
}

}  // namespace

// Stores one fully filled line, checks the tables with plain SQL, then reads the line into a
// second document that shares nothing with the first but the default key. Checking both ways keeps
// a matching mistake in writing and reading from passing unnoticed.
TEST(LineaAlmacenBD, StoresItsRowsAndLoadsBackEqual) {
    TestDatabase t;
    t.Exec(kArticulos);
    auto s = t.NewStatement();
    Documento d;
    TLineaAlmacen& l = d.Linea("CAM", 5, 12.5);
    TDesglose& v = AgregarVariante(l.GetArticulo(), 3, {{"COLOR", "AZUL", "Azul"}, {"TALLA", "M", "Mediana"}}, true);
    // Even with the variant marked as not new, its two property values are expected in
    // VAL_PROP_LIN_SAL under variant number 3.
    v.SetNuevo(false);
    l.SetDto(10);
    l.SetDto2(5);
    l.SetPorComi(2.5);
    l.SetRefExpediente("EXP-1");
    l.GetTextoAmpliado() = {"primera", "segunda"};
    l.CalcularImportes();
    EXPECT_EQ(d.doc.GuardarLineas(*s), 1);

    EXPECT_EQ(t.Count("LINEASALIDA"), 1);
    EXPECT_EQ(t.Count("VAL_PROP_LIN_SAL"), 2);
    EXPECT_EQ(t.Count("INTST_DECLARACION"), 1);
    EXPECT_EQ(t.Count("FACE_AMP_LIN_FAC"), 1);
    EXPECT_EQ(t.Scalar("SELECT ES || CN8_ || CONDICIONES_ FROM INTST_DECLARACION"), "S61091000EXW");
    // COALESCE is needed because joining a NULL with || gives NULL for the whole string. It also
    // shows that a date left unset is stored as NULL.
    EXPECT_EQ(t.Scalar("SELECT COALESCE(FECHA_EXPEDIENTE, 'NULL') || REF_EXPEDIENTE FROM FACE_AMP_LIN_FAC"), "NULLEXP-1");
    EXPECT_EQ(t.Scalar("SELECT ALMACEN_ FROM LINEASALIDA"), "A01");
    EXPECT_EQ(t.Scalar("SELECT DESGLOSE_ FROM VAL_PROP_LIN_SAL WHERE PROPIEDAD_='TALLA'"), "3");
    // Values left unset must be stored as NULL, not as 'N', 0 or an empty string; four of them are
    // checked in one string.
    EXPECT_EQ(t.Scalar("SELECT COALESCE(ES_MANO_OBRA, 'NULL') || COALESCE(OFERTA_, 'NULL') || "
                       "COALESCE(TASA_, 'NULL') || COALESCE(CODBARRAS, 'NULL') FROM LINEASALIDA"),
              "NULLNULLNULLNULL");

    Documento leido;
    TLineaAlmacen& c = leido.doc.AgregarLinea(std::make_unique<TLineaAlmacen>());
    c.SetNumLin(0);
    auto q = t.NewQuery();
    EXPECT_GE(c.Cargar(*q), 1);
    EXPECT_EQ(c.GetArticulo().GetCodigo(), "CAM");
    EXPECT_EQ(c.GetCantidad(), 5);
    EXPECT_EQ(c.GetPrecio(), 12.5);
    EXPECT_EQ(c.GetDto2(), 5);
    EXPECT_DOUBLE_EQ(c.GetBase(), l.GetBase());
    EXPECT_DOUBLE_EQ(c.GetImporteIva(), l.GetImporteIva());
    EXPECT_DOUBLE_EQ(c.GetComision(), l.GetBase() * 2.5 / 100);
    EXPECT_EQ(c.GetArticulo().Iva->GetIva(), 21);
    EXPECT_EQ(c.GetAlmacen().GetCodigo(), "A01");
    EXPECT_EQ(c.GetRefExpediente(), "EXP-1");
    EXPECT_FALSE(c.GetIndicarNumAlb());
    EXPECT_EQ(c.GetTextoAmpliado(), (std::vector<std::string>{"primera", "segunda"}));
    const TDesglose* sel = c.Variante();
    ASSERT_NE(sel, nullptr);
    ASSERT_EQ(sel->GetNumValores(), 2);
    EXPECT_EQ(sel->GetValor(0)->GetValor(), "AZUL");
    EXPECT_EQ(sel->GetValor(1)->GetValor(), "M");

    TLineaAlmacen& ausente = leido.doc.AgregarLinea(std::make_unique<TLineaAlmacen>());
    ausente.SetNumLin(7);
    ausente.SetCantidad(42);
    EXPECT_EQ(ausente.Cargar(*q), 0);
    EXPECT_EQ(ausente.GetCantidad(), 42);
}

TEST(SalidaAlmacenLineas, ANewDocumentClearsWhatItsKeyStillHeldAndLoadsEachLineItsOwnRows) {
    TestDatabase t;
    t.Exec(kArticulos);
    // Rows left under the new document's key by an earlier document of that
    // number (line 0 and a line number the new one never reaches), and the
    // rows of another document, which stay.
    for (const char* otro : {"15", "16"})
        for (const char* linea : {"0", "5"})
            t.Exec(std::string("INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN, CN8_) VALUES "
                               "('S', 9, 1, ") + otro + ", " + linea + ", 1);"
                   "INSERT INTO FACE_AMP_LIN_FAC (TIPO_, SERIE_, NUMERO_, NUM_LIN, REF_EXPEDIENTE) VALUES (9, 1, " +
                   otro + ", " + linea + ", 'VIEJO');");
    auto s = t.NewStatement();
    Documento d;
    d.Linea("LIB", 1, 10);
    d.Linea("CAM", 2, 10).SetRefExpediente("E1");
    d.Linea("LIB", 3, 10).SetRefExpediente("E2");
    EXPECT_EQ(d.doc.GuardarLineas(*s), 3);

    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM INTST_DECLARACION WHERE NUMERO_=15"), "1");
    EXPECT_EQ(t.Scalar("SELECT NUM_LIN || CN8_ FROM INTST_DECLARACION WHERE NUMERO_=15"), "161091000");
    // The inner select puts the rows in line order before LIST joins them, so the expected string
    // does not depend on storage order.
    EXPECT_EQ(t.Scalar("SELECT LIST(NUM_LIN || REF_EXPEDIENTE, ',') FROM (SELECT NUM_LIN, REF_EXPEDIENTE FROM "
                       "FACE_AMP_LIN_FAC WHERE NUMERO_=15 ORDER BY NUM_LIN)"),
              "1E1,2E2");
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM INTST_DECLARACION WHERE NUMERO_=16"), "2");
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM FACE_AMP_LIN_FAC WHERE NUMERO_=16"), "2");

    // Stored again line by line (an update keeps its lines), the rows are
    // replaced, not added.
    d.doc.GetLinea(1).SetRefExpediente("E1B");
    // No line has been removed here, yet the call still writes the changed reference: it stores
    // the remaining lines as well, and returns how many the document has.
    EXPECT_EQ(d.doc.EliminarLineasBorradas(*s), 3);
    EXPECT_EQ(t.Scalar("SELECT LIST(NUM_LIN || REF_EXPEDIENTE, ',') FROM (SELECT NUM_LIN, REF_EXPEDIENTE FROM "
                       "FACE_AMP_LIN_FAC WHERE NUMERO_=15 ORDER BY NUM_LIN)"),
              "1E1B,2E2");
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM INTST_DECLARACION WHERE NUMERO_=15"), "1");

    TAlbaranVenta leido;
    leido.SetTipo(9);
    leido.GetSerie().SetCodigo(1);
    leido.SetNumero(15);
    auto q = t.NewQuery();
    ASSERT_EQ(leido.CargarLineas(*q), 3);
    EXPECT_EQ(leido.GetLinea(0).GetRefExpediente(), "");
    EXPECT_EQ(leido.GetLinea(1).GetRefExpediente(), "E1B");
    EXPECT_EQ(leido.GetLinea(2).GetRefExpediente(), "E2");
}

// The state follows from the served quantity against the line's 5 units: 0 served gives 0, part of
// it gives 2 and all of it gives 1. Both the object and the stored row are checked after each
// update.
TEST(LineaAlmacenBD, UpdateDerivesTheServedState) {
    TestDatabase t;
    t.Exec(kArticulos);
    auto s = t.NewStatement();
    Documento d;
    TLineaAlmacen& l = d.Linea("LIB", 5, 10);
    // A state that none of the cases expects, so the first update has to replace it even though
    // nothing has been served.
    l.SetServido(7);
    d.doc.GuardarLineas(*s);
    // The order of the cases matters. 6 of 5 expects 1 only because 5 of 5 came just before it and
    // left 1; placed after 3 of 5 it would have to expect 2.
    struct Caso {
        double servida;
        int servido;
    } casos[] = {{0, 0}, {3, 2}, {5, 1}, {6, 1}};  // 6 of 5 keeps the state it had
    for (const Caso& c : casos) {
        l.SetCantServida(c.servida);
        EXPECT_EQ(l.Actualizar(*s), 1);
        EXPECT_EQ(l.GetServido(), c.servido) << c.servida;
        EXPECT_EQ(t.Scalar("SELECT SERVIDO FROM LINEASALIDA" + Clave(15, 0)), std::to_string(c.servido));
    }
}

TEST(LineaAlmacenBD, IntrastatRowIsReplacedAndFollowsTheCustomer) {
    TestDatabase t;
    t.Exec(kArticulos);
    auto s = t.NewStatement();
    Documento d;
    TLineaAlmacen& l = d.Linea("CAM", 1, 10);
    d.doc.GuardarLineas(*s);
    l.Actualizar(*s);
    EXPECT_EQ(t.Count("INTST_DECLARACION"), 1);
    // stored again from scratch: still one row
    t.Exec("DELETE FROM LINEASALIDA;");
    l.Insertar(*s);
    EXPECT_EQ(t.Count("INTST_DECLARACION"), 1);
    // Once the customer's mark is 'N', the next update must delete the declaration already stored,
    // not just stop writing new ones.
    d.doc.GetCliente().SetCEE('N');
    l.Actualizar(*s);
    EXPECT_EQ(t.Count("INTST_DECLARACION"), 0);

    // This customer still has the default mark 'S', so here it is the article code 0 alone that
    // prevents the row. A declaration needs both the mark and a code.
    Documento otro(9, 16);
    otro.Linea("LIB", 1, 10);  // no combined-nomenclature code
    otro.doc.GuardarLineas(*s);
    EXPECT_EQ(t.Count("INTST_DECLARACION"), 0);
}

TEST(LineaAlmacenBD, FailuresReachTheCaller) {
    TestDatabase t;
    t.Exec(kArticulos);
    auto s = t.NewStatement();
    Documento d;
    TLineaAlmacen& l = d.Linea("LIB", 1, 10);
    d.doc.GuardarLineas(*s);
    l.SetConcepto(std::string(300, 'x'));  // longer than the column
    EXPECT_ANY_THROW(l.Actualizar(*s));
    EXPECT_ANY_THROW(l.Insertar(*s));

    auto q = t.NewQuery();
    // Removing a column makes the discount query itself fail. This comes after the update and
    // insert checks because the table stays altered for the rest of the test.
    t.Exec("ALTER TABLE LINEASALIDA DROP DTO4;");
    EXPECT_ANY_THROW(l.CargarDescuentos(*q));

    // A line with no document has no key to be stored under, and inserting it must throw. A
    // transfer line in the same position returns 0 instead, as WritesLeavingAndEnteringRows
    // checks.
    TLineaAlmacen sinDocumento;
    EXPECT_ANY_THROW(sinDocumento.Insertar(*s));
}

TEST(LineaAlmacenBD, DiscountsAndPictureReloaded) {
    TestDatabase t;
    t.Exec(kArticulos);
    auto s = t.NewStatement();
    auto q = t.NewQuery();
    Documento d;
    TLineaAlmacen& l = d.Linea("LIB", 4, 2.5);
    l.SetDto(10);
    l.CalcularImportes();
    l.GetImagen() = rtl::Picture(2, 3);
    d.doc.GuardarLineas(*s);
    // Both values are wiped in memory so that only the reload can bring them back: 4 x 2.5 = 10,
    // less 10 %, gives the total of 9 expected below.
    l.SetDto(0);
    l.SetImporteTotal(0);
    EXPECT_EQ(l.CargarDescuentos(*q), 1);
    EXPECT_EQ(l.GetDto(), 10);
    EXPECT_DOUBLE_EQ(l.GetImporteTotal(), 9);
    l.GetImagen() = rtl::Picture();
    EXPECT_EQ(l.CargarImagen(*q), 1);
    EXPECT_EQ(l.GetImagen().Width(), 2);
    EXPECT_EQ(l.GetImagen().Height(), 3);

    // With the row gone the reload returns 0, and the discount of 3 set in memory stays as it is.
    t.Exec("DELETE FROM LINEASALIDA;");
    l.SetDto(3);
    EXPECT_EQ(l.CargarDescuentos(*q), 0);
    EXPECT_EQ(l.GetDto(), 3);
}

TEST(SalidaAlmacenLineas, RemovingAMiddleLineKeepsRowsAndLinesTogether) {
    TestDatabase t;
    t.Exec(kArticulos);
    auto s = t.NewStatement();
    Documento d;
    d.Linea("CAM", 1, 10).SetRefExpediente("E0");
    d.Linea("CAM", 2, 10).SetRefExpediente("E1");
    d.Linea("CAM", 3, 10).SetRefExpediente("E2");
    d.doc.GuardarLineas(*s);

    // The later line moves down, so index 1 is now the former third line with reference E2. The
    // quantity 33 goes to that line, and it has to be stored under line number 1 together with its
    // reference.
    d.doc.EliminarLinea(1);
    d.doc.GetLinea(1).SetCantidad(33);
    // Takes index 2, the number freed by the shift. It has no reference and no nomenclature code,
    // which is why FACE_AMP_LIN_FAC and INTST_DECLARACION end with two rows while LINEASALIDA has
    // three.
    d.Linea("LIB", 4, 10);  // a new line
    EXPECT_EQ(d.doc.EliminarLineasBorradas(*s), 3);

    EXPECT_EQ(t.Count("LINEASALIDA"), 3);
    EXPECT_EQ(t.Scalar("SELECT CANTIDAD FROM LINEASALIDA" + Clave(15, 0)), "1");
    EXPECT_EQ(t.Scalar("SELECT CANTIDAD FROM LINEASALIDA" + Clave(15, 1)), "33");
    EXPECT_EQ(t.Scalar("SELECT ARTICULO_ FROM LINEASALIDA" + Clave(15, 2)), "LIB");
    EXPECT_EQ(t.Scalar("SELECT REF_EXPEDIENTE FROM FACE_AMP_LIN_FAC" + Clave(15, 1)), "E2");
    EXPECT_EQ(t.Count("FACE_AMP_LIN_FAC"), 2);
    EXPECT_EQ(t.Count("INTST_DECLARACION"), 2);
    EXPECT_EQ(d.doc.GetLinea(2).GetNumLin(), 2);

    while (d.doc.GetNumLineas() > 0) d.doc.EliminarLinea(0);
    // With no lines left the count returned is 0, but the call still has to delete the rows stored
    // earlier.
    EXPECT_EQ(d.doc.EliminarLineasBorradas(*s), 0);
    EXPECT_EQ(t.Count("LINEASALIDA"), 0);
    EXPECT_EQ(t.Count("INTST_DECLARACION"), 0);

    Documento e;
    e.Linea("LIB", 1, 1);
    e.doc.GuardarLineas(*s);
    EXPECT_EQ(e.doc.EliminarLineas(*s), 1);
}

TEST(LineaAlmacenBD, ReferencesAndQuantities) {
    TestDatabase t;
    t.Exec(kArticulos);
    auto s = t.NewStatement();
    Documento pedido(9, 15);
    TLineaAlmacen& lp = pedido.Linea("LIB", 5, 10);
    lp.SetCantServida(2);
    pedido.doc.GuardarLineas(*s);
    // This document is never stored. References are written from the keys held by the two line
    // objects, so no LINEASALIDA row is needed for it.
    Documento albaran(10, 40);
    TLineaAlmacen& la = albaran.Linea("LIB", 3, 10);
    la.SetNumLin(0);

    // The second argument is the line that owns the row and the third is the line it points to;
    // calling it both ways links the two documents in each direction. The later call with a null
    // owner writes nothing, so the count stays at 2.
    la.InsertarReferencia(*s, &la, &lp);
    la.InsertarReferencia(*s, &lp, &la);
    la.InsertarReferencia(*s, nullptr, &lp);
    EXPECT_EQ(t.Count("REFERENCIASSALIDA"), 2);
    EXPECT_EQ(t.Scalar("SELECT TIPO_REF || '/' || NUMERO_REF || ES || ES_REF FROM REFERENCIASSALIDA WHERE TIPO_=10"),
              "9/15SS");
    EXPECT_EQ(t.Scalar("SELECT TIPO_REF || '/' || NUMERO_REF FROM REFERENCIASSALIDA WHERE TIPO_=9"), "10/40");

    // The addition is made on the stored row, 2 + 3 = 5, while the object keeps its 2. Code that
    // needs the new figure has to read it from the database.
    EXPECT_EQ(lp.IncrementarCantServida(*s, 3), 1);
    EXPECT_EQ(t.Scalar("SELECT CANT_SERVIDA FROM LINEASALIDA" + Clave(15, 0)), "5");
    EXPECT_EQ(lp.GetCantServida(), 2);
    // Two calls add up to 2 + 3 = 5, so the second does not overwrite the first.
    lp.IncrementarCantPedida(*s, 2);
    lp.IncrementarCantPedida(*s, 3);
    EXPECT_EQ(t.Scalar("SELECT CANT_PEDIDA FROM LINEASALIDA" + Clave(15, 0)), "5");

    TEntradaAlmacen compra;
    compra.SetTipo(9);
    compra.GetSerie().SetCodigo(1);
    compra.SetNumero(77);
    TLineaAlmacen lc;
    // Being attached to a purchase document is what makes this a purchase line: its references go
    // to REFERENCIASENTRADA and its side is marked 'E'.
    lc.DocumentoEntrada = &compra;
    lc.SetNumLin(0);
    lc.InsertarReferencia(*s, &lc, &lp);
    lc.InsertarReferencia(*s, &lp, &lc);
    // Reads as 'E' for the owning purchase line, 'S' for the sales line it points to, then
    // document number 77.
    EXPECT_EQ(t.Scalar("SELECT ES || ES_REF || NUMERO_ FROM REFERENCIASENTRADA"), "ES77");
    EXPECT_EQ(t.Scalar("SELECT ES || ES_REF FROM REFERENCIASSALIDA WHERE NUMERO_REF=77"), "SE");
    lp.SetComprado(1);
    EXPECT_EQ(lp.ActualizarCantComprada(*s, 4), 1);
    EXPECT_EQ(t.Scalar("SELECT CAST(CANT_COMPRADA AS INTEGER) || '/' || COMPRADO FROM LINEASALIDA" + Clave(15, 0)), "4/1");
    // For a purchase line the same call returns 0 and leaves the object's purchased quantity at 0;
    // only the sales line above takes it.
    EXPECT_EQ(lc.ActualizarCantComprada(*s, 4), 0);
    EXPECT_EQ(lc.GetCantComprada(), 0);

    lp.SetRapelGenerado(2.5);
    lp.SetRapelCodigo(0);
    EXPECT_EQ(lp.ActualizarRapel(*s), 1);
    // Multiplying by 10 before the cast keeps the decimal, so 2.5 reads as 25. The code 0 set
    // above is stored as NULL.
    EXPECT_EQ(t.Scalar("SELECT CAST(RAPEL_GENERADO * 10 AS INTEGER) || COALESCE(RAPEL_CODIGO, 'NULL') FROM LINEASALIDA" + Clave(15, 0)),
              "25NULL");
}

// A transfer line writes two rows: one leaving the origin warehouse A01 and one entering the
// destination A02. Only type 5 takes CantidadSalida (3) for the leaving row; types 2 and 3 use the
// line's quantity (4), which is also the entering quantity in all three cases.
TEST(LineaTransferencia, WritesLeavingAndEnteringRows) {
    TestDatabase t;
    t.Exec(kArticulos);
    auto s = t.NewStatement();
    struct Caso {
        int tipo;
        const char* salida;
    } casos[] = {{5, "3"}, {2, "4"}, {3, "4"}};
    // Goes up with each case so that every document has its own number.
    int numero = 1;
    for (const Caso& c : casos) {
        TSalidaAlmacen parte;
        parte.SetTipo(c.tipo);
        parte.GetSerie().SetCodigo(1);
        parte.SetNumero(numero);
        TLineaTransferencia l;
        l.ParteAlmacen = &parte;
        l.GetArticulo().SetCodigo("CAM");
        AgregarVariante(l.GetArticulo(), 3, {{"COLOR", "AZUL", "Azul"}}, true).SetNuevo(false);
        l.GetAlmacenOrigen().SetCodigo("A01");
        l.GetAlmacenDestino().SetCodigo("A02");
        l.SetNumLin(0);
        l.SetCantidad(4);
        l.CantidadSalida = 3;
        EXPECT_EQ(l.Insertar(*s), 1);
        const std::string clave = " WHERE TIPO_=" + std::to_string(c.tipo) + " AND NUMERO_=" + std::to_string(numero);
        EXPECT_EQ(t.Scalar("SELECT CAST(CANTIDAD AS INTEGER) || ALMACEN_ FROM LINEASALIDA" + clave), std::string(c.salida) + "A01");
        EXPECT_EQ(t.Scalar("SELECT CAST(CANTIDAD AS INTEGER) || ALMACEN_ FROM LINEAENTRADA" + clave), "4A02");
        EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM VAL_PROP_LIN_ENT" + clave), "1");
        ++numero;
    }
    // Without a warehouse document there is nothing to write under, and the insert reports 0
    // rather than throwing.
    TLineaTransferencia sinParte;
    EXPECT_EQ(sinParte.Insertar(*s), 0);
}

// Works in memory only. Both cases have the same article, sold by boxes with a factor of 6.
// Attached as a transfer, the amount counts the units in the boxes: 2 x 6 x 1.5 = 18. Attached to
// the type 21 document, the factor is left out: 2 x 1.5 = 3.
TEST(LineaTransferencia, AmountAtTheSalePrice) {
    TSalidaAlmacen transferencia, inventario;
    inventario.SetTipo(21);
    struct Caso {
        TSalidaAlmacen* transferencia;
        TSalidaAlmacen* otra;
        double total;
    } casos[] = {{&transferencia, nullptr, 18}, {nullptr, &inventario, 3}};
    for (const Caso& c : casos) {
        TLineaTransferencia l;
        l.ParteTransferencia = c.transferencia;
        l.ParteAlmacen = c.otra;
        l.GetArticulo().Magnitud->SetPorCajas(true);
        l.GetArticulo().SetFactor(6);
        l.SetCantidad(2);
        l.SetPrecio(1.5);
        l.CalcularImportes();
        EXPECT_DOUBLE_EQ(l.GetImporteTotal(), c.total);
    }
}

TEST(LineaAlmacenBD, LoadingReadsTheStoredMarksAsTheErpWritesThem) {
    TestDatabase t;
    t.Exec(kArticulos);
    // Written with plain SQL so that the row can hold marks this suite's own stores do not
    // produce, such as 'N' and an offer of kind 4.
    t.Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (5, 4);"
           "INSERT INTO LINEASALIDA (NUMERO_, SERIE_, TIPO_, NUM_LIN, ARTICULO_, ES_MANO_OBRA, VENDEDOR_, OFERTA_, "
           "CODBARRAS, CANTIDAD) VALUES (15, 1, 9, 0, 'LIB', 'N', 'V01', 5, NULL, 2);"
           "INSERT INTO FACE_AMP_LIN_FAC (TIPO_, SERIE_, NUMERO_, NUM_LIN, INDICAR_NUM_ALB, NUM_LIN_PEDIDO) "
           "VALUES (9, 1, 15, 0, 'N', 7);");
    Documento d;
    TLineaAlmacen& l = d.doc.AgregarLinea(std::make_unique<TLineaAlmacen>());
    l.SetNumLin(0);
    // The barcode and the offer are filled beforehand to show how loading treats old values: a
    // NULL CODBARRAS leaves the barcode alone, while the offer is cleared.
    l.SetCodBarras("antes");
    l.Oferta = TLineaVenta::CrearOferta(1, 99, "");
    auto q = t.NewQuery();
    EXPECT_EQ(l.Cargar(*q), 1);
    EXPECT_FALSE(l.GetEsManoObra());
    EXPECT_EQ(l.GetVendedorManoObra(), "V01");
    EXPECT_EQ(l.Oferta, nullptr);  // an offer of kind 4 is no offer
    EXPECT_EQ(l.GetCodBarras(), "antes");
    EXPECT_TRUE(l.GetIndicarNumAlb());  // only NULL means not shown
    EXPECT_FALSE(l.GetIndicarRefAlb());
    EXPECT_EQ(l.GetNumLinPedido(), 7);
    EXPECT_EQ(l.Variante(), nullptr);  // no stored values: no variant, though the article has properties
}

TEST(LineaAlmacenBD, PurchaseLineStoresAndLoadsItsOwnColumns) {
    TestDatabase t;
    t.Exec(kArticulos);
    auto s = t.NewStatement();
    TEntradaAlmacen compra;
    compra.SetTipo(10);
    compra.GetSerie().SetCodigo(1);
    compra.SetNumero(8);
    // On a purchase it is the supplier's mark, here a bool, that calls for the declaration, in
    // place of the customer's 'S' or 'N'.
    compra.GetProveedor().SetCEE(true);
    TLineaAlmacen l;
    l.DocumentoEntrada = &compra;
    l.SetNumLin(0);
    l.GetArticulo().SetCodigo("CAM");
    l.GetArticulo().SetIntstCn8(61091000);
    l.GetArticulo().SetFactorCompra(12);
    l.GetArticulo().GetIvaCompra().SetCodigo(2);
    l.SetCantidad(3);
    // Purchase lines have no e-invoice row, so this value must not reach the database:
    // FACE_AMP_LIN_FAC stays empty and the line loads back with an empty reference.
    l.SetRefExpediente("no se guarda");
    EXPECT_EQ(l.Insertar(*s), 1);
    // The VAT code comes from the article's purchase VAT (2) and the factor from its purchase
    // factor (12), not from the sales values.
    EXPECT_EQ(t.Scalar("SELECT IVA_ || '/' || CAST(FACTORC AS INTEGER) FROM LINEAENTRADA"), "2/12");
    EXPECT_EQ(t.Scalar("SELECT ES FROM INTST_DECLARACION"), "E");
    EXPECT_EQ(t.Count("FACE_AMP_LIN_FAC"), 0);
    EXPECT_EQ(l.Actualizar(*s), 1);
    EXPECT_EQ(t.Count("INTST_DECLARACION"), 1);

    TLineaAlmacen c;
    c.DocumentoEntrada = &compra;
    c.SetNumLin(0);
    auto q = t.NewQuery();
    EXPECT_EQ(c.Cargar(*q), 1);
    EXPECT_EQ(c.GetCantidad(), 3);
    EXPECT_EQ(c.GetRefExpediente(), "");
    EXPECT_TRUE(c.Existe(*q));
}

TEST(LineaAlmacenBD, AVariantIsStoredOnceAndNeverFromALinkedLine) {
    TestDatabase t;
    t.Exec(kArticulos);
    // Variant 3 already exists, so DESGLOSE has one row for CAM before either case runs.
    t.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (3, 'CAM');");
    auto s = t.NewStatement();
    struct Caso {
        const char* nombre;
        int numero;
        bool enlazada;
        const char* desgloses;
    } casos[] = {
        {"already stored", 3, false, "1"},
        {"linked line", 4, true, "1"},
    };
    int n = 20;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Documento d(9, n++);
        TLineaAlmacen& l = d.Linea("CAM", 1, 1);
        TDesglose& v = AgregarVariante(l.GetArticulo(), c.numero, {{"COLOR", "AZUL", "Azul"}}, true);
        TLineaAlmacen otra;
        if (c.enlazada) l.LineaEnlazada = &otra;
        d.doc.GuardarLineas(*s);
        // Only says something for the linked line, whose variant must no longer be marked as new
        // after storing. In the other case the condition is false whatever the mark is.
        EXPECT_FALSE(c.enlazada && v.GetNuevo());
        EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_='CAM'"), c.desgloses);
    }
}

TEST(LineaAlmacenBD, StoredValuesOfTheLineRow) {
    TestDatabase t;
    t.Exec(kArticulos);
    t.Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (6, 2);"
           "INSERT INTO OFERTA_XY (OFERTA_, TIPO_, X, Y) VALUES (6, 2, 3, 2);");
    auto s = t.NewStatement();
    Documento d;
    TLineaAlmacen& l = d.Linea("LIB", 1, 200);
    l.CalcularImportes();
    l.SetPorComi(2.5);
    // A stale value that storing must replace with one worked out from the base: 200 x 2.5 % = 5.
    l.Comision = 99;
    l.Oferta = TLineaVenta::CrearOferta(2, 6, "");
    l.SetEsManoObra(true);
    l.SetVendedorManoObra("V07");
    // Paragraphs holding nothing but spaces or tabs count as no text: the column is stored as NULL
    // and the list loads back empty.
    l.GetTextoAmpliado() = {"  ", "\t"};
    // A day number with a time of day in its fraction. Only the date is kept, and day 45000 is
    // 2023-03-15.
    l.SetPeriodFin(45000.75);
    d.doc.GuardarLineas(*s);
    EXPECT_DOUBLE_EQ(l.GetComision(), 5);
    // Read in pieces: commission 5, labour mark S, seller V07, offer 6, and NULL for the blank
    // text.
    EXPECT_EQ(t.Scalar("SELECT CAST(IMPCOMI AS INTEGER) || ES_MANO_OBRA || VENDEDOR_ || OFERTA_ || "
                       "COALESCE(TEXTO_AMP, 'NULL') FROM LINEASALIDA"),
              "5SV076NULL");
    // only the period end is set: every other e-invoice column is NULL
    EXPECT_EQ(t.Scalar("SELECT TRIM(COALESCE(REF_CONTRATO_EMI, '') || COALESCE(NUM_LIN_PEDIDO, '') || "
                       "COALESCE(INDICAR_NUM_ALB, '') || COALESCE(PERIOD_INI, '') || PERIOD_FIN) FROM FACE_AMP_LIN_FAC"),
              "2023-03-15");
    // Clearing the last e-invoice value set on the line makes the call return 0 and delete the
    // stored row, so no empty row is left behind.
    l.SetPeriodFin(0);
    EXPECT_EQ(l.GuardarDatosFace(*s), 0);
    EXPECT_EQ(t.Count("FACE_AMP_LIN_FAC"), 0);

    Documento leido;
    TLineaAlmacen& c = leido.doc.AgregarLinea(std::make_unique<TLineaAlmacen>());
    c.SetNumLin(0);
    auto q = t.NewQuery();
    c.Cargar(*q);
    // The stored offer of kind 2 comes back as a TOfertaXY, so the kind in the OFERTA row selects
    // the class that is created.
    ASSERT_NE(dynamic_cast<TOfertaXY*>(c.Oferta.get()), nullptr);
    EXPECT_EQ(c.Oferta->GetCodigo(), 6);
    EXPECT_TRUE(c.GetEsManoObra());
    EXPECT_TRUE(c.GetTextoAmpliado().empty());

    // Two overloads are at work: the one taking a bool marks the object, and the one taking a
    // statement writes that mark to the SALIDAALMACEN row. The row is inserted by hand so that the
    // update has something to change.
    d.doc.SetEnviadoEmail(true);
    t.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (9, 1, 15);");
    EXPECT_EQ(d.doc.SetEnviadoEmail(*s), 1);
    EXPECT_EQ(t.Scalar("SELECT ENVIADO_EMAIL FROM SALIDAALMACEN"), "S");
}
