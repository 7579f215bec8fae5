// The pending-order jobs of both shops killed (SIGKILL) in the middle of an
// order's import and started again: every shop order ends in the ERP
// exactly once, with its delivery note, its advance and its link; nothing
// of the order that was cut short stays, and "Pedido minimo" never passes
// an order that is not in the ERP. The job runs in a child process (this
// program started again) against the stand-in shops, reached through a
// shop that holds the chosen request until the test has killed the child.
// An order whose save the database refuses, and a shop that fails in the
// middle of a pass (an error, a body cut short, a maintenance page, no
// answer, an order it cannot read), leave nothing marked that was not done;
// a later pass imports the rest, each order once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFile.h"
#include "sync/orders/ImportarPedidosPS.h"
#include "sync/orders/ImportarPedidosWC.h"
#include "tests/connectors/prestashop/PedidoPrueba.h"
#include "tests/connectors/woocommerce/PedidosWC.h"
#include "tests/support/AnticipoConEvento.h"
#include "tests/support/ProcesoHija.h"
#include "tests/support/TiendaRetenida.h"

namespace {

const char* const kHija = "PedidosInterrumpidos.DISABLED_Hija";

// The clock of the PrestaShop passes: every listed order is old enough.
rtl::TDateTime Ahora() { return rtl::StrToDateTime("2024-03-01 18:30:00"); }

// The child: "<ps|wc> <ERP database> <n>" runs one pass of that shop's
// pending-order job on a data module of its own (the parent's settings), as
// the service runs it, killed inside the n-th order it serves when n is
// above 0.
TEST(PedidosInterrumpidos, DISABLED_Hija) {
    const char* orden = std::getenv("SHOPBRIDGE_PRUEBA_HIJA");
    if (!orden) GTEST_SKIP() << "only run as the child of the interrupted-order tests";
    std::istringstream in(orden);
    std::string tienda, ruta;
    int n = 0;
    in >> tienda >> ruta >> n;
    if (n > 0) {
        TAnticipoConEvento::Instalar();
        TAnticipoConEvento::alServir = [n]() mutable {
            if (--n == 0) raise(SIGKILL);
        };
    }
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    dm.AlmacenDB.SetDatabaseName(ruta);
    dm.AlmacenDB.Open();
    std::atomic<bool> parada{false};
    try {
        if (tienda == "ps")
            TImportarPedidosPS(dm, Ahora).Ejecutar(parada);
        else
            TImportarPedidosWC(dm).Ejecutar(parada);
    } catch (const std::exception& e) {
        // A pass that the shop stopped (the orders timer logs it).
        std::printf("Pasada detenida: %s\n", e.what());
    }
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
    const char* huella;  // what the ERP holds afterwards (see Leer)
};

// A fault of the shop in the middle of a pass: the `vez`-th request of
// `metodo` under `ruta` gets what `cambio` makes of the shop's answer, or
// no answer before the program gives up when `cambio` is empty. `huella`:
// what the ERP holds after that pass.
struct TFalloTienda {
    std::string que;
    const char* metodo;
    const char* ruta;
    int vez;
    TTiendaRetenida::TCambio cambio;
    const char* huella;
};

void PrintTo(const TFalloTienda& f, std::ostream* os) { *os << f.que; }

TTiendaRetenida::TCambio Estado(int estado, std::string cuerpo) {
    return [=](net::HttpServer::Response r) {
        r.status = estado;
        r.body = cuerpo;
        return r;
    };
}

net::HttpServer::Response Cortada(net::HttpServer::Response r) {
    r.body.resize(r.body.size() / 2);
    return r;
}

// The ways an answer fails, on the `vez`-th GET under `ruta` (`que` names
// it): a server error, a body cut short, a maintenance page, no answer;
// then `mas`.
std::vector<TFalloTienda> FallosDeRespuesta(const std::string& que, const char* ruta, int vez, const char* error,
                                            const char* huella, std::vector<TFalloTienda> mas) {
    std::vector<TFalloTienda> f = {
        {que + " answered 500", "GET", ruta, vez, Estado(500, error), huella},
        {que + " cut short", "GET", ruta, vez, Cortada, huella},
        {"a maintenance page for " + que, "GET", ruta, vez,
         Estado(200, "<html><body>Tienda en mantenimiento</body></html>"), huella},
        {"no answer for " + que, "GET", ruta, vez, {}, huella},
    };
    f.insert(f.end(), mas.begin(), mas.end());
    return f;
}

// What both shops' tests share: the pass in a child, killed at a point, and
// what the ERP holds after it. The fixture closes its database before a
// child runs (the embedded engine serves one process at a time).
template <class Base>
class Interrumpidos : public Base {
protected:
    // Sets the shop's address to the holding shop's and takes the counts
    // that the tests compare with.
    void Interponer(std::string codigo, std::unique_ptr<TTiendaRetenida> retenida, const std::string& carpeta) {
        FCodigo = std::move(codigo);
        FRetenida = std::move(retenida);
        this->Ajuste("PrestaShop", "URL PrestaShop", FRetenida->BaseUrl() + carpeta);
        FAntes = Cuentas();
        this->query_.reset();
        this->bd_->Db().Close();
    }
    void TearDown() override {
        FRetenida.reset();
        if (!this->bd_->Db().Connected()) this->bd_->Db().Open();
        Base::TearDown();
    }

    // Runs a pass in a child and kills it at the point; what the ERP holds
    // afterwards.
    std::string Interrumpir(const TPunto& p) {
        if (*p.ruta) FRetenida->Retener(p.metodo, p.ruta, p.vez);
        procesohija::THija hija(kHija, Orden(p.anticipo));
        if (*p.ruta) {
            EXPECT_TRUE(FRetenida->EsperarRetenida()) << hija.Salida();
            hija.Matar();
        }
        EXPECT_TRUE(hija.Muerta());
        FRetenida->Soltar();
        return Leer();
    }
    // Kills a pass at each point in turn ("Pedido minimo" stays at
    // `minimo`), then runs two whole passes: the first imports what is left
    // (`completo`) and leaves "Pedido minimo", the second finds every order
    // linked, imports nothing and moves it to `ultimo`.
    template <size_t N>
    void InterrumpirEnCada(const TPunto (&puntos)[N], int minimo, const char* completo, int ultimo) {
        for (const TPunto& p : puntos) {
            SCOPED_TRACE(p.que);
            EXPECT_EQ(Interrumpir(p), p.huella);
            EXPECT_EQ(Minimo(), minimo);
        }
        EXPECT_EQ(Completar(), completo);
        EXPECT_EQ(Minimo(), minimo);
        EXPECT_EQ(Completar(), completo);
        EXPECT_EQ(Minimo(), ultimo);
    }
    // Runs a whole pass in a child; what the ERP holds afterwards.
    std::string Completar() {
        procesohija::THija hija(kHija, Orden(0));
        EXPECT_TRUE(hija.Terminada());
        return Leer();
    }
    // A pass while the shop fails as `f` says leaves what `f.huella` says
    // and "Pedido minimo" at `minimo`; the next pass imports the rest
    // (`completo`), each of the orders `ids` once in all.
    void TrasFallo(const TFalloTienda& f, int minimo, const char* completo, std::initializer_list<const char*> ids) {
        EXPECT_EQ(ConFallo(f), f.huella);
        EXPECT_EQ(Minimo(), minimo);
        EXPECT_EQ(Completar(), completo);
        for (const char* id : ids) EXPECT_EQ(Importaciones(id), 1) << id;
    }
    // Runs a whole pass while the shop fails as `f` says, then lets a held
    // request go; what the ERP holds afterwards.
    std::string ConFallo(const TFalloTienda& f) {
        // The program gives up on a silent shop after a second.
        this->Ajuste("PrestaShop", "Timeout respuesta", "1");
        if (f.cambio)
            FRetenida->Cambiar(f.metodo, f.ruta, f.vez, f.cambio);
        else
            FRetenida->Retener(f.metodo, f.ruta, f.vez);
        const std::string huella = Completar();
        FRetenida->Soltar();
        this->Ajuste("PrestaShop", "Timeout respuesta", "600");
        return huella;
    }
    // New orders, delivery notes, order links, customers, customer links
    // and advances committed, then the shop orders that the new links name.
    std::string Leer() {
        this->bd_->Db().Open();
        const std::vector<int> ahora = Cuentas();
        std::string h;
        for (size_t i = 0; i < ahora.size(); ++i) h += (i ? "|" : "") + std::to_string(ahora[i] - FAntes[i]);
        for (const auto& id : this->Filas("SELECT ID_ORDER FROM PS_PEDIDO WHERE TIPO = 9 ORDER BY ID_ORDER"))
            h += " " + id;
        this->bd_->Db().Close();
        return h;
    }
    // How many times the order's success line was logged.
    int Importaciones(const std::string& id) {
        const std::string inicio = "Pedido " + id + " importado correctamente a Quilto ERP. (";
        const auto m = this->Mensajes();
        return static_cast<int>(
            std::count_if(m.begin(), m.end(), [&](const std::string& l) { return l.rfind(inicio, 0) == 0; }));
    }
    // Order error lines of the pending-order jobs.
    int ErroresDePedido() {
        const auto r = this->Log();
        return static_cast<int>(std::count_if(r.begin(), r.end(), [](const tiendaprueba::TRegistro& l) {
            return l.nivel == 0 && l.usuario == "RecibirPedidosPendientes";
        }));
    }
    // The database refuses the link row of order `id` (a rule of the table
    // fails on it): that order is rolled back and the others imported
    // (`conRechazo`); once the rule is gone the next pass imports it once
    // (`despues`). "Pedido minimo" stays at `minimo` meanwhile.
    void RechazarEnlace(const std::string& id, const char* conRechazo, const char* despues, int minimo) {
        Sql("ALTER TABLE PS_PEDIDO ADD CONSTRAINT CHK_PRUEBA_FALLO CHECK (ID_ORDER <> " + id + ");");
        EXPECT_EQ(Completar(), conRechazo);
        EXPECT_TRUE(Error("Error al guardar el pedido " + id + ": "));
        EXPECT_EQ(Minimo(), minimo);
        Sql("ALTER TABLE PS_PEDIDO DROP CONSTRAINT CHK_PRUEBA_FALLO;");
        EXPECT_EQ(Completar(), despues);
        EXPECT_EQ(Importaciones(id), 1);
        EXPECT_EQ(Minimo(), minimo);
    }
    // Runs a script on the ERP database between two passes.
    void Sql(const std::string& script) {
        this->bd_->Db().Open();
        this->bd_->Exec(script);
        this->bd_->Db().Close();
    }
    // Whether an error line (level 0) starting with the text was logged.
    bool Error(const std::string& inicio) {
        for (const auto& r : this->Log())
            if (r.nivel == 0 && r.mensaje.rfind(inicio, 0) == 0) return true;
        return false;
    }
    int Minimo() {
        rtl::IniFile ini(this->inst_->datos + "/ShopBridge.ini");
        return ini.ReadInteger("PrestaShop", "Pedido minimo", 1);
    }
    // How many times the line was logged.
    int Veces(const std::string& linea) {
        const auto m = this->Mensajes();
        return static_cast<int>(std::count(m.begin(), m.end(), linea));
    }

private:
    std::string Orden(int anticipo) const {
        return FCodigo + " " + this->bd_->Path() + " " + std::to_string(anticipo);
    }
    std::vector<int> Cuentas() {
        std::vector<int> c;
        for (const char* sql : {"SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9",
                                "SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10", "SELECT COUNT(*) FROM PS_PEDIDO",
                                "SELECT COUNT(*) FROM CLIENTE", "SELECT COUNT(*) FROM PS_CLIENTE",
                                "SELECT COUNT(*) FROM VTOANTICOBRO"})
            c.push_back(std::stoi(this->Filas(sql).at(0)));
        return c;
    }

    std::string FCodigo;
    std::unique_ptr<TTiendaRetenida> FRetenida;
    std::vector<int> FAntes;
};

// ------------------------------------------------------------- PrestaShop

class PedidosInterrumpidosPS : public Interrumpidos<pedidoprueba::PedidoPrueba> {
protected:
    // Orders 201, 202 and 203 of customer 2 (not yet in the ERP) are
    // pending in the shop.
    void SetUp() override {
        PedidoPrueba::SetUp();
        PrepararPedido();
        shop_.Clear("orders");
        std::string xml = "<prestashop><orders>";
        for (const char* id : {"201", "202", "203"}) {
            const std::string p = pedidoprueba::Pedido(id);
            const size_t desde = p.find("<order>");
            xml += p.substr(desde, p.rfind("</prestashop>") - desde);
        }
        shop_.Seed(xml + "</orders></prestashop>");
        Interponer("ps", std::make_unique<TTiendaRetenida>(shop_.Server().BaseUrl()), "");
    }
};

TEST_F(PedidosInterrumpidosPS, KilledAnywhereInsideAnOrderEveryOrderEndsInTheErpOnce) {
    const char* const nada = "0|0|0|0|0|0";
    const char* const primero = "1|1|1|1|1|1 201";
    const TPunto puntos[] = {
        // What the page's orders need, read ahead by lists before the first import.
        {"reading the page's addresses, nothing written yet", "GET", "/api/addresses", 1, 0, nada},
        {"reading the page's messages", "GET", "/api/customer_threads", 1, 0, nada},
        {"reading the new customers", "GET", "/api/customers", 1, 0, nada},
        {"reading the new customers' addresses", "GET", "/api/addresses", 2, 0, nada},
        // Inside the first order: its new customer's country.
        {"reading the new customer's country, the customer being written", "GET", "/api/countries", 1, 0, nada},
        {"serving it, the order, advance and link written", "", "", 0, 1, nada},
        {"serving the second order, the first one committed", "", "", 0, 2, primero},
    };
    InterrumpirEnCada(puntos, 1, "3|3|3|1|1|3 201 202 203", 203);
    for (const char* id : {"201", "202", "203"})
        EXPECT_EQ(Veces("Pedido " + std::string(id) + " importado correctamente a Quilto ERP. (01/000000" +
                         std::to_string(std::stoi(id) - 200) + ")"),
                  1)
            << id;
}

TEST_F(PedidosInterrumpidosPS, AnOrderTheDatabaseRefusesIsRolledBackAndImportedOnceLater) {
    // Its order, advance and new customer were written before and go with it.
    RechazarEnlace("201", "2|2|2|1|1|2 202 203", "3|3|3|1|1|3 201 202 203", 1);
}

class FallosTiendaPS : public PedidosInterrumpidosPS, public ::testing::WithParamInterface<TFalloTienda> {};

// Faults on the first order (201); the pass goes on with 202 and 203.
const char* const kSin201 = "2|2|2|1|1|2 202 203";
const char* const kTodos = "3|3|3|1|1|3 201 202 203";

// A read ahead that fails leaves each order to its own reads: the pass
// imports them all. An order the shop lists unreadably fails alone.
TEST_P(FallosTiendaPS, TheOrderTheShopFailedOnLeavesNothingAndTheNextPassTakesIt) {
    TrasFallo(GetParam(), 1, kTodos, {"201", "202", "203"});
    EXPECT_EQ(ErroresDePedido(), std::string(GetParam().huella) == kSin201 ? 1 : 0);  // the failed order's line
}

INSTANTIATE_TEST_SUITE_P(Pedidos, FallosTiendaPS,
                         ::testing::ValuesIn(FallosDeRespuesta(
                             "the addresses read ahead", "/api/addresses", 1, "<html>Internal Server Error</html>",
                             kTodos,
                             {{"the order listed with an unreadable date", "GET", "/api/orders", 1,
                               [](net::HttpServer::Response r) {
                                   r.body.replace(r.body.find("2024-03-01 18:20:00"), 19, "ayer");
                                   return r;
                               },
                               kSin201}})));

// ------------------------------------------------------------ WooCommerce

class PedidosInterrumpidosWC : public Interrumpidos<pedidoswc::PedidosWC> {
protected:
    // The shop lists orders 1001 to 1101, created after the order "Pedido
    // minimo" 1000, the newest first and 100 to a page: 1101 and 1050 on the
    // first page, 1001 alone on the second, are new; the others are in the
    // ERP already. 1050 belongs to the shop customer 7, whose role the
    // import asks for ("PerfilRE").
    void SetUp() override {
        std::string enlaces;
        nlohmann::ordered_json pedidos = nlohmann::ordered_json::array();
        for (int id = 1000; id <= 1101; ++id) {
            nlohmann::ordered_json p = pedidoswc::Pedido(id, id == 1050 ? 7 : 0);
            char alta[32];  // a minute apart from 08:00 on
            std::snprintf(alta, sizeof alta, "2024-03-01T%02d:%02d:00", 8 + (id - 1000) / 60, (id - 1000) % 60);
            p["date_created"] = alta;
            pedidos.push_back(p);
            if (id != 1000 && id != 1001 && id != 1050 && id != 1101)
                enlaces += "INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (" + std::to_string(id) +
                           ", 1, 1, 900);\n";
        }
        Preparar("Pedido minimo=1000\nPerfilRE=recargo\n",
                 "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 900);\n" + enlaces);
        tienda_.shop->SetCollection("orders", pedidos);
        net::HttpServer::Options tls;
        tls.certFile = tienda_.pki->serverCert;
        tls.keyFile = tienda_.pki->serverKey;
        const std::string servidor = tienda_.shop->Server().BaseUrl();
        Interponer("wc", std::make_unique<TTiendaRetenida>(servidor, tls, tienda_.pki->caCert),
                   tienda_.shop->SiteUrl().substr(servidor.size()));
    }
};

TEST_F(PedidosInterrumpidosWC, KilledAnywhereInsideAnOrderEveryOrderEndsInTheErpOnce) {
    const char* const primero = "1|1|1|0|0|1 1101";
    // The import commits a new customer and its link before the order (the
    // next pass finds the customer linked and makes no second one).
    const char* const conCliente = "1|1|1|1|1|1 1101";
    const char* const pagina = "2|2|2|1|1|2 1050 1101";
    const TPunto puntos[] = {
        {"reading the second order's customer, the first one committed", "GET", "/wp-json/wc/v3/customers/7", 1, 0,
         primero},
        {"serving the second order, its customer committed", "", "", 0, 1, conCliente},
        {"reading the second page, the first page's orders committed", "GET", "/wp-json/wc/v3/orders", 3, 0, pagina},
        {"serving the order of the second page", "", "", 0, 1, pagina},
    };
    InterrumpirEnCada(puntos, 1000, "3|3|3|1|1|3 1001 1050 1101", 1101);
    const char* const lineas[] = {"Pedido 1101 importado correctamente a Quilto ERP. (0001/0000001)",
                                  "Pedido 1050 importado correctamente a Quilto ERP. (0001/0000002)",
                                  "Pedido 1001 importado correctamente a Quilto ERP. (0001/0000003)"};
    for (const char* linea : lineas) EXPECT_EQ(Veces(linea), 1) << linea;
}

TEST_F(PedidosInterrumpidosWC, AnOrderTheDatabaseRefusesIsRolledBackAndImportedOnceLater) {
    // The customer of 1050 is committed before its order and stays, as always.
    RechazarEnlace("1050", "2|2|2|1|1|2 1001 1101", "3|3|3|1|1|3 1001 1050 1101", 1000);
}

class FallosTiendaWC : public PedidosInterrumpidosWC, public ::testing::WithParamInterface<TFalloTienda> {};

TEST_P(FallosTiendaWC, NothingIsMarkedDoneThatWasNotAndTheNextPassTakesTheRest) {
    TrasFallo(GetParam(), 1000, "3|3|3|1|1|3 1001 1050 1101", {"1001", "1050", "1101"});
}

// The second page (the third request: the minimum order, the first page)
// fails: the pass stops there, the first page's orders stay imported.
const char* const kPrimeraPagina = "2|2|2|1|1|2 1050 1101";
INSTANTIATE_TEST_SUITE_P(
    Pedidos, FallosTiendaWC,
    ::testing::ValuesIn(FallosDeRespuesta(
        "the second page", "/wp-json/wc/v3/orders", 3, R"({"code":"internal_server_error"})", kPrimeraPagina,
        // Order 1050 on the first page cannot be read: its customer is
        // committed before the order (as always), the pass goes on.
        {{"an order listed with an unreadable date", "GET", "/wp-json/wc/v3/orders", 2,
          [](net::HttpServer::Response r) {
              nlohmann::json pagina = nlohmann::json::parse(r.body);
              for (auto& pedido : pagina)
                  if (pedido["id"] == 1050) pedido["date_created"] = "ayer";
              r.body = pagina.dump();
              return r;
          },
          "2|2|2|1|1|2 1001 1101"}})));

}  // namespace
