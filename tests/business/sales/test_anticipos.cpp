// The advance payments a sales document stores: own advances named after
// their document, the references of advances used, and their deletion.
#include <gtest/gtest.h>

#include "business/sales/AnticipoVenta.h"
#include "business/customers/Cliente.h"
#include "business/sales/SalidaAlmacen.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// An advance that records what the document asks of it.
class TAnticipoPrueba : public TAnticipoVenta {
public:
    explicit TAnticipoPrueba(int32_t vencimiento = 0) : vencimiento(vencimiento) {}
    int32_t GetVencimiento() const override { return vencimiento; }
    void LeerDeDataSet(db::Query&) override {}
    void SetConceptoCartera(int32_t) override {}
    int CargarMovimientos(db::Query&) override { return 0; }
    void SetTexto(const std::string& t) override { texto = t; }
    int Insertar(db::Statement&) override {
        // Keeps the number the document has at the moment of insertion, so a document attached too
        // late would show. -1 means inserted without a document, and the initial 0 can also mean
        // not inserted at all.
        insertadoCon = GetDocumento() ? GetDocumento()->GetNumero() : -1;
        return 1;
    }
    void InsertarMovimientoCobro(db::Statement&, db::Query&) override { ++movimientos; }
    double GetImporte() const override { return 0; }
    double ImportePendienteAlbaranes(db::Query&) override { return 0; }
    // The copy is built from the due number alone, so the recorded text, number and movements
    // start afresh.
    std::unique_ptr<TAnticipoVenta> Copia() const override { return std::make_unique<TAnticipoPrueba>(vencimiento); }

    int32_t vencimiento;
    std::string texto;
    int32_t insertadoCon = 0;
    int movimientos = 0;
};

// Creates the table unless the system catalogue already lists it. The name must be in upper case,
// as Firebird stores unquoted names that way and the comparison is exact. Scalar gives text, hence
// the "0".
void Asegurar(TestDatabase& t, const std::string& tabla, const std::string& ddl) {
    if (t.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + tabla + "'") == "0") t.Exec(ddl);
}

// A table that already exists keeps its own columns, so the definitions here count just for a
// database that lacks them.
void AsegurarReferencias(TestDatabase& t) {
    Asegurar(t, "REFERENCIASVTO",
             "CREATE TABLE REFERENCIASVTO (VENCIMIENTO_ INTEGER, SERIE_ INTEGER, NUMERODOC_ INTEGER, TIPODOC_ "
             "INTEGER, TIPO_REF INTEGER, SERIE_REF INTEGER, NUMDOC_REF INTEGER, FACTURA_REF INTEGER, IMPORTE_REF "
             "DOUBLE PRECISION, ES CHAR(1));");
    Asegurar(t, "VENCIMIENTO", "CREATE TABLE VENCIMIENTO (VENCIMIENTO_ INTEGER NOT NULL PRIMARY KEY);");
    Asegurar(t, "VTOANTICOBRO",
             "CREATE TABLE VTOANTICOBRO (VENCIMIENTO_ INTEGER NOT NULL, CLIENTE_ INTEGER, SERIE_ INTEGER, "
             "NUMEROSALIDA_ INTEGER, TIPO_ SMALLINT, NUMERO SMALLINT);");
}

}  // namespace

TEST(SalidaAlmacenAnticipos, OwnAdvancesTakeTheDocumentAndItsName) {
    TestDatabase t;
    auto s = t.NewStatement();
    struct Caso {
        int tipo;
        const char* texto;
    } casos[] = {{9, "Anticipo Pedido 0001/0000015"}, {10, "Anticipo Albarán 0001/0000015"}, {8, "Anticipo 0001/0000015"}};
    for (const Caso& c : casos) {
        TSalidaAlmacen pedido;
        pedido.SetTipo(c.tipo);
        pedido.GetSerie().SetCodigo(1);
        pedido.SetNumero(15);
        // The import attaches the advance to an unnumbered copy of the order.
        TSalidaAlmacen copia;
        copia.Asignar(pedido);
        // The number is cleared after the assignment, which would otherwise bring 15 back. Had the
        // advance stayed with this copy, insertadoCon would be 0.
        copia.SetNumero(0);
        auto anticipo = std::make_unique<TAnticipoPrueba>(1);
        // The advance holds a plain pointer to the copy, so the copy has to live until
        // GuardarAnticipos points the advance at the order.
        anticipo->SetDocumento(&copia);
        auto& a = static_cast<TAnticipoPrueba&>(pedido.AgregarAnticipo(std::move(anticipo)));
        pedido.GuardarAnticipos(*s);
        // Saving moves the advance to the order before inserting it: the insertion already sees
        // number 15, and one collection movement follows.
        EXPECT_EQ(a.GetDocumento(), &pedido);
        EXPECT_EQ(a.texto, c.texto);
        EXPECT_EQ(a.insertadoCon, 15);
        EXPECT_EQ(a.movimientos, 1);
    }
}

TEST(SalidaAlmacenAnticipos, ReferencesOfUsedAdvances) {
    TestDatabase t;
    AsegurarReferencias(t);
    auto s = t.NewStatement();
    TSalidaAlmacen albaran;
    albaran.SetTipo(10);
    albaran.GetSerie().SetCodigo(1);
    albaran.SetNumero(40);
    TSalidaAlmacen pedido;
    pedido.SetTipo(9);
    pedido.GetSerie().SetCodigo(1);
    pedido.SetNumero(15);
    // The two references differ in their amount alone, 0 and 25, so the amount decides that one
    // row is written and not two.
    for (double importe : {0.0, 25.0}) {
        auto a = std::make_unique<TAnticipoPrueba>(7);
        // The document is the order that received the advance. The Ref fields below name the
        // delivery note that uses it, 10/1/40.
        a->SetDocumento(&pedido);
        a->TipoRef = 10;
        a->SerieRef = 1;
        a->NumDocRef = 40;
        a->ImporteRef = importe;
        a->FacturaRef = 0;
        albaran.AgregarAnticipoReferenciado(std::move(a));
    }
    EXPECT_EQ(albaran.GuardarReferenciasAnticipos(*s), 1);
    // Reads as order type 9, number 15, used by note 40, no invoice, side S. FacturaRef was 0 and
    // is stored as NULL; without COALESCE that NULL would turn the whole concatenation into NULL.
    EXPECT_EQ(t.Scalar("SELECT TIPODOC_ || '/' || NUMERODOC_ || '/' || NUMDOC_REF || COALESCE(FACTURA_REF, 'NULL') || "
                       "ES FROM REFERENCIASVTO"),
              "9/15/40NULLS");

    // The note's uses of other advances and the uses of its own go; the
    // purchase side's and another note's stay.
    t.Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, TIPODOC_, SERIE_, NUMERODOC_, ES) VALUES (8, 10, 1, 40, 'S');"
           "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, TIPODOC_, SERIE_, NUMERODOC_, ES) VALUES (9, 10, 1, 40, 'E');"
           "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, TIPO_REF, SERIE_REF, NUMDOC_REF, ES) VALUES (10, 10, 1, 41, 'S');"
           "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, TIPODOC_, SERIE_, NUMERODOC_, ES) VALUES (11, 10, 2, 40, 'S');");
    // The two rows deleted are the one saved above, which names note 40 in its Ref columns, and
    // row 8, which names it as the owner. Row 9 has side E, row 10 is used by note 41 and row 11
    // belongs to series 2.
    EXPECT_EQ(albaran.EliminarReferenciasAnticipos(*s), 2);
    EXPECT_EQ(t.Scalar("SELECT LIST(VENCIMIENTO_, ',') FROM (SELECT VENCIMIENTO_ FROM REFERENCIASVTO ORDER BY 1)"),
              "9,10,11");
}

TEST(SalidaAlmacenAnticipos, LoadsOwnAndReferencedAdvances) {
    TestDatabase t;
    AsegurarReferencias(t);
    Asegurar(t, "MOVIMIENTOCARTERA",
             "CREATE TABLE MOVIMIENTOCARTERA (CONCEPTO_ INTEGER, VENCIMIENTO_ INTEGER NOT NULL, NUMERO SMALLINT NOT "
             "NULL, VENDEDOR_ VARCHAR(4));");
    // Advance 1 belongs to order 15 and advance 2 to order 16. Note 40 uses 12.5 of the second, so
    // each document below should find exactly one advance, by a different route.
    t.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_) VALUES (1);"
           "INSERT INTO VENCIMIENTO (VENCIMIENTO_) VALUES (2);"
           "INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, TIPO_, SERIE_, NUMEROSALIDA_, NUMERO) VALUES (1, 6001, 9, 1, 15, 1);"
           "INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, TIPO_, SERIE_, NUMEROSALIDA_, NUMERO) VALUES (2, 6001, 9, 1, 16, 1);"
           "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
           "IMPORTE_REF, ES) VALUES (2, 1, 16, 9, 10, 1, 40, 12.5, 'S');");
    TSalidaAlmacen pedido;
    pedido.SetTipo(9);
    pedido.GetSerie().SetCodigo(1);
    pedido.SetNumero(15);
    auto q = t.NewQuery();
    // Loading creates its advances through the installed factory, so without one it must throw
    // when there is a row to load.
    TAnticipoVenta::InstalarFabrica(nullptr);
    EXPECT_THROW(pedido.CargarAnticipos(*q), rtl::Exception);

    // The factory is set on the class and not on a document, so it serves both loads below and is
    // removed at the end to keep it out of other tests.
    TAnticipoVenta::InstalarFabrica([] { return std::make_unique<TAnticipoPrueba>(); });
    pedido.CargarAnticipos(*q);
    // A count of 1 also shows that the load that threw left no advance behind.
    ASSERT_EQ(pedido.GetNumAnticipos(), 1);
    EXPECT_EQ(pedido.GetAnticipo(0).GetDocumento(), &pedido);
    EXPECT_EQ(pedido.GetNumAnticiposReferenciados(), 0);

    TSalidaAlmacen albaran;
    albaran.SetTipo(10);
    albaran.GetSerie().SetCodigo(1);
    albaran.SetNumero(40);
    albaran.CargarAnticipos(*q);
    ASSERT_EQ(albaran.GetNumAnticiposReferenciados(), 1);
    const TAnticipoVenta& r = albaran.GetAnticipoReferenciado(0);
    ASSERT_NE(r.GetDocumento(), nullptr);
    // The document of a referenced advance is rebuilt from its row: order 16 with its customer,
    // not the note that is loading it.
    EXPECT_EQ(r.GetDocumento()->GetNumero(), 16);
    EXPECT_EQ(r.GetDocumento()->GetTipo(), 9);
    EXPECT_EQ(r.GetDocumento()->GetCliente().GetCodigo(), 6001);
    EXPECT_EQ(r.NumDocRef, 40);
    EXPECT_DOUBLE_EQ(r.ImporteRef, 12.5);
    TAnticipoVenta::InstalarFabrica(nullptr);
}
