// The sales direct invoice on an embedded ERP database: its note and
// invoice inserted in one step, numbered from the series, the note's stock
// taken out once; deleting it deletes the note once and puts its stock back
// once, and a refused deletion touches nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/catalogue/Almacen.h"
#include "business/customers/Cliente.h"
#include "business/receivables/AnticipoVentaCobro.h"
#include "business/receivables/VencimientoCobro.h"
#include "business/sales/AlbaranVenta.h"
#include "business/sales/FacturaDirectaSalida.h"
#include "business/sales/FacturaSalidaAlmacen.h"
#include "business/sales/LineaAlmacen.h"
#include "platform/rtl/Reporter.h"
#include "tests/business/sales/VentasPrueba.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace pruebafacturadirecta {

// Customer 6001, warehouse A01 holding 10 shirts, series 1 whose next sales
// invoice is 12 (first 1) with invoices 12 and 13 stored.
const char* kDatosDirecta =
    "INSERT INTO SERIE (SERIE_, SIGALBARANVENTA, INIALBARANVENTA, SIGUIENTEFACTURA, INIFACTURAVENTA) "
    "VALUES (1, 1, 1, 12, 1);"
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DEBE, HABER, SALDO) VALUES (6001, 'Ana Pérez', 0, 0, 0);"
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central');"
    "INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('CAM', 'Camisa', 1, 1, 'S');"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CAM', 'A01', 10);"
    "INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (1, 12);"
    "INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (1, 13);";

struct EntornoDirecta {
    EntornoDirecta() {
        TAnticipoVentaCobro::Instalar();
        t.Exec(kDatosDirecta);
    }
    ~EntornoDirecta() { TAnticipoVenta::InstalarFabrica(nullptr); }
    ventasprueba::ContextoVentas contexto;
    TestDatabase t;
    std::unique_ptr<db::Query> q = t.NewQuery();
    std::unique_ptr<db::Statement> s = t.NewStatement();
};

// Records warnings and answers every question yes.
class AvisosDirecta : public rtl::StderrReporter {
public:
    AvisosDirecta() : anterior_(rtl::SetReporter(this)) {}
    ~AvisosDirecta() override { rtl::SetReporter(anterior_ == this ? nullptr : anterior_); }
    void Warning(const std::string&, const std::string& texto) override { avisos.push_back(texto); }
    rtl::Answer Ask(const std::string&, const std::string& texto, rtl::Answer, bool) override {
        preguntas.push_back(texto);
        return rtl::Answer::Yes;
    }
    std::vector<std::string> avisos, preguntas;

private:
    rtl::Reporter* anterior_;
};

// Stock of the shirt, the notes and the invoices with their direct mark,
// and the series' next invoice number.
std::string EstadoDirecta(TestDatabase& t) {
    return t.Scalar("SELECT CAST(STOCK AS INTEGER) FROM ARTALMACEN WHERE ARTICULO_='CAM'") + "|" +
           t.Scalar("SELECT LIST(NUMEROSALIDA_ || ':' || COALESCE(NUMEROFAC_, 0), ' ') FROM SALIDAALMACEN") + "|" +
           t.Scalar("SELECT LIST(FACTURA_ || ':' || COALESCE(FDIRECTA, 0), ' ') FROM (SELECT * FROM FACTURA ORDER BY "
                    "FACTURA_)") + "|" + t.Scalar("SELECT SIGUIENTEFACTURA FROM SERIE");
}

}  // namespace pruebafacturadirecta

using namespace pruebafacturadirecta;

TEST(FacturaDirectaSalidaBD, ADirectInvoiceIsNumberedTakesItsStockOnceAndIsDeletedWithItsNoteOnce) {
    EntornoDirecta e;
    TFacturaDirectaSalida d;
    TAlbaranVenta& a = d.GetAlbaran();
    a.GetSerie().SetCodigo(1);
    a.GetCliente().SetCodigo(6001);
    a.GetCliente().SetNombre("Ana Pérez");
    a.GetAlmacen().SetCodigo("A01");
    a.SetFecha(rtl::EncodeDateTime(2026, 3, 2, 10, 30, 0, 0));
    TLineaAlmacen& l = a.AgregarLinea(std::make_unique<TLineaAlmacen>());
    l.GetArticulo().SetCodigo("CAM");
    ASSERT_EQ(l.GetArticulo().Cargar(*e.q), 1);
    l.SetCantidad(2);
    l.SetPrecio(10);
    l.SetIva(21);
    auto v = std::make_unique<TVencimientoCobro>();
    v->SetFecha(rtl::EncodeDate(2026, 4, 2));
    v->SetImporte(24.2);
    v->SetNumero(1);
    d.GetFactura().AgregarVencimiento(std::move(v));
    d.Guardar(*e.s);

    EXPECT_EQ(d.GetNumero(), 14);
    const std::string nota = std::to_string(a.GetNumero());
    EXPECT_EQ(EstadoDirecta(e.t), "8|" + nota + ":14|12:0 13:0 14:1|15");
    EXPECT_EQ(e.t.Scalar("SELECT CAST(FECHACIERRE AS DATE) || '' FROM FACTURA WHERE FACTURA_=14"), "2026-03-02");
    e.t.Tr().Commit();

    // Refused while a due date is remitted: note, stock and invoice stay.
    e.t.Exec("UPDATE VENCIMIENTO SET REMESADO='S'");
    const std::string guardada = EstadoDirecta(e.t);
    {
        AvisosDirecta avisos;
        EXPECT_EQ(d.Eliminar(*e.s), 0);
        EXPECT_EQ(avisos.avisos.size(), 1u);
        EXPECT_EQ(EstadoDirecta(e.t), guardada);
    }
    e.t.Exec("UPDATE VENCIMIENTO SET REMESADO='N'");

    // Loaded again and deleted: no question, the note goes once and its
    // stock comes back once.
    TFacturaDirectaSalida leida;
    leida.GetSerie().SetCodigo(1);
    leida.SetNumero(14);
    ASSERT_EQ(leida.Cargar(*e.q), 1);
    EXPECT_EQ(leida.GetAlbaran().GetNumero(), a.GetNumero());
    EXPECT_EQ(leida.GetAlbaran().GetNumLineas(), 1);
    AvisosDirecta avisos;
    EXPECT_EQ(leida.Eliminar(*e.s), 1);
    EXPECT_TRUE(avisos.preguntas.empty());
    EXPECT_EQ(EstadoDirecta(e.t), "10||12:0 13:0|15");
}

TEST(FacturaDirectaSalidaBD, TheChecksOfADirectInvoiceWriteNothing) {
    struct Caso {
        const char* nombre;
        int serie;
        int cliente;
        const char* almacen;
        const char* mensaje;
    } casos[] = {
        {"series", 7, 6001, "A01", "¡La serie indicada no existe!"},
        {"customer", 1, 999, "A01", "¡El cliente indicado no existe!"},
        {"warehouse", 1, 6001, "Z9", "¡El almacén indicado no existe!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EntornoDirecta e;
        TFacturaDirectaSalida d;
        d.GetAlbaran().GetSerie().SetCodigo(c.serie);
        d.GetAlbaran().GetCliente().SetCodigo(c.cliente);
        d.GetAlbaran().GetAlmacen().SetCodigo(c.almacen);
        EXPECT_EQ(ventasprueba::Fallo([&] { d.Insertar(*e.s); }), c.mensaje);
        EXPECT_EQ(e.t.Count("SALIDAALMACEN"), 0);
        EXPECT_EQ(e.t.Count("FACTURA"), 2);
    }
}
