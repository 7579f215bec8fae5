// The WooCommerce pending-order job against the stand-in shop: the orders
// created after the order "Pedido minimo", over several pages, are all
// imported once, and the newest order the shop listed is written back
// whatever order the pages come in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <utility>

#include "business/receivables/AnticipoVentaCobro.h"
#include "sync/orders/ImportarPedidosWC.h"
#include "shopdata/ClienteTienda.h"
#include "shopdata/PedidoTienda.h"
#include "tests/connectors/woocommerce/PedidosWC.h"
#include "tests/support/AnticipoConEvento.h"
#include "tests/support/FallosTienda.h"
#include "tests/sync/orders/BaseServida.h"

using ::testing::Contains;

namespace {

class ImportarPedidosWC : public pedidoswc::PedidosWC {
protected:
    // The advances of paid orders go to the receivables, as in the service.
    void SetUp() override { TAnticipoVentaCobro::Instalar(); }
    void TearDown() override { TAnticipoVenta::InstalarFabrica(nullptr); }

    // Order 1000 starts the list; orders 1001 to 1103 follow it a minute
    // apart (the shop lists the newest first, 100 to a page), all but
    // `nuevos` already in the ERP.
    void Preparar(const std::vector<int>& nuevos,
                  const std::function<void(nlohmann::ordered_json&)>& cambiar = nullptr) {
        std::string filas = "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 900);\n";
        nlohmann::ordered_json pedidos = nlohmann::ordered_json::array();
        for (int id = 1000; id <= 1103; ++id) {
            nlohmann::ordered_json p = pedidoswc::Pedido(id, 0);
            char fecha[32];
            std::snprintf(fecha, sizeof fecha, "2024-03-01T%02d:%02d:00", 10 + (id - 1000) / 60, (id - 1000) % 60);
            p["date_created"] = fecha;
            if (cambiar) cambiar(p);
            pedidos.push_back(p);
            if (id > 1000 && std::find(nuevos.begin(), nuevos.end(), id) == nuevos.end())
                filas += "INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (" + std::to_string(id) +
                         ", 1, 1, 900);\n";
        }
        PedidosWC::Preparar("Pedido minimo=1000\n", filas);
        tienda_.shop->SetCollection("orders", pedidos);
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        tienda_.shop->ClearRequests();
    }
    void Ejecutar() {
        std::atomic<bool> parada{false};
        TImportarPedidosWC(*dm_).Ejecutar(parada);
    }
    int Minimo() { return dm_->Ini()->ReadInteger("PrestaShop", "Pedido minimo", 1); }
    std::vector<std::string> Importados() {
        return Filas("SELECT P.ID_ORDER FROM PS_PEDIDO P WHERE P.TIPO = 9 ORDER BY P.ID_ORDER");
    }
};

TEST_F(ImportarPedidosWC, OrdersOnEveryPageAreImportedOnceAndTheNewestIsWrittenBack) {
    Preparar({1002, 1050, 1103});  // 1002 on the second page, 1103 first on the first
    Ejecutar();
    EXPECT_EQ(Importados(), (std::vector<std::string>{"1002", "1050", "1103"}));
    EXPECT_THAT(Mensajes(), Contains("Pedido 1103 importado correctamente a Quilto ERP. (0001/0000001)"));
    EXPECT_EQ(Minimo(), 1000);  // this pass imported orders

    // Every list request starts after the minimum order's creation.
    std::vector<std::string> paginas;
    for (const auto& q : tienda_.shop->Requests())
        if (q.HasQuery("after")) {
            EXPECT_EQ(q.QueryValue("after"), "2024-03-01T10:00:00");
            EXPECT_EQ(q.QueryValue("per_page"), "100");
            paginas.push_back(q.HasQuery("page") ? q.QueryValue("page") : "1");
        }
    EXPECT_EQ(paginas, (std::vector<std::string>{"1", "2"}));

    Ejecutar();  // nothing new: nothing imported twice, the newest order becomes the minimum
    EXPECT_EQ(Importados(), (std::vector<std::string>{"1002", "1050", "1103"}));
    EXPECT_EQ(Minimo(), 1103);
    EXPECT_THAT(Mensajes(), Contains("Se ha actualizado el ID del pedido mínimo a importar al valor 1103"));
}

// Another program (the ERP, a second connector) moves the series' counters
// after the import has read the order's header and before it numbers the
// order: the order and its delivery note are numbered from the moved
// counters, which go on from there.
TEST_F(ImportarPedidosWC, TheNumbersFollowCountersAnotherProgramMovedWhileTheOrderWasBeingRead) {
    servidorfb::ServidorFirebird fb;
    if (!fb.Disponible()) GTEST_SKIP() << "no Firebird server (package firebird3.0-server) to start";
    Preparar({1050, 1051, 1052});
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
    EXPECT_EQ(Importados(), (std::vector<std::string>{"1050", "1051", "1052"}));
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
TEST_F(ImportarPedidosWC, ANewCustomersCodeASecondConnectorTookMeanwhileGivesWayToTheNextFreeOne) {
    servidorfb::ServidorFirebird fb;
    if (!fb.Disponible()) GTEST_SKIP() << "no Firebird server (package firebird3.0-server) to start";
    Preparar({1050}, [](nlohmann::ordered_json& p) {
        if (p["id"] == 1050) p["customer_id"] = 7;
    });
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
    EXPECT_EQ(Importados(), std::vector<std::string>{"1050"});
    // The new customer's account is made from its own code.
    EXPECT_EQ(Filas("SELECT CLIENTE_, NOMBRE, CTACONTABLE FROM CLIENTE WHERE CLIENTE_ < 9000 ORDER BY CLIENTE_"),
              (std::vector<std::string>{"1|Cliente del otro conector|~",
                                        "2|" + Filas("SELECT NOMBRE FROM CLIENTE WHERE CLIENTE_ = 2").at(0) + "|2"}));
    EXPECT_EQ(Filas("SELECT P.ID_CLIENT || '>' || P.CLIENTE_ FROM PS_CLIENTE P"), std::vector<std::string>{"7>2"});
    EXPECT_EQ(Filas("SELECT CLIENTE_ FROM SALIDAALMACEN WHERE TIPO_ = 9"), std::vector<std::string>{"2"});
}

// Characters the ERP's columns cannot hold (an emoji, an arrow) in every
// text an order import stores: a customer's note and a product name, a
// guest's data and the delivery address on the order, a new customer's
// name, address and delivery address, and a linked customer's update. The
// orders are imported with "?" in their place, every other character stored
// as the shop gave it, and each change is logged once.
TEST_F(ImportarPedidosWC, TextsWithCharactersTheErpCannotHoldAreStoredWithQuestionMarksAndTheOrderImported) {
    const std::string nota = "Hola 🙂 → ok: ñ € ü ß «» “comillas” ‘simples’ – — … ¿¡";
    const std::string guardada = "Hola ? ? ok: ñ € ü ß «» “comillas” ‘simples’ – — … ¿¡";
    // 1050 a guest's, 1051 a new customer's (7), 1052 a linked customer's
    // (8, ERP customer 1).
    Preparar({1050, 1051, 1052}, [&](nlohmann::ordered_json& p) {
        const int id = p["id"];
        if (id < 1050 || id > 1052) return;
        if (id == 1050) {
            p["customer_note"] = nota;
            p["line_items"][0]["name"] = "Camiseta 🙂 lino – talla M";
        }
        if (id > 1050) p["customer_id"] = id == 1051 ? 7 : 8;
        for (const char* clave : {"billing", "shipping"}) {
            p[clave]["first_name"] = "Nerea 🙂";
            p[clave]["address_1"] = "Calle Mayor 12 →";
            p[clave]["city"] = "Logroño 🙂";
            p[clave]["phone"] = "910 ☎ 111";
        }
    });
    Ajuste("PrestaShop", "ActualizarDatosCliente", "1");
    bd_->Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (1, 'Claire');"
              "INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (8, 1, 'S');");
    Ejecutar();
    Ejecutar();

    EXPECT_EQ(Importados(), (std::vector<std::string>{"1050", "1051", "1052"}));
    const auto observaciones = Filas("SELECT OBSERVACIONES FROM SALIDAALMACEN WHERE TIPO_ = 9 AND CLIENTE_ = 9000");
    ASSERT_EQ(observaciones.size(), 1u);
    EXPECT_THAT(observaciones[0], ::testing::EndsWith(guardada));
    const std::string calle = "Calle Mayor 12 ? 3º B";
    const std::string envio = calle + "|Logroño ?|910 ? 111";
    const std::vector<std::pair<std::string, std::vector<std::string>>> campos = {
        // The order's line and its delivery note's.
        {"SELECT CONCEPTO FROM LINEASALIDA WHERE CONCEPTO LIKE 'Camiseta%' ORDER BY TIPO_",
         {"Camiseta ? lino – talla M", "Camiseta ? lino – talla M"}},
        // The linked customer updated, 1, and the new one, 2.
        {"SELECT CLIENTE_, NOMBRE, DIRECCION, POBLACION, TLFMOVIL FROM CLIENTE WHERE CLIENTE_ < 9000 ORDER BY CLIENTE_",
         {"1|Nerea ? Ibáñez|" + calle + "|Logroño ?|910 ? 111", "2|Nerea ? Ibáñez|" + calle + "|Logroño ?|910 ? 111"}},
        {"SELECT CLIENTE_, ENVIO_DIRECCION, ENVIO_POBLACION, ENVIO_TELEFONO1 FROM DIRECCIONENVIO", {"2|" + envio}},
        // The orders and their delivery notes: the delivery address and the
        // customer's data (a guest's own, the default customer's code).
        {"SELECT TIPO_, CLIENTE_, ENVIO_DIRECCION, ENVIO_POBLACION, ENVIO_TELEFONO1, NOMCLI, DIRECCIONCLI, "
         "POBLACIONCLI FROM SALIDAALMACEN WHERE TIPO_ IN (9, 10) ORDER BY TIPO_, CLIENTE_",
         {"9|1|" + envio + "|Nerea ? Ibáñez|" + calle + "|Logroño ?",
          "9|2|" + envio + "|Nerea ? Ibáñez|" + calle + "|Logroño ?",
          "9|9000|" + envio + "|Nerea ? Ibáñez (nerea@example.com)|" + calle + "|Logroño ?",
          "10|1|" + envio + "|Nerea ? Ibáñez|" + calle + "|Logroño ?",
          "10|2|" + envio + "|Nerea ? Ibáñez|" + calle + "|Logroño ?",
          "10|9000|" + envio + "|Nerea ? Ibáñez (nerea@example.com)|" + calle + "|Logroño ?"}},
    };
    for (const auto& [sql, filas] : campos) EXPECT_EQ(Filas(sql), filas) << sql;
    const auto mensajes = Mensajes();
    for (const std::string& aviso :
         {TPedidoTienda::TextoAjustado("1050"), TPedidoTienda::TextoAjustado("1051"),
          TPedidoTienda::TextoAjustado("1052"), TClienteTienda::TextoAjustado(2), TClienteTienda::TextoAjustado(1)})
        EXPECT_EQ(std::count(mensajes.begin(), mensajes.end(), aviso), 1) << aviso;
}

// A double-encoded capital A with acute ("Ã" and the C1 control U+0081,
// common in real shops), which Windows-1252 has no place for, in a
// customer's note, a guest's name, address and phone (order 1050), and a
// control of the same kind and an arrow in nothing but a product name
// (order 1051): both orders are imported once, "?" in the character's
// place, and each is logged once as changed.
TEST_F(ImportarPedidosWC, ADoubleEncodedLetterOrAnArrowAnywhereBecomesAQuestionMarkAndTheOrderIsImportedOnce) {
    Preparar({1050, 1051}, [](nlohmann::ordered_json& p) {
        if (p["id"] == 1050) {
            p["customer_note"] = "Entregar a Ã\u0081lvaro";
            for (const char* clave : {"billing", "shipping"}) {
                p[clave]["first_name"] = "Ã\u0081lvaro";
                p[clave]["address_1"] = "Calle Ã\u0081vila 3";
                p[clave]["phone"] = "910\u008D111";
            }
        }
        if (p["id"] == 1051) p["line_items"][0]["name"] = "Camiseta \u009D lino → talla M";
    });
    Ejecutar();
    Ejecutar();

    EXPECT_EQ(Importados(), (std::vector<std::string>{"1050", "1051"}));
    const auto observaciones = Filas("SELECT OBSERVACIONES FROM SALIDAALMACEN WHERE TIPO_ = 9 AND CLIENTE_ = 9000 "
                                     "AND OBSERVACIONES CONTAINING 'Entregar'");
    ASSERT_EQ(observaciones.size(), 1u);
    EXPECT_THAT(observaciones[0], ::testing::EndsWith("Entregar a Ã?lvaro"));
    const std::vector<std::pair<std::string, std::vector<std::string>>> campos = {
        {"SELECT P.ID_ORDER, S.NOMCLI, S.DIRECCIONCLI, S.ENVIO_DIRECCION, S.ENVIO_TELEFONO1 FROM PS_PEDIDO P "
         "JOIN SALIDAALMACEN S ON S.TIPO_ = P.TIPO AND S.SERIE_ = P.SERIE_ AND S.NUMEROSALIDA_ = P.NUMERO_ "
         "WHERE P.ID_ORDER = 1050",
         {"1050|Ã?lvaro Ibáñez (nerea@example.com)|Calle Ã?vila 3 3º B|Calle Ã?vila 3 3º B|910?111"}},
        {"SELECT CONCEPTO FROM LINEASALIDA WHERE CONCEPTO LIKE 'Camiseta ?%' ORDER BY TIPO_",
         {"Camiseta ? lino ? talla M", "Camiseta ? lino ? talla M"}},
    };
    for (const auto& [sql, filas] : campos) EXPECT_EQ(Filas(sql), filas) << sql;
    const auto mensajes = Mensajes();
    for (const std::string& aviso : {TPedidoTienda::TextoAjustado("1050"), TPedidoTienda::TextoAjustado("1051")})
        EXPECT_EQ(std::count(mensajes.begin(), mensajes.end(), aviso), 1) << aviso;
}

// The payment and shipping methods are read once per pass: each order gets
// its own module's method, and what another program changes between two
// passes is what the next pass's orders get.
TEST_F(ImportarPedidosWC, EachOrderGetsItsOwnMethodsAndAChangeMadeBetweenPassesIsReadByTheNext) {
    Preparar({1050, 1051}, [](nlohmann::ordered_json& p) {
        if (p["id"] == 1051) p["payment_method"] = "cod";
    });
    Ejecutar();
    const std::string metodos =
        "SELECT P.ID_ORDER || ' ' || S.FORMAPAGO_ || ' ' || S.FORMAENVIO_ FROM PS_PEDIDO P "
        "JOIN SALIDAALMACEN S ON S.TIPO_ = P.TIPO AND S.SERIE_ = P.SERIE_ AND S.NUMEROSALIDA_ = P.NUMERO_ "
        "WHERE P.TIPO = 9 ORDER BY P.ID_ORDER";
    EXPECT_EQ(Filas(metodos), (std::vector<std::string>{"1050 3 MRW", "1051 4 MRW"}));

    // Another program links the modules to other methods while no pass
    // runs; order 1052 comes new to the next pass.
    bd_->Exec("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('SEU', 'Urgente');"
              "UPDATE PS_FORMAENVIO SET FORMAENVIO_ = 'SEU' WHERE COD_ENVIO = 'flat_rate';"
              "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (6, 'Tarjeta');"
              "UPDATE PS_FORMAPAGO SET FORMAPAGO_ = 6 WHERE MODULE = 'bacs';"
              "DELETE FROM PS_PEDIDO WHERE ID_ORDER = 1052;");
    Ejecutar();
    EXPECT_EQ(Filas(metodos), (std::vector<std::string>{"1050 3 MRW", "1051 4 MRW", "1052 6 SEU"}));
}

TEST_F(ImportarPedidosWC, AShopFailureLeavesTheMinimumWhereItWas) {
    Preparar({});  // every order already in the ERP: a full pass would move the minimum
    testsupport::Fault fallo = fallostienda::Fallo("GET", "/wp-json/wc/v3/orders", 500);
    fallo.times = -1;
    tienda_.shop->AddFault(fallo);
    EXPECT_ANY_THROW(Ejecutar());
    EXPECT_EQ(Minimo(), 1000);

    tienda_.shop->Server().ClearFaults();
    Ejecutar();
    EXPECT_EQ(Minimo(), 1103);
    EXPECT_TRUE(Importados().empty());
}

// A shop answering 200 with an HTML page (maintenance) instead of the
// orders ends the pass with a level-0 line: nothing is imported, the
// minimum stays, and the next pass imports the waiting order once.
TEST_F(ImportarPedidosWC, AMaintenancePageForTheOrdersIsLoggedAndImportsNothing) {
    const char* rutas[] = {"/wp-json/wc/v3/orders/1000", "/wp-json/wc/v3/orders"};
    for (const char* ruta : rutas) {
        SCOPED_TRACE(ruta);
        Preparar({1050});
        testsupport::Fault pagina =
            fallostienda::Fallo("GET", ruta, 200, "<html><body><p>Tienda en mantenimiento</p></body></html>");
        pagina.contentType = "text/html";
        pagina.times = -1;
        tienda_.shop->AddFault(pagina);
        EXPECT_ANY_THROW(Ejecutar());
        EXPECT_TRUE(Importados().empty());
        EXPECT_EQ(Minimo(), 1000);
        int lineas = 0;
        for (const auto& r : LogUsuario())
            if (r.nivel == 0 && r.mensaje.find("Error al recibir los pedidos pendientes de la tienda: ") == 0)
                ++lineas;
        EXPECT_EQ(lineas, 1);

        tienda_.shop->Server().ClearFaults();
        Ejecutar();
        EXPECT_EQ(Importados(), (std::vector<std::string>{"1050"}));
    }
}

// An order whose figures do not add up is refused with its level-0 line and
// is not linked: every pass refuses it again the same way, the minimum
// waits, and once the shop corrects it the order is imported once.
TEST_F(ImportarPedidosWC, AnOrderThatDoesNotAddUpIsRefusedOnEveryPassUntilTheShopCorrectsIt) {
    Preparar({1050});
    auto cambiar = [&](const char* total) {
        nlohmann::ordered_json pedidos = nlohmann::ordered_json::array();
        for (int id = 1000; id <= 1103; ++id) {
            nlohmann::ordered_json p = *tienda_.shop->Item("orders", id);
            if (id == 1050) p["total"] = total;
            pedidos.push_back(p);
        }
        tienda_.shop->SetCollection("orders", pedidos);
    };
    const std::string linea = "Error al importar el pedido 1050: sus líneas y cargos menos los descuentos suman "
                              "70.71 y la tienda indica un total de 1070.71.";
    auto refusals = [&] {
        int n = 0;
        for (const auto& r : LogUsuario()) n += r.nivel == 0 && r.mensaje == linea;
        return n;
    };
    cambiar("1070.71");
    for (int pasada = 1; pasada <= 2; ++pasada) {
        Ejecutar();
        EXPECT_EQ(refusals(), pasada);
        EXPECT_TRUE(Importados().empty());
        EXPECT_EQ(Minimo(), 1000);
    }
    cambiar("70.71");
    Ejecutar();
    Ejecutar();
    EXPECT_EQ(refusals(), 2);
    EXPECT_EQ(Importados(), (std::vector<std::string>{"1050"}));
}

}  // namespace
