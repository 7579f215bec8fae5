// The PrestaShop pending-order job against the stand-in shop: which listed
// orders it imports, the lines it writes, how "Pedido minimo" moves, and
// that a failure of the shop loses no order and imports none twice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <set>
#include <utility>

#include "sync/orders/ImportarPedidosPS.h"
#include "platform/rtl/DateTime.h"
#include "sync/orders/PasadaPedidos.h"
#include "shopdata/ClienteTienda.h"
#include "shopdata/PedidoTienda.h"
#include "schema/ArranqueServicio.h"
#include "tests/connectors/prestashop/PedidoPrueba.h"
#include "tests/support/AnticipoConEvento.h"
#include "tests/support/FallosTienda.h"
#include "tests/support/TiendaRetenida.h"
#include "tests/sync/orders/BaseServida.h"

using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

class ImportarPedidosPS : public pedidoprueba::PedidoPrueba {
protected:
    void Preparar(const std::string& ajustes, const std::string& filas = "") {
        PrepararPedido(ajustes, filas);
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        shop_.Clear("orders");
    }
    // Puts the orders in the shop: id, state and creation date.
    void Pedidos(const std::vector<std::array<std::string, 3>>& pedidos) {
        std::string xml = "<prestashop><orders>";
        for (const auto& [id, estado, alta] : pedidos) {
            std::string p = pedidoprueba::Pedido(id, {{"date_add", alta}});
            p = p.substr(p.find("<order>"));
            p = p.substr(0, p.rfind("</prestashop>"));
            p.replace(0, 7, "<order><current_state>" + estado + "</current_state>");
            xml += p;
        }
        shop_.Seed(xml + "</orders></prestashop>");
    }
    void Ejecutar() {
        std::atomic<bool> parada{false};
        TImportarPedidosPS(*dm_, [] { return rtl::StrToDateTime("2024-03-01 18:30:00"); }).Ejecutar(parada);
    }
    int Minimo() { return dm_->Ini()->ReadInteger("PrestaShop", "Pedido minimo", 1); }
    std::string Aviso() { return instalacion::Leer(dm_->FRutaCorreoPendiente); }
};

TEST_F(ImportarPedidosPS, OnlyANewAcceptedOrderOldEnoughIsImported) {
    Preparar("Pedidos estado=1\n",
             "INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '2');"
             "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 900);"
             "INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (101, 1, 1, 900);");
    Pedidos({{"101", "2", "2024-03-01 10:00:00"},    // already in the ERP
             {"102", "9", "2024-03-01 10:00:00"},    // a state not accepted
             {"103", "2", "2024-03-01 18:29:00"},    // a minute old
             {"104", "2", "2024-03-01 18:20:00"}});  // fine
    Ejecutar();

    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"), (std::vector<std::string>{"101", "104"}));
    const std::string exito = "Pedido 104 importado correctamente a Quilto ERP. (01/0000001)";
    EXPECT_THAT(Mensajes(), Contains(exito));
    EXPECT_THAT(Mensajes(), Contains("El Pedido 103 no se importa, debe de llevar al menos 2 minutos guardado en la "
                                     "tienda online."));
    EXPECT_THAT(Aviso(), HasSubstr(exito));
    EXPECT_EQ(Aviso().find("103"), std::string::npos);
    EXPECT_EQ(Minimo(), 1);  // the state test keeps it where it is
    // The lines of the order and of its delivery note keep an empty comment
    // as an empty text, as the ERP has always found it, not as NULL.
    EXPECT_NE(Filas("SELECT COUNT(*) FROM LINEASALIDA"), std::vector<std::string>{"0"});
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM LINEASALIDA WHERE COMENTARIO IS NULL OR CHAR_LENGTH(COMENTARIO) <> 0"),
              std::vector<std::string>{"0"});
}

TEST_F(ImportarPedidosPS, AFailedOrderIsTakenByTheNextPassOnceAndTheMinimumWaitsForIt) {
    Preparar("");
    Pedidos({{"104", "2", "2024-03-01 18:20:00"}, {"105", "2", "2024-03-01 18:20:00"}});
    // The customers' list read ahead fails, and so does order 104's own
    // read of its customer.
    auto fallo = fallostienda::Fallo("GET", "/api/customers", 500);
    fallo.times = 2;
    shop_.AddFault(fallo);
    Ejecutar();
    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"), (std::vector<std::string>{"105"}));
    EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 9"), "1");
    EXPECT_EQ(Minimo(), 1);

    Ejecutar();  // takes 104; it was not linked at the start of the pass, so the minimum waits
    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"), (std::vector<std::string>{"104", "105"}));
    EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 9"), "2");
    EXPECT_EQ(Minimo(), 1);

    Ejecutar();  // everything listed is in the ERP
    EXPECT_EQ(Minimo(), 105);
    EXPECT_THAT(Mensajes(), Contains("Se ha actualizado el ID del pedido mínimo a importar al valor 105"));
    EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 9"), "2");

    // The shop failing on the list leaves the minimum where it was.
    shop_.AddFault(fallostienda::Fallo("GET", "/api/orders", 500));
    EXPECT_ANY_THROW(Ejecutar());
    EXPECT_EQ(Minimo(), 105);
}

TEST_F(ImportarPedidosPS, APassOfManyOrdersKeepsItsConnection) {
    Preparar("");
    Pedidos({{"104", "2", "2024-03-01 18:20:00"},
             {"105", "2", "2024-03-01 18:20:00"},
             {"106", "2", "2024-03-01 18:20:00"}});
    const auto antes = shop_.Server().Connections().accepted;
    Ejecutar();
    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"),
              (std::vector<std::string>{"104", "105", "106"}));
    // The list, the look-ups read ahead and the new customer's addresses
    // all go over the module's one kept-alive connection.
    EXPECT_EQ(shop_.Server().Connections().accepted - antes, 1u);
}

TEST_F(ImportarPedidosPS, AConnectionLostInsideAnOrderLeavesNothingAndTheNextPassConnectsAgainAndImportsEveryOrderOnce) {
    Preparar("");
    Pedidos({{"104", "2", "2024-03-01 18:20:00"}, {"105", "2", "2024-03-01 18:20:00"}});
    std::string conexion;
    {
        db::Transaction tr(dm_->AlmacenDB);
        conexion = esquemaprueba::Filas(dm_->AlmacenDB, tr, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").at(0);
        tr.Commit();
    }
    // The server drops the job's connection in the middle of order 104.
    TAnticipoConEvento::Instalar();
    bool cortada = false;
    TAnticipoConEvento::alServir = [&] {
        if (!std::exchange(cortada, true))
            bd_->Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + conexion + ";");
    };
    Ejecutar();
    TAnticipoConEvento::alServir = nullptr;
    EXPECT_TRUE(cortada);
    EXPECT_EQ(Huella(), "0|0|0|0|0|0");
    // Each order is an error of its own; none is marked done.
    EXPECT_THAT(Mensajes(), ::testing::ElementsAre(::testing::StartsWith("Error al guardar el pedido 104: "),
                                                   ::testing::Not(::testing::IsEmpty())));
    EXPECT_EQ(Minimo(), 1);

    // The next pass opens the connection again before it walks the orders,
    // as the service does before every pass.
    TAnticipoVentaCobro::Instalar();
    std::atomic<bool> parada{false};
    TArranqueServicio::ReabrirERPPerdida(*dm_);
    TImportarPedidosPS(*dm_).Ejecutar(parada);
    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"), (std::vector<std::string>{"104", "105"}));
    EXPECT_EQ(Huella(), "2|2|2|1|1|2");
}

// Another program (the ERP, a second connector) moves the series' counters
// after the import has read the order's header and before it numbers the
// order: the order and its delivery note are numbered from the moved
// counters, which go on from there.
TEST_F(ImportarPedidosPS, TheNumbersFollowCountersAnotherProgramMovedWhileTheOrderWasBeingRead) {
    servidorfb::ServidorFirebird fb;
    if (!fb.Disponible()) GTEST_SKIP() << "no Firebird server (package firebird3.0-server) to start";
    Preparar("");
    Pedidos({{"104", "2", "2024-03-01 18:20:00"},
             {"105", "2", "2024-03-01 18:20:00"},
             {"106", "2", "2024-03-01 18:20:00"}});
    const std::string direccion = baseservida::Servir(fb, bd_->Path(), bd_->Db(), dm_->AlmacenDB);
    db::Database otro;
    baseservida::Abrir(otro, direccion);
    TAnticipoConEvento::Instalar();
    bool movidos = false;
    TAnticipoConEvento::alAgregar = [&] {
        if (std::exchange(movidos, true)) return;
        db::Transaction tr(otro);
        esquemaprueba::Ejecutar(otro, tr, "UPDATE SERIE SET SIGPEDIDOVENTA = 100, SIGALBARANVENTA = 100 WHERE SERIE_ = 1;");
    };
    Ejecutar();
    TAnticipoConEvento::alAgregar = nullptr;
    ASSERT_TRUE(movidos);
    EXPECT_EQ(Filas("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_ = 9 ORDER BY 1"),
              (std::vector<std::string>{"100", "101", "102"}));
    EXPECT_EQ(Filas("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_ = 10 ORDER BY 1"),
              (std::vector<std::string>{"100", "101", "102"}));
    EXPECT_EQ(Filas("SELECT SIGPEDIDOVENTA, SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 1"),
              std::vector<std::string>{"103|103"});
}

// A second connector on the same ERP stores a new customer under the code
// this pass's new customer found free, committing once the pass is done:
// the pass's customer takes the next free code (with its accounts) and the
// order is imported in the same pass.
TEST_F(ImportarPedidosPS, ANewCustomersCodeASecondConnectorTookMeanwhileGivesWayToTheNextFreeOne) {
    servidorfb::ServidorFirebird fb;
    if (!fb.Disponible()) GTEST_SKIP() << "no Firebird server (package firebird3.0-server) to start";
    Preparar("");
    Pedidos({{"104", "2", "2024-03-01 18:20:00"}});
    const std::string direccion = baseservida::Servir(fb, bd_->Path(), bd_->Db(), dm_->AlmacenDB);
    db::Database otro;
    baseservida::Abrir(otro, direccion);
    {
        db::Transaction tr(otro, std::vector<std::string>{"read_committed", "rec_version", "nowait"});
        db::Statement st(otro, tr);
        st.SQL().SetText("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (1, 'Cliente del otro conector')");
        st.ExecQuery();
        st.Close();
        Ejecutar();
        tr.Commit();
    }
    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO"), std::vector<std::string>{"104"});
    EXPECT_EQ(Filas("SELECT CLIENTE_ FROM CLIENTE ORDER BY CLIENTE_"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Filas("SELECT NOMBRE FROM CLIENTE WHERE CLIENTE_ = 1"),
              std::vector<std::string>{"Cliente del otro conector"});
    EXPECT_EQ(Filas("SELECT P.ID_CLIENT || '>' || P.CLIENTE_ FROM PS_CLIENTE P"), std::vector<std::string>{"2>2"});
    EXPECT_EQ(Filas("SELECT CLIENTE_ FROM SALIDAALMACEN WHERE TIPO_ = 9"), std::vector<std::string>{"2"});
}

// Characters the ERP's columns cannot hold (an emoji, an arrow) in every
// text an order import stores: a gift message and a product name, the new
// customer's name, address and delivery addresses, a linked customer's
// update from the delivery address, and the delivery address on the
// orders. The orders are imported with "?" in their place, every other
// character stored as the shop gave it, and each change is logged once.
TEST_F(ImportarPedidosPS, TextsWithCharactersTheErpCannotHoldAreStoredWithQuestionMarksAndTheOrderImported) {
    // Customer 3 of the shop is linked to ERP customer 1 and is updated from
    // its order's delivery address.
    Preparar("ActualizarDatosCliente=1\n",
             "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (1, 'Claire');"
             "INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (3, 1, 'S');");
    const std::string nota = "Hola 🙂 → ok: ñ € ü ß «» “comillas” ‘simples’ – — … ¿¡";
    const std::string guardada = "Hola ? ? ok: ñ € ü ß «» “comillas” ‘simples’ – — … ¿¡";
    auto cambiar = [](std::string texto, const std::vector<std::pair<std::string, std::string>>& cambios) {
        for (const auto& [de, a] : cambios) {
            const size_t pos = texto.find(de);
            EXPECT_NE(pos, std::string::npos) << de;
            if (pos != std::string::npos) texto.replace(pos, de.size(), a);
        }
        return texto;
    };
    // Customer 2 and its address 5 (the orders' delivery address), and a
    // second address of it, which becomes the new customer's delivery
    // address.
    shop_.Seed("<prestashop>" + cambiar(*shop_.Record("customers", 2), {{"Nerea", "Nerea 🙂"}}) + "</prestashop>");
    const std::string direccion = *shop_.Record("addresses", 5);
    shop_.Seed("<prestashop>" +
               cambiar(direccion, {{"Nerea", "Nerea 🙂"}, {"Calle Mayor 12", "Calle Mayor 12 →"},
                                   {"Logroño", "Logroño 🙂"}, {"600111222", "600 ☎ 111222"}}) +
               "</prestashop>");
    shop_.Seed("<prestashop>" +
               cambiar(direccion, {{"[5]", "[7]"}, {"Calle Mayor 12", "Avenida 🙂 de la Paz 1"}, {"3º B", "€ → ñ"}}) +
               "</prestashop>");

    std::string xml = "<prestashop><orders>";
    for (const auto& [id, cliente] : {std::pair{"104", "2"}, std::pair{"105", "3"}}) {
        std::string p = pedidoprueba::Pedido(id, {{"id_customer", cliente}, {"gift_message", id == std::string("104") ? nota : ""}});
        if (id == std::string("104")) p = cambiar(p, {{"Camiseta lino - Talla : M", "Camiseta 🙂 lino – Talla : M"}});
        p = p.substr(p.find("<order>"));
        xml += p.substr(0, p.rfind("</prestashop>"));
    }
    shop_.Seed(xml + "</orders></prestashop>");
    Ejecutar();
    Ejecutar();

    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"), (std::vector<std::string>{"104", "105"}));
    const auto observaciones = Filas("SELECT OBSERVACIONES FROM SALIDAALMACEN WHERE TIPO_ = 9 AND CLIENTE_ = 2");
    ASSERT_EQ(observaciones.size(), 1u);
    EXPECT_THAT(observaciones[0], ::testing::EndsWith("Observaciones del pedido: " + guardada));
    const std::string calle = "Calle Mayor 12 ? 3º B";
    const std::vector<std::pair<std::string, std::vector<std::string>>> campos = {
        // The order's line and its delivery note's.
        {"SELECT CONCEPTO FROM LINEASALIDA WHERE CONCEPTO LIKE 'Camiseta ?%' ORDER BY TIPO_",
         {"Camiseta ? lino – Talla : M", "Camiseta ? lino – Talla : M"}},
        // The new customer, 2, and the linked one updated, 1.
        {"SELECT CLIENTE_, NOMBRE, DIRECCION, POBLACION, TLFMOVIL FROM CLIENTE ORDER BY CLIENTE_",
         {"1|Nerea ? Ibáñez|" + calle + "|Logroño ?|941000111", "2|Nerea ? Ibáñez|" + calle + "|Logroño ?|941000111"}},
        {"SELECT CLIENTE_, ENVIO_DIRECCION FROM DIRECCIONENVIO", {"2|Avenida ? de la Paz 1 € ? ñ"}},
        // Both orders and their delivery notes: the delivery address and the
        // customer's name.
        {"SELECT TIPO_, CLIENTE_, ENVIO_DIRECCION, ENVIO_POBLACION, ENVIO_TELEFONO2, NOMCLI FROM SALIDAALMACEN "
         "WHERE TIPO_ IN (9, 10) ORDER BY TIPO_, CLIENTE_",
         {"9|1|" + calle + "|Logroño ?|600 ? 111222|Nerea ? Ibáñez", "9|2|" + calle + "|Logroño ?|600 ? 111222|Nerea ? Ibáñez",
          "10|1|" + calle + "|Logroño ?|600 ? 111222|Nerea ? Ibáñez",
          "10|2|" + calle + "|Logroño ?|600 ? 111222|Nerea ? Ibáñez"}},
    };
    for (const auto& [sql, filas] : campos) EXPECT_EQ(Filas(sql), filas) << sql;
    const auto mensajes = Mensajes();
    for (const std::string& aviso : {TPedidoTienda::TextoAjustado("104"), TPedidoTienda::TextoAjustado("105"),
                                     TClienteTienda::TextoAjustado(2), TClienteTienda::TextoAjustado(1)})
        EXPECT_EQ(std::count(mensajes.begin(), mensajes.end(), aviso), 1) << aviso;
}

// Characters the ERP's columns cannot hold in nothing but a product name (an
// emoji and an arrow in order 104, a double-encoded capital A with acute,
// "Ã" and the C1 control U+0081, in order 105): the lines are stored with
// "?" in their place and each order is logged once as changed, as for any
// other text of an order.
TEST_F(ImportarPedidosPS, CharactersTheErpCannotHoldInAProductNameAloneAreLoggedAsChanged) {
    Preparar("");
    const std::pair<const char*, const char*> nombres[] = {{"104", "Camiseta 🙂 lino → Talla : M"},
                                                           {"105", "Camiseta Ã\u0081vila – Talla : M"}};
    std::string xml = "<prestashop><orders>";
    for (const auto& [id, nombre] : nombres) {
        std::string p = pedidoprueba::Pedido(id, {});
        const std::string de = "Camiseta lino - Talla : M";
        ASSERT_NE(p.find(de), std::string::npos);
        p.replace(p.find(de), de.size(), nombre);
        p = p.substr(p.find("<order>"));
        xml += p.substr(0, p.rfind("</prestashop>"));
    }
    shop_.Seed(xml + "</orders></prestashop>");
    Ejecutar();
    Ejecutar();

    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"), (std::vector<std::string>{"104", "105"}));
    EXPECT_EQ(Filas("SELECT CONCEPTO FROM LINEASALIDA WHERE CONCEPTO LIKE 'Camiseta%' ORDER BY CONCEPTO, TIPO_"),
              (std::vector<std::string>{"Camiseta ? lino ? Talla : M", "Camiseta ? lino ? Talla : M",
                                        "Camiseta Ã?vila – Talla : M", "Camiseta Ã?vila – Talla : M"}));
    const auto mensajes = Mensajes();
    for (const std::string& aviso : {TPedidoTienda::TextoAjustado("104"), TPedidoTienda::TextoAjustado("105")})
        EXPECT_EQ(std::count(mensajes.begin(), mensajes.end(), aviso), 1) << aviso;
}

// What the orders of a page need is read by lists before the first import:
// one request per resource for the page, none per order, every request
// with the key (none answered 401), all over one connection.
TEST_F(ImportarPedidosPS, APageOfOrdersIsReadAheadByListsOverOneConnection) {
    Preparar("");
    std::string xml = "<prestashop><orders>";
    for (const auto& [id, cliente, direccion] : std::vector<std::array<std::string, 3>>{
             {"104", "2", "5"}, {"105", "3", "6"}, {"106", "2", "5"}}) {
        std::string p = pedidoprueba::Pedido(
            id, {{"id_customer", cliente}, {"id_address_delivery", direccion}, {"id_address_invoice", direccion}});
        p = p.substr(p.find("<order>"));
        xml += p.substr(0, p.rfind("</prestashop>"));
    }
    shop_.Seed(xml + "</orders></prestashop>");
    const auto antes = shop_.Server().Connections().accepted;
    shop_.ClearRequests();
    Ejecutar();
    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"),
              (std::vector<std::string>{"104", "105", "106"}));
    EXPECT_EQ(shop_.Server().Connections().accepted - antes, 1u);

    struct Esperada {
        const char* ruta;
        const char* filtro;
        const char* valor;
    };
    const Esperada esperadas[] = {
        {"/api/orders/", "filter[id]", "[1,50000000]"},
        {"/api/addresses/", "filter[id]", "[5|6]"},
        {"/api/customer_threads/", "filter[id_order]", "[104|105|106]"},
        {"/api/customers/", "filter[id]", "[2|3]"},
        {"/api/addresses/", "filter[id_customer]", "[2|3]"},
    };
    const auto peticiones = shop_.Requests();
    ASSERT_GE(peticiones.size(), std::size(esperadas));
    for (std::size_t i = 0; i < std::size(esperadas); ++i) {
        SCOPED_TRACE(esperadas[i].ruta);
        EXPECT_EQ(peticiones[i].path, esperadas[i].ruta);
        EXPECT_EQ(peticiones[i].QueryValue(esperadas[i].filtro), esperadas[i].valor);
        EXPECT_EQ(peticiones[i].QueryValue("display"), "full");
    }
    EXPECT_EQ(peticiones[0].QueryValue("sort"), "[id_ASC]");
    EXPECT_EQ(peticiones[0].QueryValue("limit"), "0,100");
    // The rest are the countries of the new customers' addresses, each read once.
    std::set<std::string> paises;
    for (std::size_t i = std::size(esperadas); i < peticiones.size(); ++i) {
        EXPECT_TRUE(peticiones[i].path.starts_with("/api/countries/")) << peticiones[i].target;
        EXPECT_TRUE(paises.insert(peticiones[i].path).second) << peticiones[i].path;
    }
    for (const auto& q : peticiones)
        EXPECT_EQ(q.headers.Get("Authorization"), net::BasicAuthHeader(shop_.Key(), "")) << q.target;
}

// The pending orders are read a page at a time and each page is imported
// before the next is read. A page the shop fails on ends the pass: the
// pages before it stay imported, the minimum stays, and the next pass
// imports the rest, each order once.
TEST_F(ImportarPedidosPS, APageTheShopFailsOnLosesNothingAndTheNextPassImportsTheRestOnce) {
    // Orders 1001 to 1102: all but 1100, 1101 and 1102 are in the ERP already.
    std::string filas = "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 900);";
    for (int id = 1001; id <= 1099; ++id)
        filas += "INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (" + std::to_string(id) +
                 ", 1, 1, 900);";
    Preparar("Pedido minimo=1001\n", filas);
    std::vector<std::array<std::string, 3>> pedidos;
    for (int id = 1001; id <= 1102; ++id) pedidos.push_back({std::to_string(id), "2", "2024-03-01 18:20:00"});
    Pedidos(pedidos);
    TTiendaRetenida retenida(shop_.Server().BaseUrl());
    Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl());
    auto nuevos = [&] { return Filas("SELECT ID_ORDER FROM PS_PEDIDO WHERE ID_ORDER >= 1100 ORDER BY ID_ORDER"); };

    // The second page answers 500.
    retenida.Cambiar("GET", "/api/orders", 2, [](net::HttpServer::Response r) {
        r.status = 500;
        r.body = "<html>Internal Server Error</html>";
        return r;
    });
    shop_.ClearRequests();
    EXPECT_ANY_THROW(Ejecutar());
    EXPECT_EQ(nuevos(), (std::vector<std::string>{"1100"}));
    EXPECT_EQ(Minimo(), 1001);
    std::vector<std::string> paginas;
    for (const auto& q : shop_.Requests())
        if (q.path == "/api/orders/") paginas.push_back(q.QueryValue("limit"));
    EXPECT_EQ(paginas, (std::vector<std::string>{"0,100", "100,100"}));

    retenida.Soltar(true);
    Ejecutar();
    EXPECT_EQ(nuevos(), (std::vector<std::string>{"1100", "1101", "1102"}));
    EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 9"), "3");  // each order's delivery note once
    EXPECT_EQ(Minimo(), 1001);  // they were not in the ERP when the pass began

    Ejecutar();
    EXPECT_EQ(Minimo(), 1102);
    EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 9"), "3");
}

// The orders list answered 200 with an HTML page (maintenance): the pass
// ends with a level-0 line instead of reading an empty list; nothing is
// imported, the minimum stays, and the next pass imports the order once.
TEST_F(ImportarPedidosPS, AMaintenancePageForTheOrdersListIsLoggedAndImportsNothing) {
    const char* paginas[] = {"<html><body><p>Tienda en mantenimiento</p></body></html>",
                             "<!DOCTYPE html><html><head><title>Mantenimiento</title></head><body></body></html>"};
    for (const char* html : paginas) {
        SCOPED_TRACE(html);
        Preparar("Pedido minimo=5\n");
        Pedidos({{"7", "2", "2024-03-01 10:00:00"}});
        testsupport::Fault pagina;
        pagina.method = "GET";
        pagina.pathPrefix = "/api/orders";
        pagina.status = 200;
        pagina.contentType = "text/html";
        pagina.body = html;
        pagina.times = -1;
        shop_.AddFault(pagina);
        EXPECT_ANY_THROW(Ejecutar());
        EXPECT_EQ(Cuenta("PS_PEDIDO"), "0");
        EXPECT_EQ(Minimo(), 5);
        int lineas = 0;
        for (const auto& r : LogUsuario())
            if (r.nivel == 0 && r.mensaje.find("Error al recibir los pedidos pendientes de la tienda: ") == 0)
                ++lineas;
        EXPECT_EQ(lineas, 1);

        shop_.Server().ClearFaults();
        Ejecutar();
        EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO"), (std::vector<std::string>{"7"}));
    }
}

// An order whose figures do not add up is refused with its level-0 line and
// is not linked: every pass sees it again and refuses it again the same way
// until the shop corrects it; then it is imported once.
TEST_F(ImportarPedidosPS, AnOrderThatDoesNotAddUpIsRefusedOnEveryPassUntilTheShopCorrectsIt) {
    Preparar("Pedido minimo=5\n");
    auto sembrar = [&](const char* cantidad) {
        std::string p = pedidoprueba::Pedido("7", {{"date_add", "2024-03-01 10:00:00"}});
        p = p.substr(p.find("<order>"));
        p = p.substr(0, p.rfind("</prestashop>"));
        p.replace(0, 7, "<order><current_state>2</current_state>");
        const std::string dos = "<product_quantity>2</product_quantity>";
        p.replace(p.find(dos), dos.size(), std::string("<product_quantity>") + cantidad + "</product_quantity>");
        shop_.Clear("orders");
        shop_.Seed("<prestashop><orders>" + p + "</orders></prestashop>");
    };
    const std::string linea = "Error al importar el pedido 7: la cantidad de la línea 2 no es positiva (-1000000).";
    auto refusals = [&] {
        int n = 0;
        for (const auto& r : LogUsuario()) n += r.nivel == 0 && r.mensaje == linea;
        return n;
    };
    sembrar("-1000000");
    const std::string clientes = Cuenta("CLIENTE");
    for (int pasada = 1; pasada <= 2; ++pasada) {
        Ejecutar();
        EXPECT_EQ(refusals(), pasada);
        EXPECT_EQ(Cuenta("PS_PEDIDO"), "0");
        EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 9"), "0");
        EXPECT_EQ(Cuenta("CLIENTE"), clientes);
        EXPECT_EQ(Minimo(), 5);
    }
    sembrar("2");
    Ejecutar();
    Ejecutar();
    EXPECT_EQ(refusals(), 2);
    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO"), (std::vector<std::string>{"7"}));
    EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 9"), "1");
}

TEST(PasadaPedidos, AnOrderDatedAheadOfTheClockIsNotOldEnough) {
    const rtl::TDateTime ahora = rtl::StrToDateTime("2024-03-01 18:30:00");
    struct Caso {
        const char* alta;
        long minutos;
    } casos[] = {{"2024-03-01 18:30:00", 0}, {"2024-03-01 18:29:01", 0}, {"2024-03-01 18:28:00", 2},
                 {"2024-03-01 18:35:00", 0}, {"2024-03-02 18:30:00", 0}};
    for (const Caso& c : casos)
        EXPECT_EQ(TPasadaPedidos::MinutosDesde(rtl::StrToDateTime(c.alta), ahora), c.minutos) << c.alta;
}

}  // namespace
