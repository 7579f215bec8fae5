// The pending-order jobs of both shops killed (SIGKILL) in the middle of an
// order's import and started again: every shop order ends in the ERP
// exactly once, with its delivery note, its advance and its link; nothing
// of the order that was cut short stays, and "Pedido minimo" never passes
// an order that is not in the ERP. The job runs in a child process (this
// program started again) against the stand-in shops, reached through a
// shop that holds the chosen request until the test has killed the child.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "business/receivables/AnticipoVentaCobro.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFile.h"
#include "service/ImportarPedidosPS.h"
#include "service/ImportarPedidosWC.h"
#include "tests/connectors/prestashop/PedidoPrueba.h"
#include "tests/connectors/woocommerce/PedidosWC.h"
#include "tests/service/ProcesoHija.h"
#include "tests/service/TiendaRetenida.h"

using ::testing::Contains;

namespace {

const char* const kHija = "PedidosInterrumpidos.DISABLED_Hija";

// The clock of the PrestaShop passes: every listed order is old enough.
rtl::TDateTime Ahora() { return rtl::StrToDateTime("2024-03-01 18:30:00"); }

// An advance that kills its process when a delivery note asks, for the
// `restantes`-th time, what is left of an advance: the order, its advance
// and its link row are written by then, and not yet committed.
class TAnticipoQueMata : public TAnticipoVentaCobro {
public:
    static inline int restantes = 0;
    double ImportePendienteAlbaranes(db::Query& consulta) override {
        if (--restantes == 0) raise(SIGKILL);
        return TAnticipoVentaCobro::ImportePendienteAlbaranes(consulta);
    }
};

// The child: "<ps|wc> <ERP database> <n>" runs one pass of that shop's
// pending-order job on a data module of its own (the parent's settings),
// killed inside the n-th order it serves when n is above 0.
TEST(PedidosInterrumpidos, DISABLED_Hija) {
    const char* orden = std::getenv("SHOPBRIDGE_PRUEBA_HIJA");
    if (!orden) GTEST_SKIP() << "only run as the child of the interrupted-order tests";
    std::istringstream in(orden);
    std::string tienda, ruta;
    int n = 0;
    in >> tienda >> ruta >> n;
    if (n > 0) {
        TAnticipoQueMata::restantes = n;
        TAnticipoVenta::InstalarFabrica([] { return std::make_unique<TAnticipoQueMata>(); });
    } else {
        TAnticipoVentaCobro::Instalar();
    }
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    dm.AlmacenDB.SetDatabaseName(ruta);
    dm.AlmacenDB.Open();
    std::atomic<bool> parada{false};
    if (tienda == "ps")
        TImportarPedidosPS(dm, Ahora).Ejecutar(parada);
    else
        TImportarPedidosWC(dm).Ejecutar(parada);
}

// Where a child is killed: while the shop holds the `vez`-th request of
// `metodo` under `ruta` ("" for none), or inside the `anticipo`-th order it
// serves.
struct TPunto {
    const char* que;
    const char* metodo;
    const char* ruta;
    int vez;
    int anticipo;
    const char* huella;  // what the ERP holds afterwards (see Huella)
};

// ------------------------------------------------------------- PrestaShop

class PedidosInterrumpidosPS : public pedidoprueba::PedidoPrueba {
protected:
    // Orders 201, 202 and 203 of customer 2 (not yet in the ERP) are
    // pending in the shop; the job reaches it through the holding shop.
    void SetUp() override {
        PedidoPrueba::SetUp();
        PrepararPedido();
        retenida_ = std::make_unique<TTiendaRetenida>(shop_.Server().BaseUrl());
        Ajuste("PrestaShop", "URL PrestaShop", retenida_->BaseUrl());
        shop_.Clear("orders");
        std::string xml = "<prestashop><orders>";
        for (const char* id : {"201", "202", "203"}) {
            const std::string p = pedidoprueba::Pedido(id);
            const size_t desde = p.find("<order>");
            xml += p.substr(desde, p.rfind("</prestashop>") - desde);
        }
        shop_.Seed(xml + "</orders></prestashop>");
        clientes_ = std::stoi(Cuenta("CLIENTE"));
        query_.reset();
        bd_->Db().Close();  // the child works on the database alone
    }
    void TearDown() override {
        retenida_.reset();
        if (!bd_->Db().Connected()) bd_->Db().Open();
        PedidoPrueba::TearDown();
    }

    // Runs a pass in a child and kills it at the point; what the ERP holds
    // afterwards.
    std::string Interrumpir(const TPunto& p) {
        if (*p.ruta) retenida_->Retener(p.metodo, p.ruta, p.vez);
        procesohija::THija hija(kHija, "ps " + bd_->Path() + " " + std::to_string(p.anticipo));
        if (*p.ruta) {
            EXPECT_TRUE(retenida_->EsperarRetenida()) << hija.Salida();
            hija.Matar();
        }
        EXPECT_TRUE(hija.Muerta());
        retenida_->Soltar();
        return Leer();
    }
    // Runs a whole pass in a child; what the ERP holds afterwards.
    std::string Completar() {
        procesohija::THija hija(kHija, "ps " + bd_->Path() + " 0");
        EXPECT_TRUE(hija.Terminada());
        return Leer();
    }
    // Orders, delivery notes, order links, new customers, customer links
    // and advances committed, with the linked shop orders.
    std::string Leer() {
        bd_->Db().Open();
        std::string h = Cuenta("SALIDAALMACEN", "TIPO_ = 9") + "|" + Cuenta("SALIDAALMACEN", "TIPO_ = 10") + "|" +
                        Cuenta("PS_PEDIDO") + "|" + std::to_string(std::stoi(Cuenta("CLIENTE")) - clientes_) + "|" +
                        Cuenta("PS_CLIENTE") + "|" + Cuenta("VTOANTICOBRO");
        for (const auto& id : Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER")) h += " " + id;
        bd_->Db().Close();
        return h;
    }
    int Minimo() {
        rtl::IniFile ini(inst_->datos + "/ShopBridge.ini");
        return ini.ReadInteger("PrestaShop", "Pedido minimo", 1);
    }
    int Lineas(const std::string& linea) {
        const auto m = Mensajes();
        return static_cast<int>(std::count(m.begin(), m.end(), linea));
    }

    std::unique_ptr<TTiendaRetenida> retenida_;
    int clientes_ = 0;
};

TEST_F(PedidosInterrumpidosPS, KilledAnywhereInsideAnOrderEveryOrderEndsInTheErpOnce) {
    const char* const nada = "0|0|0|0|0|0";
    const char* const primero = "1|1|1|1|1|1 201";
    const TPunto puntos[] = {
        {"reading the first order's customer, nothing written yet", "GET", "/api/customers/2", 1, 0, nada},
        {"reading its delivery address, its new customer written", "GET", "/api/addresses/5", 1, 0, nada},
        {"reading its notes, its lines read", "GET", "/api/customer_threads", 1, 0, nada},
        {"serving it, the order, advance and link written", "", "", 0, 1, nada},
        {"reading the second order's notes, the first one committed", "GET", "/api/customer_threads", 2, 0, primero},
        {"serving the second order", "", "", 0, 1, primero},
    };
    for (const TPunto& p : puntos) {
        SCOPED_TRACE(p.que);
        EXPECT_EQ(Interrumpir(p), p.huella);
        EXPECT_EQ(Minimo(), 1);
    }

    EXPECT_EQ(Completar(), "3|3|3|1|1|3 201 202 203");
    EXPECT_EQ(Minimo(), 1);  // this pass imported orders
    EXPECT_EQ(Completar(), "3|3|3|1|1|3 201 202 203");
    EXPECT_EQ(Minimo(), 203);
    for (const char* id : {"201", "202", "203"})
        EXPECT_EQ(Lineas("Pedido " + std::string(id) + " importado correctamente a Quilto ERP. (01/000000" +
                         std::to_string(std::stoi(id) - 200) + ")"),
                  1)
            << id;
}

}  // namespace
