// The purchase delivery note on an embedded ERP database: numbering, saving
// header, lines, variants and advances, reloading, the line pruning of a
// stored note, the stock it brings in, serving a purchase order, and a save
// that fails part-way.
#include <gtest/gtest.h>

#include <cfenv>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/catalogue/ValorPropiedad.h"
#include "business/customers/PosibleProveedor.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/Proveedor.h"
#include "business/receivables/AnticiposDocumento.h"
#include "business/receivables/VtoAnticipo.h"
#include "business/sales/LineaAlmacen.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "tests/support/ErpDatabase.h"
#include "tests/support/TodasLasFilas.h"

using testsupport::TestDatabase;

namespace pruebaalbarancompra {

// Supplier P001, warehouse "1", series 1 (next purchase note 100), VAT 21 %,
// a supplier-side advance concept, a screw sold by the box of 12 without
// variants or stock row yet, and a T-shirt in colour and size (variant 1
// red M, variant 2 blue L, both bought in twos) with stock rows.
const char* kDatos =
    "INSERT INTO SERIE (SERIE_, SIGALBARANCOMPRA, INIALBARANCOMPRA, SIGPEDIDOCOMPRA) VALUES (1, 5, 100, 1);"
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('1', 'Central');"
    "INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);"
    "INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, TIPOIVA, CEE, TIPOOPER, TIPORETENCION, ACTIVO) "
    "VALUES ('P001', 'Suministros Norte', 1, 'N', '01', 0, 'S');"
    "INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA, CONTRAPARTIDA) "
    "VALUES (5, 'P', 'Anticipo proveedor', 'D', '5720001');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, FACTOR, FACTORCOMPRA, AFECTA_STOCK) "
    "VALUES ('TORN', 'Tornillo', 1, 1, 1, 12, 'S');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, FACTOR, FACTORCOMPRA, AFECTA_STOCK) "
    "VALUES ('CAMI', 'Camiseta', 1, 1, 1, 1, 'S');"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'ROJO', 'Rojo', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'AZUL', 'Azul', 2);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'M', 'Mediana', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'L', 'Grande', 2);"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMI', 'COLOR');"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMI', 'TALLA');"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FACTORCOMPRA) VALUES (1, 'CAMI', 1, 2);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FACTORCOMPRA) VALUES (2, 'CAMI', 1, 2);"
    "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'ROJO', 1, 'CAMI');"
    "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'M', 1, 'CAMI');"
    "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'AZUL', 2, 'CAMI');"
    "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'L', 2, 'CAMI');"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, SINCRONIZADO_ARTALM) VALUES ('CAMI', '1', 20, 'S');"
    "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('1', 1, 'CAMI', 8);"
    "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('1', 2, 'CAMI', 12);";

struct Entorno {
    Entorno() { t.Exec(kDatos); }
    TestDatabase t;
    std::unique_ptr<db::Query> q = t.NewQuery();
    std::unique_ptr<db::Statement> s = t.NewStatement();
};

// Records what the save operations report.
class Informes : public rtl::StderrReporter {
public:
    Informes() : anterior_(rtl::SetReporter(this)) {}
    ~Informes() override { rtl::SetReporter(anterior_ == this ? nullptr : anterior_); }
    void Error(const std::string&, const std::string& texto, const std::string&) override { errores.push_back(texto); }
    void Info(const std::string&, const std::string& texto) override { avisos.push_back(texto); }
    std::vector<std::string> errores, avisos;

private:
    rtl::Reporter* anterior_;
};

void Cabecera(TAlbaranCompra& a) {
    a.GetSerie().SetCodigo(1);
    a.GetProveedor().SetCodigo("P001");
    a.GetProveedor().SetNombre("Suministros Norte");
    a.GetAlmacen().SetCodigo("1");
}

// A line of the article loaded as a document line carries it, with the
// variant of the given number selected (0: none).
TLineaAlmacen& Linea(TEntradaAlmacen& d, db::Query& q, const std::string& articulo, double cantidad, double precio,
                     int32_t variante = 0) {
    TLineaAlmacen& l = d.AgregarLinea(std::make_unique<TLineaAlmacen>());
    TArticulo& a = l.GetArticulo();
    a.SetCodigo(articulo);
    EXPECT_EQ(a.Cargar(q), 1);
    if (variante > 0) {
        const int k = a.GetDesgloses().BuscarPorNumero(variante);
        EXPECT_GE(k, 0);
        a.GetDesgloses().GetDesglose(k)->Seleccionado = true;
    }
    l.SetConcepto(a.GetNombre());
    l.SetCantidad(cantidad);
    l.SetPrecio(precio);
    return l;
}

// Stock of the screw, the T-shirt and its two variants: "120 26 14/12".
std::string Stock(TestDatabase& t) {
    return t.Scalar("SELECT COALESCE(CAST(MAX(STOCK) AS INTEGER), -1) FROM ARTALMACEN WHERE ARTICULO_='TORN'") + " " +
           t.Scalar("SELECT CAST(STOCK AS INTEGER) FROM ARTALMACEN WHERE ARTICULO_='CAMI'") + " " +
           t.Scalar("SELECT LIST(CAST(STOCK AS INTEGER), '/') FROM (SELECT STOCK FROM DESG_ALMACEN WHERE "
                    "ARTICULO_='CAMI' ORDER BY DESGLOSE_)");
}

// The message a call fails with ("" when it does not).
std::string FalloCompra(const std::function<void()>& f) {
    try {
        f();
    } catch (const rtl::Exception& ex) {
        return ex.what();
    }
    return "";
}

// A save refused because another save changed the document since its copy
// was read: the message, and nothing written in any table before the caller
// rolls back.
void RechazadaCompra(TestDatabase& t, const std::function<void()>& guardar, const std::string& documento) {
    const std::string antes = testsupport::TodasLasFilas(t);
    EXPECT_EQ(FalloCompra(guardar), "No se puede guardar " + documento +
                                        ": otro usuario o programa lo ha cambiado desde que se abrió. Vuelva a abrirlo.");
    EXPECT_EQ(testsupport::TodasLasFilas(t), antes);
    t.Tr().Rollback();
}

}  // namespace pruebaalbarancompra

using namespace pruebaalbarancompra;

TEST(EntradaAlmacen, TheNextNumberIsTheFirstFreeOneFromTheSeriesCounter) {
    struct Caso {
        const char* nombre;
        int tipo;
        const char* contadores;
        const char* numeros;
        int esperado;
    } casos[] = {
        {"note counter below its lower bound, 100 101 103 taken", 10, "SIGALBARANCOMPRA=5, INIALBARANCOMPRA=100",
         "100,101,103", 102},
        {"next note 100, 100 101 103 taken", 10, "SIGALBARANCOMPRA=100", "100,101,103", 102},
        {"nothing stored at or above the counter", 10, "SIGALBARANCOMPRA=7, INIALBARANCOMPRA=1", "3,4", 7},
        {"order counter", 9, "SIGPEDIDOCOMPRA=40", "40,41", 42},
        {"kind without counter", 0, "SIGALBARANCOMPRA=50", "1,2", 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TestDatabase t;
        t.Exec(std::string("INSERT INTO SERIE (SERIE_) VALUES (1);UPDATE SERIE SET ") + c.contadores + ";");
        std::string numeros = c.numeros;
        for (size_t p = 0; p <= numeros.size();) {
            const size_t coma = numeros.find(',', p);
            const std::string n = numeros.substr(p, coma == std::string::npos ? std::string::npos : coma - p);
            t.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_) VALUES (" + std::to_string(c.tipo) +
                   ", 1, " + n + ");");
            if (coma == std::string::npos) break;
            p = coma + 1;
        }
        auto q = t.NewQuery();
        TEntradaAlmacen d;
        d.SetTipo(c.tipo);
        d.GetSerie().SetCodigo(1);
        ASSERT_EQ(d.GetSerie().Cargar(*q), 1);
        EXPECT_EQ(d.SiguienteNumero(*q), c.esperado);
        EXPECT_EQ(d.GetNumero(), c.esperado);
    }
}

TEST(AlbaranCompraBD, ANoteWithAVariantIsStoredReloadedAndBringsItsStockInOnce) {
    Entorno e;
    e.t.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_) VALUES (10, 1, 100);"
             "INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_) VALUES (10, 1, 101);"
             "INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_) VALUES (10, 1, 103);");
    TAlbaranCompra a;
    Cabecera(a);
    Linea(a, *e.q, "TORN", 10, 1.5);
    Linea(a, *e.q, "CAMI", 3, 4, 1);
    a.Guardar(*e.s);

    EXPECT_EQ(a.GetNumero(), 102);
    EXPECT_EQ(e.t.Scalar("SELECT SIGALBARANCOMPRA FROM SERIE"), "103");
    EXPECT_EQ(e.t.Scalar("SELECT PROVEEDOR_ || '|' || ALMACEN_ || '|' || NUMLINEAS || '|' || CAST(TOTALBASE AS NUMERIC(18,2)) "
                         "|| '|' || CAST(TOTALIVA AS NUMERIC(18,2)) || '|' || CAST(TOTAL AS NUMERIC(18,2)) || '|' || STOCK || PAGADO || FACTURADO || '|' || "
                         "COALESCE(CCARTANTICIPO, '-') FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=102"),
              "P001|1|2|27.00|5.67|32.67|NNN|-");
    EXPECT_EQ(e.t.Scalar("SELECT LIST(NUM_LIN || ':' || ARTICULO_ || ':' || CAST(FACTORC AS INTEGER), ' ') FROM "
                         "(SELECT * FROM LINEAENTRADA ORDER BY NUM_LIN)"),
              "0:TORN:12 1:CAMI:2");
    EXPECT_EQ(e.t.Scalar("SELECT LIST(TRIM(PROPIEDAD_) || '=' || VALOR_ || '/' || DESGLOSE_, ' ') FROM (SELECT * FROM "
                         "VAL_PROP_LIN_ENT ORDER BY PROPIEDAD_)"),
              "COLOR=ROJO/1 TALLA=M/1");

    TAlbaranCompra leido;
    leido.GetSerie().SetCodigo(1);
    leido.SetNumero(102);
    ASSERT_EQ(leido.Cargar(*e.q), 1);
    ASSERT_EQ(leido.GetNumLineas(), 2);
    EXPECT_DOUBLE_EQ(leido.GetTotal(), 32.67);
    EXPECT_EQ(leido.GetProveedor().GetNombre(), "Suministros Norte");
    leido.CalcularTotales();
    EXPECT_DOUBLE_EQ(leido.GetTotal(), 32.67);
    EXPECT_DOUBLE_EQ(leido.GetTotalIva(), 5.67);
    const TArticulo& camiseta = leido.GetLinea(1).GetArticulo();
    // The stored variant is the article's own, found among its variants,
    // not a copy added beside it.
    int rojasM = 0;
    for (int i = 0; i < camiseta.GetDesgloses().GetNumDesgloses(); ++i) {
        const TDesglose& d = *camiseta.GetDesgloses().GetDesglose(i);
        if (d.GetNumValores() == 2 && d.GetValor(0)->GetValor() == "ROJO" && d.GetValor(1)->GetValor() == "M") ++rojasM;
    }
    EXPECT_EQ(rojasM, 1);
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_='CAMI'"), "2");
    ASSERT_NE(camiseta.GetDesgloses().GetSeleccionado(), nullptr);
    EXPECT_EQ(camiseta.GetDesgloses().GetSeleccionado()->GetDesglose(), 1);
    EXPECT_DOUBLE_EQ(leido.GetLinea(0).GetArticulo().GetFactorCompra(), 12);

    // Quantity times the purchase factor, once, into the article and the
    // variant; a second application (or another object of the same note)
    // moves nothing.
    EXPECT_EQ(Stock(e.t), "-1 20 8/12");
    EXPECT_EQ(leido.AplicarStock(*e.s), 1);
    EXPECT_EQ(Stock(e.t), "120 26 14/12");
    EXPECT_EQ(leido.AplicarStock(*e.s), 0);
    EXPECT_EQ(a.AplicarStock(*e.s), 0);
    EXPECT_EQ(Stock(e.t), "120 26 14/12");
    EXPECT_EQ(e.t.Scalar("SELECT STOCK FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=102"), "S");
    EXPECT_EQ(e.t.Scalar("SELECT SINCRONIZADO_ARTALM FROM ARTALMACEN WHERE ARTICULO_='CAMI'"), "N");

    EXPECT_EQ(leido.RevertirStock(*e.s), 1);
    EXPECT_EQ(leido.RevertirStock(*e.s), 0);
    EXPECT_EQ(Stock(e.t), "0 20 8/12");
    EXPECT_EQ(e.t.Scalar("SELECT STOCK FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=102"), "N");

    // A note that is not stored moves nothing.
    TAlbaranCompra suelto;
    Cabecera(suelto);
    suelto.SetNumero(500);
    Linea(suelto, *e.q, "TORN", 1, 1);
    EXPECT_EQ(suelto.AplicarStock(*e.s), 0);
    EXPECT_FALSE(suelto.GetStock());
    EXPECT_EQ(Stock(e.t), "0 20 8/12");
}

TEST(AlbaranCompraBD, RemovingOneOfThousandsOfLinesDeletesExactlyThatRow) {
    Entorno e;
    TAlbaranCompra a;
    Cabecera(a);
    const int n = 3100;
    Linea(a, *e.q, "TORN", 1, 1);
    a.GetLinea(0).SetConcepto("L0");
    for (int i = 1; i < n; ++i) {
        auto l = std::make_unique<TLineaAlmacen>();
        l->Asignar(a.GetLinea(0));
        l->SetConcepto("L" + std::to_string(i));
        a.AgregarLinea(std::move(l));
    }
    a.Guardar(*e.s);
    ASSERT_EQ(e.t.Count("LINEAENTRADA"), n);

    TAlbaranCompra leido;
    leido.GetSerie().SetCodigo(1);
    leido.SetNumero(a.GetNumero());
    ASSERT_EQ(leido.Cargar(*e.q), 1);
    ASSERT_EQ(leido.GetNumLineas(), n);
    leido.EliminarLinea(3050);
    leido.Guardar(*e.s);
    EXPECT_EQ(e.t.Count("LINEAENTRADA"), n - 1);
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM LINEAENTRADA WHERE CONCEPTO='L3050'"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(DISTINCT CONCEPTO) || '/' || MAX(NUM_LIN) FROM LINEAENTRADA"),
              std::to_string(n - 1) + "/" + std::to_string(n - 2));
    EXPECT_EQ(e.t.Scalar("SELECT CONCEPTO FROM LINEAENTRADA WHERE NUM_LIN=3050"), "L3051");
}

TEST(AlbaranCompraBD, AMiddleLineRemovedTakesItsOwnRowsAndTheOthersKeepTheirReferences) {
    Entorno e;
    TAlbaranCompra a;
    Cabecera(a);
    Linea(a, *e.q, "TORN", 1, 1).SetConcepto("primera");
    Linea(a, *e.q, "CAMI", 2, 4, 1).SetConcepto("segunda");
    Linea(a, *e.q, "CAMI", 3, 4, 2).SetConcepto("tercera");
    a.Guardar(*e.s);
    // An order line that the third line served points at it.
    e.t.Exec("INSERT INTO REFERENCIASENTRADA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, "
             "NUM_LIN, ES, ES_REF) VALUES (10, 1, 100, 2, 9, 1, 7, 0, 'E', 'E');");

    a.EliminarLinea(1);
    a.Guardar(*e.s);
    EXPECT_EQ(e.t.Scalar("SELECT LIST(NUM_LIN || ':' || CONCEPTO, ' ') FROM (SELECT * FROM LINEAENTRADA ORDER BY "
                         "NUM_LIN)"),
              "0:primera 1:tercera");
    EXPECT_EQ(e.t.Scalar("SELECT LIST(NUM_LIN || ':' || TRIM(PROPIEDAD_) || '=' || VALOR_, ' ') FROM (SELECT * FROM "
                         "VAL_PROP_LIN_ENT ORDER BY PROPIEDAD_)"),
              "1:COLOR=AZUL 1:TALLA=L");
    EXPECT_EQ(e.t.Scalar("SELECT NUM_LIN_REF FROM REFERENCIASENTRADA"), "1");
}

TEST(AlbaranCompraBD, ServingAnOrderTakesWhatIsPendingAndLinksBothLines) {
    Entorno e;
    e.t.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, NOMPROVEEDOR, ALMACEN_, SERVIDO) "
             "VALUES (9, 1, 40, 'P001', 'Suministros Norte', '1', 2);"
             "INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, CANT_SERVIDA, "
             "CANT_PEDIDA, PRECIO, IVA_, IVA, SERVIDO, FACTORC) VALUES (9, 1, 40, 0, 'TORN', 'Tornillo', 10, 4, 0, 1.5, "
             "1, 21, 2, 12);");
    auto pedido = TAlbaranCompra::CrearPedido();
    pedido->GetSerie().SetCodigo(1);
    pedido->SetNumero(40);
    ASSERT_EQ(pedido->Cargar(*e.q), 1);
    ASSERT_EQ(pedido->GetNumLineas(), 1);

    TAlbaranCompra a;
    ASSERT_EQ(a.ServirPedido(pedido.get(), *e.q, *e.s), 1);
    ASSERT_EQ(a.GetNumLineas(), 1);
    EXPECT_EQ(a.GetNumero(), 100);
    EXPECT_EQ(a.GetProveedor().GetCodigo(), "P001");
    EXPECT_DOUBLE_EQ(a.GetLinea(0).GetCantidad(), 6);
    EXPECT_DOUBLE_EQ(a.GetLinea(0).GetCantServida(), 6);
    EXPECT_EQ(pedido->GetLinea(0).GetServido(), 1);
    EXPECT_DOUBLE_EQ(pedido->GetLinea(0).GetCantServida(), 10);
    EXPECT_EQ(e.t.Scalar("SELECT CAST(CANT_SERVIDA AS INTEGER) FROM LINEAENTRADA WHERE TIPO_=9"), "10");
    EXPECT_EQ(e.t.Scalar("SELECT LIST(TIPO_ || '/' || NUMERO_ || '/' || NUM_LIN || '>' || TIPO_REF || '/' || NUMERO_REF "
                         "|| '/' || NUM_LIN_REF || ES || ES_REF, ' ') FROM (SELECT * FROM REFERENCIASENTRADA ORDER BY "
                         "TIPO_)"),
              "9/40/0>10/100/0EE 10/100/0>9/40/0EE");

    a.Guardar(*e.s);
    EXPECT_EQ(e.t.Scalar("SELECT CAST(CANTIDAD AS INTEGER) || '/' || CAST(CANT_SERVIDA AS INTEGER) FROM LINEAENTRADA "
                         "WHERE TIPO_=10"),
              "6/6");
    std::vector<std::unique_ptr<TAlbaranCompra>> origen;
    a.ActualizarDocumentosOrigen(*e.s, origen);
    ASSERT_EQ(origen.size(), 1u);
    EXPECT_EQ(origen[0]->GetNumero(), 40);
    EXPECT_EQ(a.ActualizarServido(*e.s, origen), 1);
    EXPECT_EQ(e.t.Scalar("SELECT SERVIDO FROM ENTRADAALMACEN WHERE TIPO_=9"), "1");

    // Nothing is left to serve.
    TAlbaranCompra otro;
    EXPECT_EQ(otro.ServirPedido(origen[0].get(), *e.q, *e.s), 0);
    EXPECT_EQ(otro.GetNumLineas(), 0);
}

TEST(AlbaranCompraBD, AnAdvanceSavedTwiceIsOneDueDateWithOnePaymentMovement) {
    Entorno e;
    TAlbaranCompra a;
    Cabecera(a);
    Linea(a, *e.q, "TORN", 100, 1);
    auto anticipo = a.GetAnticipos().NuevoAnticipo();
    anticipo->SetImporte(50);
    anticipo->SetFecha(rtl::EncodeDate(2026, 5, 4));
    anticipo->SetConceptoCartera(5);
    a.GetAnticipos().AnadirPropio(std::move(anticipo));
    a.SetAnticipoTotal(50);
    a.Guardar(*e.s);
    a.Guardar(*e.s);

    EXPECT_EQ(e.t.Count("VENCIMIENTO"), 1);
    EXPECT_EQ(e.t.Scalar("SELECT TIPO || '|' || CONCEPTO || '|' || CAST(IMPORTE AS INTEGER) FROM VENCIMIENTO"),
              "B|Anticipo Albarán 0001/0000100|50");
    EXPECT_EQ(e.t.Scalar("SELECT PROVEEDOR_ || '|' || SERIE_ || '|' || NUMEROENTRADA_ || '|' || TIPO_ FROM VTOANTIPAGO"),
              "P001|1|100|10");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM MOVIMIENTOCARTERA WHERE NUMERO > 1"), "1");
    EXPECT_EQ(e.t.Scalar("SELECT CONCEPTO || '|' || CONCEPTO_ || '|' || CONTRAPARTIDA || '|' || CAST(DEBE AS INTEGER) || "
                         "'|' || CAST(USADO AS INTEGER) FROM MOVIMIENTOCARTERA WHERE NUMERO = 2"),
              "Anticipo Albarán 0001/0000100|5|5720001|50|0");

    TAlbaranCompra leido;
    leido.GetSerie().SetCodigo(1);
    leido.SetNumero(100);
    ASSERT_EQ(leido.Cargar(*e.q), 1);
    ASSERT_EQ(leido.GetAnticipos().GetPropios().size(), 1u);
    EXPECT_DOUBLE_EQ(leido.GetAnticipoTotal(), 50);

    // A use by an invoice stored with invoice number 0 still counts as used
    // by an invoice when the next payment movement is written: the
    // condition is the ERP's own ("FACTURA_REF IS NOT NULL OR ...").
    TVtoAnticipo& propio = *leido.GetAnticipos().GetPropios()[0];
    e.t.Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, ES, FACTURA_REF, IMPORTE_REF) VALUES (" +
             std::to_string(propio.GetId()) + ", 'E', 0, 30);");
    leido.GetAnticipos().InsertarPago(*e.s, propio);
    EXPECT_EQ(e.t.Scalar("SELECT CAST(USADO AS INTEGER) FROM MOVIMIENTOCARTERA WHERE NUMERO = 3"), "30");

    // Deleting the note takes its advance with it.
    EXPECT_EQ(leido.Eliminar(*e.s), 1);
    EXPECT_EQ(e.t.Count("VENCIMIENTO") + e.t.Count("VTOANTIPAGO") + e.t.Count("MOVIMIENTOCARTERA") +
                  e.t.Count("LINEAENTRADA") + e.t.Count("ENTRADAALMACEN"),
              0);
}

TEST(AlbaranCompraBD, ASaveThatFailsPartWayLeavesNothingOnceRolledBack) {
    Entorno e;
    Informes informes;
    TAlbaranCompra a;
    Cabecera(a);
    Linea(a, *e.q, "TORN", 1, 1);
    // The second line's article code does not fit its column: the header,
    // the counter and the first line are written before the failure.
    TLineaAlmacen& mala = Linea(a, *e.q, "TORN", 1, 1);
    mala.GetArticulo().SetCodigo("UN-CODIGO-DEMASIADO-LARGO");
    EXPECT_ANY_THROW(a.Guardar(*e.s));
    e.t.Tr().Rollback();

    EXPECT_EQ(e.t.Count("ENTRADAALMACEN") + e.t.Count("LINEAENTRADA"), 0);
    EXPECT_EQ(e.t.Scalar("SELECT SIGALBARANCOMPRA FROM SERIE"), "5");
    EXPECT_EQ(a.GetNumero(), 0);
    EXPECT_TRUE(a.GetNuevo());
    ASSERT_EQ(informes.errores.size(), 1u);
    EXPECT_EQ(informes.errores[0].rfind("Save - Albarán de Compra: \n\n", 0), 0u);

    // Corrected, the same object is stored under the first free number.
    mala.GetArticulo().SetCodigo("TORN");
    a.Guardar(*e.s);
    EXPECT_EQ(a.GetNumero(), 100);
    EXPECT_EQ(e.t.Count("LINEAENTRADA"), 2);
}

TEST(AlbaranCompraBD, RefusalsAreReportedRaisedAndKeepTheDocumentsState) {
    struct Caso {
        const char* nombre;
        const char* proveedor;
        const char* almacen;
        double anticipo;
        const char* mensaje;
        bool aviso;
    } casos[] = {
        {"unknown supplier", "NOHAY", "1", 0, "¡El proveedor indicado no existe!", false},
        {"empty supplier", "", "1", 0, "¡El proveedor indicado no existe!", false},
        {"unknown warehouse", "P001", "9", 0, "¡El almacén indicado no existe!", false},
        {"advance above the total", "P001", "1", 1.22, "El anticipo no puede superar el total del documento", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        for (bool insertar : {true, false}) {
            Entorno e;
            Informes informes;
            TAlbaranCompra a;
            Cabecera(a);
            Linea(a, *e.q, "TORN", 1, 1);
            if (!insertar) a.Guardar(*e.s);
            a.SetModificado(true);
            a.GetProveedor().SetCodigo(c.proveedor);
            a.GetAlmacen().SetCodigo(c.almacen);
            a.SetAnticipoTotal(c.anticipo);
            try {
                a.Guardar(*e.s);
                ADD_FAILURE() << "saved";
            } catch (const rtl::Exception& ex) {
                EXPECT_STREQ(ex.what(), c.mensaje);
            }
            EXPECT_EQ(a.GetNuevo(), insertar);
            EXPECT_TRUE(a.GetModificado());
            if (c.aviso) {
                ASSERT_EQ(informes.avisos.size(), 1u);
                EXPECT_EQ(informes.avisos[0], c.mensaje);
            } else {
                ASSERT_EQ(informes.errores.size(), 1u);
                EXPECT_EQ(informes.errores[0], std::string(insertar ? "Save" : "Update") + " - Albarán de Compra: \n\n" +
                                                   c.mensaje);
            }
        }
    }
}

TEST(AlbaranCompra, TotalsRoundUpwardForTheComputationOnlyAndFollowTheSupplier) {
    struct Caso {
        const char* nombre;
        bool cee;
        const char* tipoOper;
        double total, iva;
    } casos[] = {
        {"national supplier", false, "01", 12.1, 2.1},
        {"EU supplier", true, "01", 10, 0},
        {"operation 04", false, "04", 10, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TAlbaranCompra a;
        a.GetProveedor().SetCEE(c.cee);
        a.GetProveedor().SetTipoOper(c.tipoOper);
        TLineaAlmacen& l = a.AgregarLinea(std::make_unique<TLineaAlmacen>());
        l.GetArticulo().GetIvaCompra().SetIva(21);
        l.SetCantidad(1);
        l.SetPrecio(10);
        std::fesetround(FE_TONEAREST);
        a.CalcularTotales();
        EXPECT_EQ(std::fegetround(), FE_TONEAREST);
        EXPECT_DOUBLE_EQ(a.GetTotal(), c.total);
        EXPECT_DOUBLE_EQ(a.GetTotalIva(), c.iva);
    }

    TAlbaranCompra a;
    TLineaAlmacen& l = a.AgregarLinea(std::make_unique<TLineaAlmacen>());
    l.SetPrecio(10);
    l.SetCantidad(3);
    l.SetDto(10);
    l.SetDto2(10);
    a.CalcularDescuentosLinea(l);
    EXPECT_DOUBLE_EQ(l.GetImpDto(), 3);
    EXPECT_DOUBLE_EQ(l.GetImpDto2(), 2.7);
    EXPECT_DOUBLE_EQ(l.GetImpDto3(), 0);
}

TEST(AlbaranCompraBD, AnAdvanceAsLargeAsTheTotalPaysTheNoteAndTheHeaderMovesWithItsLines) {
    Entorno e;
    TAlbaranCompra a;
    Cabecera(a);
    Linea(a, *e.q, "TORN", 1, 1);
    a.SetObservaciones("Entregar por la tarde");
    a.SetPorImpEspecial(4);
    // Both 100.00 at two decimals: paid.
    a.SetTotal(100.004);
    a.SetAnticipoTotal(100.001);
    ASSERT_EQ(a.Insertar(*e.s), 1);
    EXPECT_TRUE(a.GetCobrado());
    EXPECT_EQ(e.t.Scalar("SELECT PAGADO || NUMEROENTRADA_ FROM ENTRADAALMACEN"), "S100");

    TAlbaranCompra recargado;
    recargado.GetSerie().SetCodigo(1);
    recargado.SetNumero(100);
    ASSERT_EQ(recargado.RecargarCabecera(*e.q), 1);
    EXPECT_EQ(recargado.GetProveedor().GetCodigo(), "P001");
    EXPECT_EQ(recargado.GetObservaciones(), "Entregar por la tarde");
    EXPECT_EQ(recargado.GetNumLineas(), 0);

    // A copy takes the header and the lines, not the remarks or the
    // special-tax percentage.
    TEntradaAlmacen copia;
    copia.SetPorImpEspecial(7);
    copia.Asignar(a);
    EXPECT_EQ(copia.GetNumero(), 100);
    EXPECT_EQ(copia.GetProveedor().GetCodigo(), "P001");
    EXPECT_EQ(copia.GetNumLineas(), 1);
    EXPECT_EQ(copia.GetLinea(0).DocumentoEntrada, &copia);
    EXPECT_EQ(copia.GetPorImpEspecial(), 7);
    EXPECT_EQ(copia.GetObservaciones(), "");

    a.SetNumero(300);
    EXPECT_EQ(a.ActualizarNumeracion(*e.s, 1, 100), 1);
    EXPECT_EQ(e.t.Scalar("SELECT LIST(DISTINCT NUMERO_) FROM LINEAENTRADA") + " " +
                  e.t.Scalar("SELECT NUMEROENTRADA_ FROM ENTRADAALMACEN"),
              "300 300");
    EXPECT_EQ(e.t.Scalar("SELECT SIGALBARANCOMPRA FROM SERIE"), "101");
}

namespace pruebaalbarancompra {

// A purchase order addressed to a prospective supplier, as the order's own
// class carries it.
class PedidoAPosible : public TAlbaranCompra {
public:
    PedidoAPosible() : TAlbaranCompra(TipoPedido) { posible_.Limpiar(); }
    TPosibleProveedor* PosibleProveedor() const override { return &posible_; }
    TPosibleProveedor& Posible() { return posible_; }

private:
    mutable TPosibleProveedor posible_;
};

}  // namespace pruebaalbarancompra

TEST(AlbaranCompraBD, AnOrderToAProspectServesToTheSupplierItBecomes) {
    struct Caso {
        const char* nombre;
        const char* proveedorDelPosible;  // PROVEEDOR_ of the prospect row
        const char* posible;              // the prospect's code
        const char* respuesta;            // what the operator types; null: no one asks
        const char* proveedor;            // the note's supplier, or "" when serving fails
    } casos[] = {
        {"already a supplier", "P001", "PX", nullptr, "P001"},
        {"free code", nullptr, "PX", nullptr, "PX"},
        {"taken code, no one to ask", nullptr, "P001", nullptr, ""},
        {"taken code, another one typed", nullptr, "P001", "P777", "P777"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Entorno e;
        Informes informes;
        e.t.Exec(std::string("INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE, PROVEEDOR_) VALUES ('") +
                 c.posible + "', 'Talleres Sur', " +
                 (c.proveedorDelPosible ? "'" + std::string(c.proveedorDelPosible) + "'" : std::string("NULL")) + ");");
        TAlbaranCompra::InstalarPeticionCodigo(
            c.respuesta ? TAlbaranCompra::TPedirCodigo([&](const std::string&, const std::string&, std::string& codigo) {
                codigo = c.respuesta;
                return true;
            })
                        : TAlbaranCompra::TPedirCodigo());
        PedidoAPosible pedido;
        pedido.GetSerie().SetCodigo(1);
        pedido.SetNumero(40);
        pedido.GetAlmacen().SetCodigo("1");
        pedido.Posible().SetCodigo(c.posible);
        Linea(pedido, *e.q, "TORN", 2, 1);
        TAlbaranCompra a;
        if (std::string(c.proveedor).empty()) {
            EXPECT_THROW(a.ServirPedido(&pedido, *e.q, *e.s), rtl::Exception);
            EXPECT_TRUE(pedido.GetModificado());
        } else {
            ASSERT_EQ(a.ServirPedido(&pedido, *e.q, *e.s), 1);
            EXPECT_EQ(a.GetProveedor().GetCodigo(), c.proveedor);
            EXPECT_EQ(e.t.Scalar("SELECT PROVEEDOR_ FROM POSIBLEPROVEEDOR"), c.proveedor);
            EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM PROVEEDOR WHERE PROVEEDOR_='" + std::string(c.proveedor) + "'"),
                      "1");
        }
        TAlbaranCompra::InstalarPeticionCodigo(nullptr);
    }
}

TEST(AlbaranCompraBD, AnOrderLineOfDynamicValuesIsServedAsOneLinePerVariantGiven) {
    Entorno e;
    e.t.Exec("UPDATE PROPIEDAD SET VALORESDINAMICOS=1 WHERE PROPIEDAD_='COLOR';"
             "INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_) "
             "VALUES (9, 1, 41, 'P001', '1');"
             "INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, CANT_SERVIDA, "
             "CANT_PEDIDA, PRECIO, IVA_, IVA, SERVIDO, FACTORC) VALUES (9, 1, 41, 0, 'CAMI', 'Camiseta', 5, 0, 0, 4, "
             "1, 21, 0, 1);");
    auto pedido = TAlbaranCompra::CrearPedido();
    pedido->GetSerie().SetCodigo(1);
    pedido->SetNumero(41);
    ASSERT_EQ(pedido->Cargar(*e.q), 1);
    // What the operator placed of the five: two red M, three blue L.
    TConjuntoDesgloses& variantes = pedido->GetLinea(0).GetArticulo().GetDesgloses();
    variantes.GetDesglose(variantes.BuscarPorNumero(1))->CantidadAsignada = 2;
    variantes.GetDesglose(variantes.BuscarPorNumero(2))->CantidadAsignada = 3;

    TAlbaranCompra a;
    ASSERT_EQ(a.ServirPedido(pedido.get(), *e.q, *e.s), 1);
    ASSERT_EQ(a.GetNumLineas(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TLineaAlmacen& l = a.GetLinea(i);
        const TDesglose* v = l.GetArticulo().GetDesgloses().GetSeleccionado();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->GetDesglose(), i + 1);
        EXPECT_DOUBLE_EQ(l.GetCantidad(), i == 0 ? 2 : 3);
        EXPECT_DOUBLE_EQ(l.GetCantServida(), l.GetCantidad());
        EXPECT_EQ(l.GetConcepto(), "Camiseta " + v->TextoPropiedades());
        EXPECT_EQ(l.GetNumLin(), i);
    }
    // Each note line and the order line point at each other.
    EXPECT_EQ(e.t.Scalar("SELECT LIST(TIPO_ || '/' || NUM_LIN || '>' || TIPO_REF || '/' || NUM_LIN_REF, ' ') FROM "
                         "(SELECT * FROM REFERENCIASENTRADA ORDER BY TIPO_, NUM_LIN_REF, NUM_LIN)"),
              "9/0>10/0 9/0>10/1 10/0>9/0 10/1>9/0");
    a.Guardar(*e.s);
    EXPECT_EQ(e.t.Scalar("SELECT LIST(NUM_LIN || ':' || CAST(CANTIDAD AS INTEGER) || ':' || V.VALOR_, ' ') FROM "
                         "(SELECT L.NUM_LIN, L.CANTIDAD, V.VALOR_ FROM LINEAENTRADA L JOIN VAL_PROP_LIN_ENT V ON "
                         "V.TIPO_=L.TIPO_ AND V.NUMERO_=L.NUMERO_ AND V.NUM_LIN=L.NUM_LIN AND V.PROPIEDAD_='COLOR' "
                         "WHERE L.TIPO_=10 ORDER BY L.NUM_LIN) V"),
              "0:2:ROJO 1:3:AZUL");
}

namespace pruebaalbarancompra {

// The stored note of the key loaded into a new object.
std::unique_ptr<TAlbaranCompra> Cargada(Entorno& e, int32_t numero) {
    auto a = std::make_unique<TAlbaranCompra>();
    a->GetSerie().SetCodigo(1);
    a->SetNumero(numero);
    EXPECT_EQ(a->Cargar(*e.q), 1);
    return a;
}

// A purchase order of the given series and supplier with one screw line.
void PedidoGuardado(Entorno& e, int numero, int serie, const char* proveedor) {
    e.t.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_, SERVIDO) VALUES (9, " +
             std::to_string(serie) + ", " + std::to_string(numero) + ", '" + proveedor +
             "', '1', 0);"
             "INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, CANT_SERVIDA, "
             "CANT_PEDIDA, PRECIO, IVA_, IVA, SERVIDO, FACTORC) VALUES (9, " +
             std::to_string(serie) + ", " + std::to_string(numero) + ", 0, 'TORN', 'Tornillo', 5, 0, 0, 1, 1, 21, 0, 12);");
}

std::unique_ptr<TAlbaranCompra> PedidoCargado(Entorno& e, int numero, int serie = 1) {
    auto p = TAlbaranCompra::CrearPedido();
    p->GetSerie().SetCodigo(serie);
    p->SetNumero(numero);
    EXPECT_EQ(p->Cargar(*e.q), 1);
    return p;
}

}  // namespace pruebaalbarancompra

TEST(AlbaranCompraBD, StaleCopiesOfANoteNeverUndoOrFakeItsStockClaim) {
    Entorno e;
    TAlbaranCompra a;
    Cabecera(a);
    Linea(a, *e.q, "TORN", 10, 1.5);
    a.Guardar(*e.s);
    const int32_t n = a.GetNumero();
    auto estado = [&](int32_t numero) {
        return e.t.Scalar("SELECT STOCK FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=" + std::to_string(numero));
    };

    // Y applies the stock; X, loaded before, is saved with its old flag.
    auto x = Cargada(e, n);
    auto y = Cargada(e, n);
    EXPECT_EQ(y->AplicarStock(*e.s), 1);
    x->SetModificado(true);
    x->Guardar(*e.s);
    EXPECT_EQ(estado(n), "S");
    EXPECT_EQ(x->AplicarStock(*e.s), 0);
    EXPECT_TRUE(x->GetStock());
    EXPECT_EQ(Stock(e.t), "120 20 8/12");

    // The reverse: Z still believes the stock applied after Y reverted it.
    auto z = Cargada(e, n);
    EXPECT_EQ(y->RevertirStock(*e.s), 1);
    z->Guardar(*e.s);
    EXPECT_EQ(estado(n), "N");
    EXPECT_EQ(z->RevertirStock(*e.s), 0);
    EXPECT_FALSE(z->GetStock());
    EXPECT_EQ(Stock(e.t), "0 20 8/12");
    EXPECT_EQ(z->AplicarStock(*e.s), 1);
    EXPECT_EQ(Stock(e.t), "120 20 8/12");

    // A copy of a note whose stock is applied is stored as a new note that
    // has moved nothing yet, and brings its own stock in once.
    TAlbaranCompra copia;
    copia.Asignar(*z);
    copia.SetNumero(0);
    copia.Guardar(*e.s);
    ASSERT_NE(copia.GetNumero(), n);
    EXPECT_EQ(estado(copia.GetNumero()), "N");
    EXPECT_EQ(copia.AplicarStock(*e.s), 1);
    EXPECT_EQ(copia.AplicarStock(*e.s), 0);
    EXPECT_EQ(Stock(e.t), "240 20 8/12");
}

TEST(AlbaranCompraBD, SavingANoteWhoseStockIsAppliedMovesTheStockToItsNewLinesWhateverTheCopy) {
    Entorno e;
    TAlbaranCompra a;
    Cabecera(a);
    Linea(a, *e.q, "TORN", 10, 1.5);
    a.Guardar(*e.s);
    ASSERT_EQ(a.AplicarStock(*e.s), 1);
    const int32_t n = a.GetNumero();
    e.t.Tr().Commit();
    auto cantidad = [&] {
        return e.t.Scalar("SELECT CAST(CANTIDAD AS INTEGER) FROM LINEAENTRADA WHERE NUMERO_=" + std::to_string(n));
    };
    EXPECT_EQ(Stock(e.t), "120 20 8/12");

    // Two editors load the note. Y gives its stock back, takes 6 instead of
    // 10, saves and applies; X, stale, then saving its 10 is refused.
    auto x = Cargada(e, n);
    auto y = Cargada(e, n);
    EXPECT_EQ(y->RevertirStock(*e.s), 1);
    y->GetLinea(0).SetCantidad(6);
    y->SetModificado(true);
    y->Guardar(*e.s);
    EXPECT_EQ(y->AplicarStock(*e.s), 1);
    e.t.Tr().Commit();
    EXPECT_EQ(cantidad(), "6");
    EXPECT_EQ(Stock(e.t), "72 20 8/12");

    x->SetModificado(true);
    RechazadaCompra(e.t, [&] { x->Guardar(*e.s); }, "el albarán de compra 1/" + std::to_string(n));
    EXPECT_EQ(x->AplicarStock(*e.s), 0);
    EXPECT_TRUE(x->GetStock());
    e.t.Tr().Commit();
    // The stored 6 boxes of 12 are what the warehouse holds.
    EXPECT_EQ(cantidad(), "6");
    EXPECT_EQ(Stock(e.t), "72 20 8/12");
    EXPECT_EQ(e.t.Scalar("SELECT STOCK FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=" + std::to_string(n)), "S");

    // Saved without giving its stock back first, a change moves the
    // difference; a line taken away and another added move theirs.
    auto z = Cargada(e, n);
    z->GetLinea(0).SetCantidad(4);
    Linea(*z, *e.q, "CAMI", 3, 4, 2);
    z->SetModificado(true);
    z->Guardar(*e.s);
    EXPECT_EQ(z->AplicarStock(*e.s), 0);
    e.t.Tr().Commit();
    EXPECT_EQ(Stock(e.t), "48 26 8/18");
    auto w = Cargada(e, n);
    w->EliminarLinea(0);
    w->SetModificado(true);
    w->Guardar(*e.s);
    e.t.Tr().Commit();
    EXPECT_EQ(Stock(e.t), "0 26 8/18");
    // Given back and saved: the stored mark is clear, so nothing moves until
    // it is applied again.
    EXPECT_EQ(w->RevertirStock(*e.s), 1);
    w->GetLinea(0).SetCantidad(1);
    w->SetModificado(true);
    w->Guardar(*e.s);
    e.t.Tr().Commit();
    EXPECT_EQ(Stock(e.t), "0 20 8/12");
    EXPECT_EQ(w->AplicarStock(*e.s), 1);
    EXPECT_EQ(Stock(e.t), "0 22 8/14");
}

TEST(AlbaranCompraBD, ServingOrdersIntoANoteInBoxesDividesEachVariantOnce) {
    Entorno e;
    // The T-shirt is counted in boxes of 6 and its colour takes any value.
    e.t.Exec("INSERT INTO MAGNITUD VALUES ('CJ', 'Cajas', 'N', 'S', NULL);"
             "UPDATE ARTICULO SET MAGNITUD_='CJ', FACTOR=6 WHERE ARTICULO_='CAMI';"
             "UPDATE PROPIEDAD SET VALORESDINAMICOS=1 WHERE PROPIEDAD_='COLOR';"
             "INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_) "
             "VALUES (9, 1, 41, 'P001', '1');"
             "INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, CANT_SERVIDA, "
             "CANT_PEDIDA, PRECIO, IVA_, IVA, SERVIDO, FACTORC) VALUES (9, 1, 41, 0, 'CAMI', 'Camiseta', 72, 0, 0, 4, "
             "1, 21, 0, 1);");
    PedidoGuardado(e, 42, 1, "P001");
    auto pedido41 = PedidoCargado(e, 41);
    ASSERT_TRUE(pedido41->GetLinea(0).GetArticulo().Magnitud);
    ASSERT_TRUE(pedido41->GetLinea(0).GetArticulo().Magnitud->GetPorCajas());
    // All 72 go to the red M.
    TConjuntoDesgloses& variantes = pedido41->GetLinea(0).GetArticulo().GetDesgloses();
    variantes.GetDesglose(variantes.BuscarPorNumero(1))->CantidadAsignada = 72;

    TAlbaranCompra a;
    ASSERT_EQ(a.ServirPedido(pedido41.get(), *e.q, *e.s), 1);
    ASSERT_EQ(a.GetNumLineas(), 1);
    auto asignada = [&] {
        const TConjuntoDesgloses& d = a.GetLinea(0).GetArticulo().GetDesgloses();
        return d.GetDesglose(d.BuscarPorNumero(1))->CantidadAsignada;
    };
    EXPECT_DOUBLE_EQ(a.GetLinea(0).GetCantidad(), 72);
    EXPECT_DOUBLE_EQ(asignada(), 12);

    // A second order served into the same note leaves the first line alone.
    auto pedido42 = PedidoCargado(e, 42);
    ASSERT_EQ(a.ServirPedido(pedido42.get(), *e.q, *e.s), 1);
    ASSERT_EQ(a.GetNumLineas(), 2);
    EXPECT_DOUBLE_EQ(a.GetLinea(0).GetCantidad(), 72);
    EXPECT_DOUBLE_EQ(a.GetLinea(0).GetCantServida(), 72);
    EXPECT_DOUBLE_EQ(asignada(), 12);
    EXPECT_DOUBLE_EQ(a.GetLinea(1).GetCantidad(), 5);
}

TEST(AlbaranCompraBD, AnOrderOfAnotherSeriesOrSupplierIsNotServedIntoANoteWithLines) {
    Entorno e;
    e.t.Exec("INSERT INTO SERIE (SERIE_) VALUES (2);"
             "INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, TIPOIVA, ACTIVO) VALUES ('P002', 'Otro', 1, 'S');");
    PedidoGuardado(e, 40, 1, "P001");
    PedidoGuardado(e, 43, 2, "P001");
    PedidoGuardado(e, 44, 1, "P002");
    TAlbaranCompra a;
    auto pedido40 = PedidoCargado(e, 40);
    ASSERT_EQ(a.ServirPedido(pedido40.get(), *e.q, *e.s), 1);
    const std::string antes = e.t.Scalar("SELECT LIST(NUMERO_ || ':' || CAST(CANT_SERVIDA AS INTEGER) || ':' || SERVIDO, "
                                         "' ') FROM LINEAENTRADA") +
                              "|" + std::to_string(e.t.Count("REFERENCIASENTRADA"));
    for (auto [numero, serie] : {std::pair{43, 2}, std::pair{44, 1}}) {
        SCOPED_TRACE(numero);
        auto otro = PedidoCargado(e, numero, serie);
        EXPECT_EQ(a.ServirPedido(otro.get(), *e.q, *e.s), 0);
        EXPECT_EQ(a.GetNumLineas(), 1);
        EXPECT_EQ(otro->GetLinea(0).GetServido(), 0);
        EXPECT_EQ(e.t.Scalar("SELECT LIST(NUMERO_ || ':' || CAST(CANT_SERVIDA AS INTEGER) || ':' || SERVIDO, ' ') FROM "
                             "LINEAENTRADA") +
                      "|" + std::to_string(e.t.Count("REFERENCIASENTRADA")),
                  antes);
    }
}

TEST(AlbaranCompraBD, ARemovedLineTakesItsReferencesAndNoLaterLineInheritsThem) {
    Entorno e;
    std::string n;
    {
        TAlbaranCompra nueva;
        Cabecera(nueva);
        Linea(nueva, *e.q, "TORN", 1, 1).SetConcepto("primera");
        Linea(nueva, *e.q, "TORN", 2, 1).SetConcepto("segunda");
        nueva.Guardar(*e.s);
        n = std::to_string(nueva.GetNumero());
    }
    // The second line served order 7's line 0; a sales line points at it.
    e.t.Exec("INSERT INTO REFERENCIASENTRADA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, "
             "NUM_LIN, ES, ES_REF) VALUES (10, 1, " + n + ", 1, 9, 1, 7, 0, 'E', 'E');"
             "INSERT INTO REFERENCIASENTRADA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, "
             "NUM_LIN, ES, ES_REF) VALUES (9, 1, 7, 0, 10, 1, " + n + ", 1, 'E', 'E');"
             "INSERT INTO REFERENCIASSALIDA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, "
             "NUM_LIN, ES, ES_REF) VALUES (10, 1, " + n + ", 1, 3, 1, 9, 0, 'S', 'E');"
             // The first line's reference stays.
             "INSERT INTO REFERENCIASENTRADA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, "
             "NUM_LIN, ES, ES_REF) VALUES (9, 1, 8, 0, 10, 1, " + n + ", 0, 'E', 'E');");
    auto referencias = [&] {
        return e.t.Scalar("SELECT COUNT(*) FROM REFERENCIASENTRADA") + "/" +
               e.t.Scalar("SELECT COUNT(*) FROM REFERENCIASSALIDA");
    };
    // The note as it is stored now, links included.
    e.t.Tr().Commit();
    const auto cargada = Cargada(e, std::stoi(n));
    TAlbaranCompra& a = *cargada;

    a.EliminarLinea(1);
    a.Guardar(*e.s);
    EXPECT_EQ(referencias(), "1/0");
    // A new line saved under the removed line's number starts with no links.
    Linea(a, *e.q, "TORN", 3, 1).SetConcepto("nueva");
    a.Guardar(*e.s);
    EXPECT_EQ(e.t.Scalar("SELECT CONCEPTO FROM LINEAENTRADA WHERE NUM_LIN=1"), "nueva");
    EXPECT_EQ(referencias(), "1/0");
    std::vector<std::unique_ptr<TAlbaranCompra>> origen;
    a.ActualizarDocumentosOrigen(*e.s, origen);
    ASSERT_EQ(origen.size(), 1u);
    EXPECT_EQ(origen[0]->GetNumero(), 8);

    // With no line left, no line, property value or reference stays.
    Linea(a, *e.q, "CAMI", 1, 4, 1);
    a.Guardar(*e.s);
    ASSERT_EQ(e.t.Count("VAL_PROP_LIN_ENT"), 2);
    while (a.GetNumLineas() > 0) a.EliminarLinea(0);
    a.Guardar(*e.s);
    EXPECT_EQ(e.t.Count("LINEAENTRADA") + e.t.Count("VAL_PROP_LIN_ENT") + e.t.Count("REFERENCIASENTRADA"), 0);
    EXPECT_EQ(e.t.Scalar("SELECT NUMLINEAS FROM ENTRADAALMACEN"), "0");
}

TEST(AlbaranCompraBD, AFailureWritingTheOrdersServedStateIsReportedAndRaised) {
    Entorno e;
    PedidoGuardado(e, 40, 1, "P001");
    auto pedido = PedidoCargado(e, 40);
    TAlbaranCompra a;
    ASSERT_EQ(a.ServirPedido(pedido.get(), *e.q, *e.s), 1);
    a.Guardar(*e.s);
    // The database refuses the served state the order would take.
    e.t.Exec("ALTER TABLE ENTRADAALMACEN ADD CONSTRAINT SIN_SERVIR CHECK (TIPO_ <> 9 OR SERVIDO <> 1)");
    std::vector<std::unique_ptr<TAlbaranCompra>> origen;
    a.ActualizarDocumentosOrigen(*e.s, origen);
    ASSERT_EQ(origen.size(), 1u);
    Informes informes;
    EXPECT_ANY_THROW(a.ActualizarServido(*e.s, origen));
    ASSERT_EQ(informes.errores.size(), 1u);
    EXPECT_EQ(informes.errores[0].rfind("Update - Albarán de Compra: \n\n", 0), 0u);
}

TEST(AlbaranCompraBD, AnArticleColumnThatCannotBeReadFailsTheLoadOfTheLine) {
    Entorno e;
    TAlbaranCompra a;
    Cabecera(a);
    Linea(a, *e.q, "TORN", 1, 1);
    a.Guardar(*e.s);
    // A database whose article table lacks a column the line reads.
    e.t.Exec("ALTER TABLE ARTICULO DROP PUNTOVERDE");
    Informes informes;
    TAlbaranCompra leida;
    leida.GetSerie().SetCodigo(1);
    leida.SetNumero(a.GetNumero());
    EXPECT_ANY_THROW(leida.Cargar(*e.q));
    ASSERT_EQ(informes.errores.size(), 1u);
    EXPECT_EQ(informes.errores[0].rfind("SetDatos - Albarán de Compra: \n\n", 0), 0u);
}

TEST(AlbaranCompraBD, APackLineBringsInItsComponentsStock) {
    Entorno e;
    e.t.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, FACTOR, FACTORCOMPRA, AFECTA_STOCK) "
             "VALUES ('LOTE', 'Lote de tornillos', 1, 1, 1, 1, 'S');"
             "INSERT INTO PACK (PACK_, NOMBRE) VALUES ('LOTE', 'Lote de tornillos');"
             "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('LOTE', 'TORN', 3);"
             "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('TORN', '1', 10);"
             // A component with no stock row in the warehouse yet.
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, FACTOR, FACTORCOMPRA, AFECTA_STOCK) "
             "VALUES ('ARAN', 'Arandela', 1, 1, 1, 1, 'S');"
             "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('LOTE', 'ARAN', 5);");
    TAlbaranCompra a;
    Cabecera(a);
    Linea(a, *e.q, "LOTE", 2, 5);
    a.Guardar(*e.s);
    auto leida = Cargada(e, a.GetNumero());
    ASSERT_TRUE(leida->GetLinea(0).Compuesto);
    auto stock = [&](const char* articulo) {
        return e.t.Scalar(std::string("SELECT CAST(STOCK AS INTEGER) FROM ARTALMACEN WHERE ALMACEN_='1' AND ARTICULO_='") +
                          articulo + "'");
    };
    EXPECT_EQ(leida->AplicarStock(*e.s), 1);
    EXPECT_EQ(stock("LOTE") + " " + stock("TORN") + " " + stock("ARAN"), "2 16 10");
    EXPECT_EQ(leida->RevertirStock(*e.s), 1);
    EXPECT_EQ(stock("LOTE") + " " + stock("TORN") + " " + stock("ARAN"), "0 10 0");
}

TEST(AlbaranCompra, TotalsFollowTheSuppliersVatAndWithholdingKinds) {
    // One line of 100 at 1.00 (VAT 21 %, surcharge 5.2 %) withholding 15 %;
    // carriage 10.00 and a special tax of 4 % both at 21 % / 5.2 %; a
    // financial surcharge of 2 %.
    struct Caso {
        const char* nombre;
        int tipoIva, tipoRetencion;
        const char* tipoOper;
        double totalBase, totalIva, totalRecargo, ivaPortes, recPortes, ivaEspecial, recEspecial, retencion, total;
    } casos[] = {
        {"ordinary VAT", 1, 0, "01", 110, 23.1, 0, 2.1, 0, 0.84, 0, 15, 139.94},
        {"exempt (kind 2)", 2, 0, "01", 110, 0, 0, 0, 0, 0, 0, 15, 116},
        {"with surcharge (kind 3)", 3, 0, "01", 110, 23.1, 5.72, 2.1, 0.52, 0.84, 0.208, 15, 145.868},
        {"withholding kind 5 on the gross", 1, 5, "01", 110, 23.1, 0, 2.1, 0, 0.84, 0, 15, 139.94},
        {"withholding kind 5 on the total", 1, 5, "02", 110, 23.1, 0, 2.1, 0, 0.84, 0, 18.15, 139.94},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TAlbaranCompra a;
        a.GetProveedor().SetTipoIva(c.tipoIva);
        a.GetProveedor().SetTipoRetencion(c.tipoRetencion);
        a.GetProveedor().SetTipoOper(c.tipoOper);
        for (TIva* iva : {&a.GetIvaPortes(), &a.GetIvaImpEspecial()}) {
            iva->SetIva(21);
            iva->SetRecargo(5.2);
        }
        a.SetPortes(10);
        a.SetPorImpEspecial(4);
        a.SetPorRecFinanciero(2);
        TLineaAlmacen& l = a.AgregarLinea(std::make_unique<TLineaAlmacen>());
        l.GetArticulo().GetIvaCompra().SetIva(21);
        l.GetArticulo().GetIvaCompra().SetRecargo(5.2);
        l.SetCantidad(100);
        l.SetPrecio(1);
        l.SetPorRetencion(15);
        a.CalcularTotales();
        EXPECT_NEAR(a.GetSubtotal(), 100, 1e-9);
        EXPECT_NEAR(a.GetImporteRecFinanciero(), 2, 1e-9);
        EXPECT_NEAR(a.GetTotalImpEspecial(), 4, 1e-9);
        EXPECT_NEAR(a.GetTotalBase(), c.totalBase, 1e-9);
        EXPECT_NEAR(a.GetTotalIva(), c.totalIva, 1e-9);
        EXPECT_NEAR(a.GetTotalRecargo(), c.totalRecargo, 1e-9);
        EXPECT_NEAR(a.GetIvaPortesImporte(), c.ivaPortes, 1e-9);
        EXPECT_NEAR(a.GetRecPortes(), c.recPortes, 1e-9);
        EXPECT_NEAR(a.GetImpIvaImpEspecial(), c.ivaEspecial, 1e-9);
        EXPECT_NEAR(a.GetRecImpEspecial(), c.recEspecial, 1e-9);
        EXPECT_NEAR(a.GetImpRetencion(), c.retencion, 1e-9);
        EXPECT_NEAR(a.GetTotal(), c.total, 1e-9);
    }
}

// A received note line changed in quantity: what the line holds, what its
// stock brought in, what its reload reads and what its order line counts as
// received are one quantity, whichever copy is saved last; given back and
// deleted, the note leaves nothing in stock.
TEST(AlbaranCompraBD, AReceivedLineChangedInQuantityIsOneQuantityEverywhere) {
    Entorno e;
    PedidoGuardado(e, 40, 1, "P001");
    e.t.Exec("UPDATE LINEAENTRADA SET CANTIDAD=10 WHERE TIPO_=9");
    int32_t n = 0;
    {
        auto pedido = PedidoCargado(e, 40);
        TAlbaranCompra a;
        ASSERT_EQ(a.ServirPedido(pedido.get(), *e.q, *e.s), 1);
        a.Guardar(*e.s);
        ASSERT_EQ(a.AplicarStock(*e.s), 1);
        n = a.GetNumero();
        e.t.Tr().Commit();
    }
    auto guardada = [&] {
        return e.t.Scalar("SELECT CAST(CANTIDAD AS INTEGER) || '/' || CAST(CANT_SERVIDA AS INTEGER) FROM LINEAENTRADA "
                          "WHERE TIPO_=10");
    };
    auto recibida = [&] {
        return e.t.Scalar("SELECT CAST(CANT_SERVIDA AS INTEGER) || '/' || SERVIDO FROM LINEAENTRADA WHERE TIPO_=9");
    };
    ASSERT_EQ(Stock(e.t), "120 20 8/12");
    ASSERT_EQ(recibida(), "10/1");

    // Two editors: Y gives the stock back, takes 6, saves and applies; X,
    // loaded before, is then refused; read again, its 10 is saved.
    auto x = Cargada(e, n);
    auto y = Cargada(e, n);
    EXPECT_EQ(y->RevertirStock(*e.s), 1);
    y->GetLinea(0).SetCantidad(6);
    y->SetModificado(true);
    y->Guardar(*e.s);
    EXPECT_EQ(y->AplicarStock(*e.s), 1);
    e.t.Tr().Commit();
    EXPECT_EQ(guardada(), "6/6");
    EXPECT_EQ(Stock(e.t), "72 20 8/12");
    EXPECT_EQ(recibida(), "6/2");
    EXPECT_DOUBLE_EQ(Cargada(e, n)->GetLinea(0).GetCantidad(), 6);

    x->SetModificado(true);
    RechazadaCompra(e.t, [&] { x->Guardar(*e.s); }, "el albarán de compra 1/" + std::to_string(n));
    EXPECT_EQ(guardada(), "6/6");
    x = Cargada(e, n);
    x->GetLinea(0).SetCantidad(10);
    x->SetModificado(true);
    x->Guardar(*e.s);
    e.t.Tr().Commit();
    EXPECT_EQ(guardada(), "10/10");
    EXPECT_EQ(Stock(e.t), "120 20 8/12");
    EXPECT_EQ(recibida(), "10/1");

    // 10 to 6 once more, then given back and deleted.
    auto z = Cargada(e, n);
    z->GetLinea(0).SetCantidad(6);
    z->SetModificado(true);
    z->Guardar(*e.s);
    e.t.Tr().Commit();
    EXPECT_EQ(Stock(e.t), "72 20 8/12");
    auto w = Cargada(e, n);
    EXPECT_DOUBLE_EQ(w->GetLinea(0).GetCantidad(), 6);
    EXPECT_EQ(w->RevertirStock(*e.s), 1);
    EXPECT_EQ(w->Eliminar(*e.s), 1);
    e.t.Tr().Commit();
    EXPECT_EQ(Stock(e.t), "0 20 8/12");
    EXPECT_EQ(recibida(), "0/0");
}

// A purchase order copy loaded before a reception and saved after it keeps
// what the note received: its line and the order stay received, and the
// stale copy serves nothing again.
TEST(AlbaranCompraBD, AStaleOrderCopySavedAfterAReceptionKeepsWhatTheNoteReceived) {
    Entorno e;
    PedidoGuardado(e, 40, 1, "P001");
    auto viejo = PedidoCargado(e, 40);
    {
        auto pedido = PedidoCargado(e, 40);
        TAlbaranCompra a;
        ASSERT_EQ(a.ServirPedido(pedido.get(), *e.q, *e.s), 1);
        a.Guardar(*e.s);
        std::vector<std::unique_ptr<TAlbaranCompra>> origen;
        a.ActualizarDocumentosOrigen(*e.s, origen);
        a.ActualizarServido(*e.s, origen);
        e.t.Tr().Commit();
    }
    const std::string estado = "SELECT CAST(L.CANT_SERVIDA AS INTEGER) || '/' || L.SERVIDO || '/' || E.SERVIDO FROM "
                               "LINEAENTRADA L JOIN ENTRADAALMACEN E ON E.TIPO_=L.TIPO_ AND E.SERIE_=L.SERIE_ AND "
                               "E.NUMEROENTRADA_=L.NUMERO_ WHERE L.TIPO_=9";
    ASSERT_EQ(e.t.Scalar(estado), "5/1/1");
    viejo->SetObservaciones("Entregar por la tarde");
    viejo->SetModificado(true);
    viejo->Guardar(*e.s);
    e.t.Tr().Commit();
    EXPECT_EQ(e.t.Scalar(estado), "5/1/1");
    TAlbaranCompra otra;
    EXPECT_EQ(otra.ServirPedido(viejo.get(), *e.q, *e.s), 0);
    EXPECT_EQ(otra.GetNumLineas(), 0);
}

namespace pruebaalbarancompra {

// The order lines' received quantities, as "order.line=received" in order.
std::string Recibidas(TestDatabase& t) {
    return t.Scalar("SELECT LIST(NUMERO_ || '.' || NUM_LIN || '=' || CAST(CANT_SERVIDA AS INTEGER), ' ') FROM (SELECT "
                    "NUMERO_, NUM_LIN, CANT_SERVIDA FROM LINEAENTRADA WHERE TIPO_=9 ORDER BY NUMERO_, NUM_LIN)");
}

std::unique_ptr<TAlbaranCompra> NotaCargada(Entorno& e, int32_t numero) {
    auto a = std::make_unique<TAlbaranCompra>();
    a->GetSerie().SetCodigo(1);
    a->SetNumero(numero);
    EXPECT_EQ(a->Cargar(*e.q), 1);
    return a;
}

// Stores the note, then its orders' received states, and commits.
void GuardarConOrigenes(Entorno& e, TAlbaranCompra& a) {
    a.Guardar(*e.s);
    std::vector<std::unique_ptr<TAlbaranCompra>> origen;
    a.ActualizarDocumentosOrigen(*e.s, origen);
    a.ActualizarServido(*e.s, origen);
    e.t.Tr().Commit();
}

// Serves the stored orders into one new note, stores it and the orders'
// received states; the note's number.
int32_t Recibir(Entorno& e, const std::vector<int>& pedidos) {
    TAlbaranCompra a;
    for (int n : pedidos) {
        auto p = PedidoCargado(e, n);
        EXPECT_EQ(a.ServirPedido(p.get(), *e.q, *e.s), 1);
    }
    GuardarConOrigenes(e, a);
    return a.GetNumero();
}

}  // namespace pruebaalbarancompra

// Two lines of one article and quantity receive two order lines (of two
// orders, or of one). A copy of the note read before another save removed
// its first line, saved after lowering that line, is refused with nothing
// written: the remaining order line stays received whole by the line left.
// Read again, the change is saved on that line.
TEST(AlbaranCompraBD, IdenticalLinesOfAStaleCopyKeepToTheRowsReceivingTheirOwnOrderLines) {
    struct Caso {
        std::vector<int> pedidos;
        const char* recibidas;  // after the other copy's save
        const char* bajada;     // after the change saved on a copy read again
    } casos[] = {{{40, 41}, "40.0=0 41.0=2", "40.0=0 41.0=1"}, {{40}, "40.0=0 40.1=2", "40.0=0 40.1=1"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedidos.size());
        Entorno e;
        for (int n : c.pedidos) PedidoGuardado(e, n, 1, "P001");
        if (c.pedidos.size() == 1)
            e.t.Exec("INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, "
                     "CANT_SERVIDA, CANT_PEDIDA, PRECIO, IVA_, IVA, SERVIDO, FACTORC) SELECT TIPO_, SERIE_, NUMERO_, 1, "
                     "ARTICULO_, CONCEPTO, CANTIDAD, CANT_SERVIDA, CANT_PEDIDA, PRECIO, IVA_, IVA, SERVIDO, FACTORC FROM "
                     "LINEAENTRADA;");
        e.t.Exec("UPDATE LINEAENTRADA SET CANTIDAD=2;");
        const int32_t n = Recibir(e, c.pedidos);
        ASSERT_EQ(Recibidas(e.t), c.pedidos.size() == 2 ? "40.0=2 41.0=2" : "40.0=2 40.1=2");
        auto x = NotaCargada(e, n), y = NotaCargada(e, n);
        y->EliminarLinea(0);
        y->SetModificado(true);
        y->Guardar(*e.s);
        e.t.Tr().Commit();
        x->GetLinea(0).SetCantidad(1);
        x->SetModificado(true);
        RechazadaCompra(e.t, [&] { x->Guardar(*e.s); }, "el albarán de compra 1/" + std::to_string(n));
        EXPECT_EQ(Recibidas(e.t), c.recibidas);
        const std::string cantidades = "SELECT LIST(CAST(CANTIDAD AS INTEGER), '/') FROM (SELECT CANTIDAD FROM "
                                       "LINEAENTRADA WHERE TIPO_=10 ORDER BY NUM_LIN)";
        EXPECT_EQ(e.t.Scalar(cantidades), "2");
        x = NotaCargada(e, n);
        x->GetLinea(0).SetCantidad(1);
        x->SetModificado(true);
        x->Guardar(*e.s);
        e.t.Tr().Commit();
        EXPECT_EQ(Recibidas(e.t), c.bajada);
        EXPECT_EQ(e.t.Scalar(cantidades), "1");
        EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_=10 AND NUM_LIN=0") +
                      e.t.Scalar("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_=10 AND NUM_LIN=1"),
                  "10");
    }
}

// A renumbered purchase note takes with it everything its number keys: its
// variants, the links both ways with the order it received and its
// Intrastat row. Reloaded under its new number it holds its variant, and
// deleting it gives its stock back and reopens the order.
TEST(AlbaranCompraBD, ARenumberedNoteTakesItsVariantsAndLinksWithIt) {
    Entorno e;
    PedidoGuardado(e, 40, 1, "P001");
    const std::string inicio = Stock(e.t);
    int32_t n = 0;
    {
        TAlbaranCompra a;
        auto p = PedidoCargado(e, 40);
        ASSERT_EQ(a.ServirPedido(p.get(), *e.q, *e.s), 1);
        Linea(a, *e.q, "CAMI", 2, 4, 1);
        a.Guardar(*e.s);
        std::vector<std::unique_ptr<TAlbaranCompra>> origen;
        a.ActualizarDocumentosOrigen(*e.s, origen);
        a.ActualizarServido(*e.s, origen);
        a.AplicarStock(*e.s);
        n = a.GetNumero();
        e.t.Tr().Commit();
    }
    e.t.Exec("INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN) VALUES ('E', 10, 1, " +
             std::to_string(n) + ", 1);");
    ASSERT_EQ(Recibidas(e.t), "40.0=5");
    const std::string conStock = Stock(e.t);
    {
        auto a = NotaCargada(e, n);
        a->SetNumero(300);
        EXPECT_EQ(a->ActualizarNumeracion(*e.s, 1, n), 1);
        e.t.Tr().Commit();
    }
    EXPECT_EQ(e.t.Scalar("SELECT LIST(DISTINCT NUMERO_) FROM VAL_PROP_LIN_ENT") + " " +
                  e.t.Scalar("SELECT LIST(NUMERO_ || '.' || NUM_LIN || '>' || NUMERO_REF || '.' || NUM_LIN_REF, ' ') "
                             "FROM (SELECT * FROM REFERENCIASENTRADA ORDER BY TIPO_)") +
                  " " + e.t.Scalar("SELECT NUMERO_ FROM INTST_DECLARACION"),
              "300 40.0>300.0 300.0>40.0 300");
    auto a = NotaCargada(e, 300);
    ASSERT_EQ(a->GetNumLineas(), 2);
    const TDesglose* v = a->GetLinea(1).GetArticulo().GetDesgloses().GetSeleccionado();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetDesglose(), 1);
    EXPECT_EQ(Stock(e.t), conStock);
    a->RevertirStock(*e.s);
    a->Eliminar(*e.s);
    e.t.Tr().Commit();
    EXPECT_EQ(Recibidas(e.t), "40.0=0");
    EXPECT_EQ(e.t.Count("VAL_PROP_LIN_ENT") + e.t.Count("REFERENCIASENTRADA") + e.t.Count("INTST_DECLARACION"), 0);
    EXPECT_EQ(Stock(e.t).substr(Stock(e.t).find(' ')), inicio.substr(inicio.find(' ')));
}

namespace pruebaalbarancompra {

// The links of the notes' lines, as "note.line>order.line" in order.
std::string EnlacesCompras(TestDatabase& t) {
    return t.Scalar("SELECT LIST(NUMERO_ || '.' || NUM_LIN || '>' || NUMERO_REF || '.' || NUM_LIN_REF, ' ') FROM "
                    "(SELECT * FROM REFERENCIASENTRADA WHERE TIPO_=10 ORDER BY NUMERO_, NUM_LIN)");
}

}  // namespace pruebaalbarancompra

// A copy of a purchase note or order read before another copy deleted or
// renumbered it is refused when saved, with nothing of it written; a later
// document of that number stores its own lines.
TEST(AlbaranCompraBD, AStaleCopyOfADocumentThatIsGoneIsRefusedWithNothingWritten) {
    struct Caso {
        bool pedido, renumerado;
        const char* mensaje;
    } casos[] = {{false, false, "No se puede actualizar el albarán de compra 1/100: no existe"},
                 {false, true, "No se puede actualizar el albarán de compra 1/100: no existe"},
                 {true, false, "No se puede actualizar el pedido de compra 1/1: no existe"},
                 {true, true, "No se puede actualizar el pedido de compra 1/1: no existe"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.pedido ? "pedido" : "albarán") + (c.renumerado ? " renumerado" : " borrado"));
        Entorno e;
        Informes informes;
        auto nuevo = [&]() -> std::unique_ptr<TAlbaranCompra> {
            if (c.pedido) return TAlbaranCompra::CrearPedido();
            return std::make_unique<TAlbaranCompra>();
        };
        int32_t numero = 0;
        {
            auto d = nuevo();
            Cabecera(*d);
            Linea(*d, *e.q, "TORN", 2, 1);
            d->Guardar(*e.s);
            numero = d->GetNumero();
            e.t.Tr().Commit();
        }
        auto leido = [&] {
            auto d = nuevo();
            d->GetSerie().SetCodigo(1);
            d->SetNumero(numero);
            EXPECT_EQ(d->Cargar(*e.q), 1);
            return d;
        };
        auto viejo = leido();
        {
            auto otro = leido();
            if (c.renumerado) {
                otro->SetNumero(numero + 7);
                ASSERT_EQ(otro->ActualizarNumeracion(*e.s, 1, numero), 1);
            } else {
                otro->Eliminar(*e.s);
            }
            e.t.Tr().Commit();
        }
        Linea(*viejo, *e.q, "CAMI", 2, 4, 1);
        viejo->SetModificado(true);
        EXPECT_EQ(FalloCompra([&] { viejo->Guardar(*e.s); }), c.mensaje);
        const std::string lineas = "SELECT COUNT(*) FROM LINEAENTRADA WHERE TIPO_=" + std::to_string(c.pedido ? 9 : 10) +
                                   " AND NUMERO_=" + std::to_string(numero);
        EXPECT_EQ(e.t.Scalar(lineas), "0");
        EXPECT_EQ(e.t.Count("VAL_PROP_LIN_ENT"), 0);
        e.t.Tr().Rollback();

        auto siguiente = nuevo();
        Cabecera(*siguiente);
        siguiente->SetNumero(numero);
        Linea(*siguiente, *e.q, "TORN", 1, 1);
        Linea(*siguiente, *e.q, "CAMI", 1, 4, 2);
        EXPECT_EQ(FalloCompra([&] { siguiente->Guardar(*e.s); }), "");
        e.t.Tr().Commit();
        EXPECT_EQ(e.t.Scalar(lineas), "2");
    }
}

// A new purchase note that already holds a typed line, then receives an
// order: the links carry the note's number, so deleting the note reopens
// the order line.
TEST(AlbaranCompraBD, ReceivingIntoANewNoteThatHoldsALineLinksUnderTheNotesNumber) {
    Entorno e;
    PedidoGuardado(e, 40, 1, "P001");
    {
        TAlbaranCompra a;
        Cabecera(a);
        Linea(a, *e.q, "CAMI", 2, 4, 1);
        auto p = PedidoCargado(e, 40);
        ASSERT_EQ(a.ServirPedido(p.get(), *e.q, *e.s), 1);
        GuardarConOrigenes(e, a);
        EXPECT_EQ(a.GetNumero(), 100);
    }
    EXPECT_EQ(EnlacesCompras(e.t), "100.1>40.0");
    EXPECT_EQ(Recibidas(e.t), "40.0=5");
    NotaCargada(e, 100)->Eliminar(*e.s);
    e.t.Tr().Commit();
    EXPECT_EQ(Recibidas(e.t), "40.0=0");
    EXPECT_EQ(e.t.Count("REFERENCIASENTRADA"), 0);
}

// A stale copy of a purchase note saved after another copy removed its
// typed line and changed the received one (moving it up) is refused with
// nothing written: the typed line takes nothing over.
TEST(AlbaranCompraBD, AStaleCopysTypedLineNeverTakesOverAReceivedLinesRow) {
    Entorno e;
    PedidoGuardado(e, 40, 1, "P001");
    {
        TAlbaranCompra a;
        Cabecera(a);
        Linea(a, *e.q, "TORN", 2, 3);
        auto p = PedidoCargado(e, 40);
        ASSERT_EQ(a.ServirPedido(p.get(), *e.q, *e.s), 1);
        GuardarConOrigenes(e, a);
    }
    ASSERT_EQ(Recibidas(e.t), "40.0=5");
    auto viejo = NotaCargada(e, 100);
    {
        auto otro = NotaCargada(e, 100);
        otro->EliminarLinea(0);
        otro->GetLinea(0).SetCantidad(3);
        otro->SetModificado(true);
        otro->Guardar(*e.s);
        e.t.Tr().Commit();
    }
    ASSERT_EQ(Recibidas(e.t), "40.0=3");
    viejo->SetModificado(true);
    RechazadaCompra(e.t, [&] { viejo->Guardar(*e.s); }, "el albarán de compra 1/100");
    EXPECT_EQ(Recibidas(e.t), "40.0=3");
    EXPECT_EQ(EnlacesCompras(e.t), "100.0>40.0");
}

// A copy of a purchase note kept while another copy removed its typed line
// and then received an order of that article into the note, under the
// typed line's number: the kept copy, saved unchanged, is refused with
// nothing written and never takes over that row and its order link.
TEST(AlbaranCompraBD, AKeptCopysTypedLineNeverTakesOverALineReceivedUnderItsNumber) {
    Entorno e;
    PedidoGuardado(e, 40, 1, "P001");
    {
        TAlbaranCompra a;
        Cabecera(a);
        Linea(a, *e.q, "TORN", 2, 3);
        Linea(a, *e.q, "TORN", 1, 3);
        a.Guardar(*e.s);
        e.t.Tr().Commit();
        ASSERT_EQ(a.GetNumero(), 100);
    }
    auto viejo = NotaCargada(e, 100);
    {
        auto otro = NotaCargada(e, 100);
        otro->EliminarLinea(1);
        otro->SetModificado(true);
        otro->Guardar(*e.s);
        e.t.Tr().Commit();
    }
    {
        auto otro = NotaCargada(e, 100);
        auto p = PedidoCargado(e, 40);
        ASSERT_EQ(otro->ServirPedido(p.get(), *e.q, *e.s), 1);
        otro->SetModificado(true);
        GuardarConOrigenes(e, *otro);
    }
    ASSERT_EQ(EnlacesCompras(e.t), "100.1>40.0");
    ASSERT_EQ(Recibidas(e.t), "40.0=5");
    viejo->SetModificado(true);
    RechazadaCompra(e.t, [&] { viejo->Guardar(*e.s); }, "el albarán de compra 1/100");
    EXPECT_EQ(EnlacesCompras(e.t), "100.1>40.0");
    EXPECT_EQ(Recibidas(e.t), "40.0=5");
}

// A purchase order object read before another copy removed its first line
// (which moved the next one up): receiving it into a note is refused with
// nothing written, and the order read again is received line for line, each
// note line linked to the order line of its article. A stale copy of a
// deleted note saved after a new note took its number is refused too.
TEST(AlbaranCompraBD, AStaleOrderObjectIsNotReceivedAndAStaleCopyOfAReusedNumberIsRefused) {
    Entorno e;
    PedidoGuardado(e, 40, 1, "P001");
    e.t.Exec("INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, CANT_SERVIDA, "
             "CANT_PEDIDA, PRECIO, IVA_, IVA, SERVIDO, FACTORC) VALUES (9, 1, 40, 1, 'CAMI', 'Camiseta', 2, 0, 0, 4, 1, "
             "21, 0, 1);");
    auto viejo = PedidoCargado(e, 40);
    {
        auto otro = PedidoCargado(e, 40);
        otro->EliminarLinea(0);
        otro->SetModificado(true);
        otro->Guardar(*e.s);
        e.t.Tr().Commit();
    }
    ASSERT_EQ(Recibidas(e.t), "40.0=0");
    TAlbaranCompra a;
    RechazadaCompra(e.t, [&] { a.ServirPedido(viejo.get(), *e.q, *e.s); }, "el pedido de compra 1/40");
    TAlbaranCompra b;
    auto pedido = PedidoCargado(e, 40);
    ASSERT_EQ(b.ServirPedido(pedido.get(), *e.q, *e.s), 1);
    GuardarConOrigenes(e, b);
    EXPECT_EQ(Recibidas(e.t), "40.0=2");
    EXPECT_EQ(EnlacesCompras(e.t), std::to_string(b.GetNumero()) + ".0>40.0");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM REFERENCIASENTRADA R JOIN LINEAENTRADA A ON A.TIPO_=R.TIPO_ AND "
                         "A.SERIE_=R.SERIE_ AND A.NUMERO_=R.NUMERO_ AND A.NUM_LIN=R.NUM_LIN JOIN LINEAENTRADA B ON "
                         "B.TIPO_=R.TIPO_REF AND B.SERIE_=R.SERIE_REF AND B.NUMERO_=R.NUMERO_REF AND "
                         "B.NUM_LIN=R.NUM_LIN_REF WHERE A.ARTICULO_<>B.ARTICULO_ OR A.PRECIO<>B.PRECIO"),
              "0");

    // The note deleted and its number taken by a new one.
    const int32_t n = b.GetNumero();
    auto copia = NotaCargada(e, n);
    NotaCargada(e, n)->Eliminar(*e.s);
    e.t.Exec("UPDATE SERIE SET SIGALBARANCOMPRA=" + std::to_string(n) + ";");
    TAlbaranCompra otra;
    Cabecera(otra);
    Linea(otra, *e.q, "TORN", 3, 1);
    otra.Guardar(*e.s);
    e.t.Tr().Commit();
    ASSERT_EQ(otra.GetNumero(), n);
    copia->SetModificado(true);
    RechazadaCompra(e.t, [&] { copia->Guardar(*e.s); }, "el albarán de compra 1/" + std::to_string(n));
    EXPECT_EQ(e.t.Scalar("SELECT LIST(TRIM(ARTICULO_) || ':' || CAST(CANTIDAD AS INTEGER), ' ') FROM LINEAENTRADA "
                         "WHERE TIPO_=10"),
              "TORN:3");
    EXPECT_EQ(Recibidas(e.t), "40.0=0");
}

// A copy of a purchase note read before the order it received was
// renumbered (which moved its links) is refused with nothing written; read
// again and saved, its line keeps receiving the order under its new number.
TEST(AlbaranCompraBD, AStaleNoteCopyKeepsReceivingAnOrderRenumberedSince) {
    Entorno e;
    PedidoGuardado(e, 40, 1, "P001");
    const int32_t n = Recibir(e, {40});
    auto viejo = NotaCargada(e, n);
    {
        auto p = PedidoCargado(e, 40);
        p->SetNumero(45);
        ASSERT_EQ(p->ActualizarNumeracion(*e.s, 1, 40), 1);
        e.t.Tr().Commit();
    }
    ASSERT_EQ(Recibidas(e.t), "45.0=5");
    viejo->SetModificado(true);
    RechazadaCompra(e.t, [&] { viejo->Guardar(*e.s); }, "el albarán de compra 1/" + std::to_string(n));
    EXPECT_EQ(EnlacesCompras(e.t), "100.0>45.0");
    viejo = NotaCargada(e, n);
    viejo->SetModificado(true);
    viejo->Guardar(*e.s);
    e.t.Tr().Commit();
    EXPECT_EQ(Recibidas(e.t), "45.0=5");
    EXPECT_EQ(EnlacesCompras(e.t), "100.0>45.0");
}
