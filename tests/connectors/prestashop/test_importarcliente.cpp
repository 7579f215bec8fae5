// Shop customers into ERP customers, alone and within an order: the new
// customer with its addresses, accounts and link; matching an existing ERP
// customer without taking another shop customer's one; the look-ups of the
// invoice tax id and the order's messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "business/customers/Cliente.h"
#include "tests/connectors/prestashop/PedidoPrueba.h"

using pedidoprueba::Pedido;
using pedidoprueba::PedidoPrueba;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// Builds one shop address whose texts derive from its id, so a result shows which address it came
// from: id 15 gives "Calle 15", "Ciudad 15" and tax id X15. Only the last digit of the id goes
// into the phone, which keeps it nine digits long.
std::string Direccion(int id, int cliente, int pais, const std::string& postcode, const std::string& address2) {
    return "<prestashop><address><id>" + std::to_string(id) + "</id><id_customer>" + std::to_string(cliente) +
           "</id_customer><id_country>" + std::to_string(pais) +
           "</id_country><alias>Casa</alias><lastname>L</lastname><firstname>F</firstname>"
           "<address1><![CDATA[Calle " + std::to_string(id) + "]]></address1><address2><![CDATA[" + address2 +
           "]]></address2><postcode>" + postcode + "</postcode><city><![CDATA[Ciudad " + std::to_string(id) +
           "]]></city><phone>94100000" + std::to_string(id % 10) +
           "</phone><phone_mobile></phone_mobile><dni>X" + std::to_string(id) + "</dni></address></prestashop>";
}

// Imports a shop customer directly, without an order. This Importar hides the overloads of
// PedidoPrueba that take the XML of an order, so the tests that import orders use fixtures of
// their own.
class ImportarCliente : public PedidoPrueba {
protected:
    std::string Importar(pugi::xml_node clienteShop, TCliente& c) {
        try {
            TXmlTransform::ImportarCliente(clienteShop, cliente_, *query_, c);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(ImportarCliente, ANewCustomerWithThreeAddressesIsInsertedLinkedAndCommitted) {
    // Customers 1 and 2 make 3 the next free code, and the account length of 8 fixes the size of
    // the two accounts checked below.
    PrepararPedido("", "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (1, 'Uno');"
                       "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (2, 'Dos');"
                       "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('A3', 'LongCtaCon', '8');");
    // First name, blank and surname make 50 + 1 + 50 = 101 characters, more than the 80 that are
    // stored, so the name must be cut for the insert to succeed.
    const std::string nombre(50, 'N'), apellido(50, 'A');
    shop_.Seed("<prestashop><customer><id>9</id><lastname>" + apellido + "</lastname><firstname>" + nombre +
               "</firstname><email>largo@example.com</email><passwd>x</passwd></customer></prestashop>");
    // The three addresses take different paths: the first becomes the customer's own, and the
    // other two become delivery addresses 1 and 2.
    shop_.Seed(Direccion(15, 9, 6, "26001", ""));
    shop_.Seed(Direccion(16, 9, 6, "28001", "2º"));
    shop_.Seed(Direccion(17, 9, 8, "75011", ""));
    pugi::xml_document doc;
    const pugi::xml_node c = Documento(doc, "customers/9").child("customer");
    shop_.ClearRequests();

    TCliente erp;
    erp.Limpiar();
    ASSERT_EQ(Importar(c, erp), "");

    EXPECT_EQ(erp.GetCodigo(), 3);
    // The blank between the address lines is always there (the column
    // keeps the text without trailing blanks).
    EXPECT_EQ(erp.GetDireccion(), "Calle 15 ");
    // The province follows from the postcode, 26001 giving 26, and the shop's country 6 becomes
    // 724. Both accounts are eight digits long and end in the new code 3.
    EXPECT_EQ(Fila("SELECT CHAR_LENGTH(NOMBRE), EMAIL, DIRECCION, CPOSTAL, POBLACION, NIF, PROVINCIA_, PAIS_, "
                   "CTACONTABLE, CTACONANTICIPOS, OBSERVACIONES FROM CLIENTE WHERE CLIENTE_ = 3"),
              "80|largo@example.com|Calle 15|26001|Ciudad 15|X15|26|724|43000003|43800003|"
              "Cliente importado desde PrestaShop.");
    // Address 17 is in another country, so its postcode 75011 gives no province; the ~ stands for
    // the null column.
    EXPECT_EQ(Filas("SELECT NUMERO, ENVIO_DIRECCION, ENVIO_CPOSTAL, PROVINCIA_, PAIS_ FROM DIRECCIONENVIO "
                    "WHERE CLIENTE_ = 3 ORDER BY NUMERO"),
              (std::vector<std::string>{"1|Calle 16 2º|28001|28|724", "2|Calle 17|75011|~|250"}));
    EXPECT_EQ(Fila("SELECT ID_CLIENT, ENLAZADO FROM PS_CLIENTE WHERE CLIENTE_ = 3"), "9|S");
    // Once for the address list, once per address for its country.
    const auto peticiones = shop_.Requests();
    // Asserted, not expected, because the next line reads the first element.
    ASSERT_EQ(peticiones.size(), 4u);
    EXPECT_EQ(peticiones[0].QueryValue("filter[id_customer]"), "9");

    // A second import of the same shop customer asks and writes nothing.
    shop_.ClearRequests();
    // A fresh customer object is used, so the refusal can only come from the link stored for shop
    // customer 9, not from data left in the first object.
    TCliente otro;
    otro.Limpiar();
    EXPECT_EQ(Importar(c, otro), "El cliente ya existe en Quilto ERP");
    EXPECT_TRUE(shop_.Requests().empty());
    EXPECT_EQ(Cuenta("CLIENTE"), "3");
}

TEST_F(ImportarCliente, AShopIdThatIsNotANumberIsRefusedBeforeAnyRequest) {
    PrepararPedido();
    pugi::xml_document doc;
    // Once parsed, the id reads 2&filter[id]=1. Put into a request as it is, it would add a second
    // filter to the query, so it has to be refused before the shop is asked anything.
    doc.load_string("<customer><id>2&amp;filter[id]=1</id><email>x@example.com</email></customer>");
    shop_.ClearRequests();
    TCliente erp;
    EXPECT_THAT(Importar(doc.child("customer"), erp), HasSubstr("no es un identificador válido (id)"));
    EXPECT_TRUE(shop_.Requests().empty());
}

class ClienteDelPedido : public PedidoPrueba {};

TEST_F(ClienteDelPedido, AnErpCustomerIsMatchedOnlyWhenNoOtherShopCustomerHasIt) {
    struct Caso {
        const char* nombre;
        const char* filas;
        bool nuevo;  // a new customer is created
    };
    // Both cases have ERP customer 50 with the e-mail. In the second it is already linked to shop
    // customer 99, so using it for shop customer 2 would give two shop customers the same ERP one.
    const Caso casos[] = {
        {"free customer with the e-mail", "", false},
        {"customer of another shop customer", "INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (99, 50, 'S');",
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        PrepararPedido("VerificarClientes=1\n",
                       std::string("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, EMAIL, ACTIVO) VALUES "
                                   "(50, 'Nerea', 'NEREA@EXAMPLE.COM', 'S');") + c.filas);
        ASSERT_EQ(Importar(Pedido("123")), "");
        const std::string cliente = Fila("SELECT CLIENTE_ FROM PS_CLIENTE WHERE ID_CLIENT = 2");
        // The order must hang from the same customer that the link names, whether it was matched
        // or created.
        EXPECT_EQ(Fila("SELECT CLIENTE_ FROM SALIDAALMACEN WHERE TIPO_ = 9"), cliente);
        if (c.nuevo) {
            EXPECT_NE(cliente, "50");
            // The link of the other shop customer must be left as it was.
            EXPECT_EQ(Fila("SELECT ID_CLIENT FROM PS_CLIENTE WHERE CLIENTE_ = 50"), "99");
            EXPECT_EQ(Cuenta("CLIENTE"), "2");
            bool aviso = false;
            // The warning may stand among other user records, so the loop looks for one of level 1
            // that names customer 99.
            for (const auto& r : LogUsuario())
                aviso = aviso || (r.nivel == 1 && r.mensaje.find("ya está enlazado con el cliente 99") != std::string::npos);
            EXPECT_TRUE(aviso);
        } else {
            EXPECT_EQ(cliente, "50");
            EXPECT_EQ(Cuenta("CLIENTE"), "1");
            EXPECT_THAT(Mensajes(), Contains("Cliente con código 50 añadido a la tabla de enlace correctamente."));
        }
    }
}

TEST_F(ClienteDelPedido, ALinkedCustomerIsUpdatedFromTheDeliveryAddressWithTheOrder) {
    PrepararPedido("ActualizarDatosCliente=1\n",
                   "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, EMAIL, MUNICIPIO_) VALUES (50, 'Antes', 'a@b.c', 4);"
                   "INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (2, 50, 'S');");
    ASSERT_EQ(Importar(Pedido("123")), "");
    EXPECT_EQ(Fila("SELECT NOMBRE, EMAIL, DIRECCION, PROVINCIA_, COALESCE(MUNICIPIO_, 0) FROM CLIENTE "
                   "WHERE CLIENTE_ = 50"),
              "Nerea Ibáñez|a@b.c|Calle Mayor 12 3º B|26|0");
    EXPECT_THAT(Mensajes(), Contains("Cliente 50 actualizado correctamente en Quilto ERP."));
}

class NotasPedido : public PedidoPrueba {};

TEST_F(NotasPedido, MessagesOfEveryThreadInOrderAndWhatWasGatheredBeforeAFailure) {
    PrepararPedido();
    // Adds a second thread to order 41 with two messages; the text about the concierge comes from
    // the thread the shop already had, so both threads must be read.
    shop_.Seed(R"(<prestashop><customer_threads><customer_thread><id>4</id><id_order>41</id_order>
<associations><customer_messages><customer_message><id>8</id></customer_message>
<customer_message><id>9</id></customer_message></customer_messages></associations>
</customer_thread></customer_threads></prestashop>)");
    shop_.Seed("<prestashop><customer_messages><customer_message><id>8</id><message>Segundo</message>"
               "</customer_message><customer_message><id>9</id><message><![CDATA[Tercero\nfin]]></message>"
               "</customer_message></customer_messages></prestashop>");
    shop_.ClearRequests();
    // Each message ends with a line break, and the break inside "Tercero" is kept. The four
    // requests are one for the threads and one for each of the three messages.
    EXPECT_EQ(TXmlTransform::ObtenerObservacionesPedido(41), "Dejar en conserjería, por favor.\nSegundo\nTercero\nfin\n");
    EXPECT_EQ(shop_.Requests().size(), 4u);
    // An order without messages gives an empty text and leaves no record, unlike a failure.
    EXPECT_EQ(TXmlTransform::ObtenerObservacionesPedido(42), "");
    EXPECT_TRUE(Log().empty());

    testsupport::Fault fallo;
    // The second of the three messages fails. The first is still returned, the third is left out,
    // and the failure is recorded instead of thrown.
    fallo.pathPrefix = "/api/customer_messages/8";
    fallo.status = 500;
    shop_.AddFault(fallo);
    EXPECT_EQ(TXmlTransform::ObtenerObservacionesPedido(41), "Dejar en conserjería, por favor.\n");
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].nivel, 0);
    EXPECT_THAT(log[0].mensaje, HasSubstr("Error al obtener las observaciones del pedido 41: "));
}

TEST_F(NotasPedido, TaxIdOfTheInvoiceAddressOrEmptyWithARecord) {
    PrepararPedido();
    pugi::xml_document doc;
    // load_string copies the text, so the temporary string may go; doc itself has to live as long
    // as pedido, which only refers into it.
    doc.load_string(Pedido("123").c_str());
    const pugi::xml_node pedido = doc.child("prestashop").child("order");
    EXPECT_EQ(TXmlTransform::ObtenerNIFDireccionFactura(pedido), "12345678Z");
    EXPECT_TRUE(Log().empty());
    testsupport::Fault fallo;
    fallo.pathPrefix = "/api/addresses/5";
    fallo.status = 503;
    shop_.AddFault(fallo);
    // A failed request gives an empty tax id and no exception, so the caller can carry on; the
    // record names the address.
    EXPECT_EQ(TXmlTransform::ObtenerNIFDireccionFactura(pedido), "");
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0].mensaje, HasSubstr("Error al obtener el NIF de la dirección 5: "));
}

}  // namespace
