// The WooCommerce customer import: a new, linked customer or a refreshed
// one, the tax id from the meta data, the surcharge from the shop's role.
#include <gtest/gtest.h>

#include "business/customers/Cliente.h"
#include "business/masterdata/Municipio.h"
#include "tests/connectors/woocommerce/PedidosWC.h"

using nlohmann::json;

namespace {

// Fixture on top of the order-import ground, so the database already holds the default customer
// 9000 and a CLIENTE count starts at 1. Crear imports a shop customer as a new one and hands back
// the failure text; the tests then read the tables with Uno and the shop's request log with
// PidioRol.
class ClienteWC : public pedidoswc::PedidosWC {
protected:
    // The three meta entries are a trap for the tax id search: a foreign key comes first and
    // "_billing_nif" appears twice, so taking the entry by position gives "x" and taking the last
    // match gives 99999999R.
    static json Cliente(int id) {
        return {{"id", id},
                {"first_name", "Nerea"},
                {"last_name", "Ibáñez"},
                {"email", "nerea@example.com"},
                {"shipping",
                 {{"address_1", "Calle Mayor 12"},
                  {"address_2", "3º B"},
                  {"city", "Madrid"},
                  {"postcode", "28013"},
                  {"country", "ES"},
                  {"phone", "910000111"}}},
                {"meta_data",
                 json::array({{{"key", "other"}, {"value", "x"}},
                              {{"key", "_billing_nif"}, {"value", "12345678Z"}},
                              {{"key", "_billing_nif"}, {"value", "99999999R"}}})}};
    }
    // Passes false as the last argument, the mode for a customer the ERP does not have yet, with
    // an emptied object. "" means the import went through.
    std::string Crear(const json& c) {
        TCliente cliente;
        cliente.Limpiar();
        try {
            TJsonTransform::ImportarCliente(c, *query_, cliente, false);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    bool PidioRol(int id) {
        for (const auto& r : tienda_.shop->Requests())
            if (r.path == "/wp-json/wc/v3/customers/" + std::to_string(id)) return true;
        return false;
    }
};

TEST_F(ClienteWC, NewCustomerTakesTheFirstNifLongNamesCutAndNoRequestWithoutPerfilRE) {
    Preparar("", "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('A3', 'LongCtaCon', '10');");
    json c = Cliente(7);
    // "Nerea", a blank and 90 letters make 96 characters; the expected length below is 80.
    c["last_name"] = std::string(90, 'x');
    EXPECT_EQ(Crear(c), "");
    // The columns are joined with ||, so a NULL in one of them would turn the whole text into
    // NULL. The new code is 1 although 9000 exists, and the account 4300000001 has the ten digits
    // of LongCtaCon.
    EXPECT_EQ(Uno("SELECT CLIENTE_ || '|' || CHAR_LENGTH(NOMBRE) || '|' || NIF || '|' || CONRECARGO || '|' || "
                  "ENVIO_DOCS_EMAIL || '|' || POBLACION || '|' || CTACONTABLE FROM CLIENTE WHERE CLIENTE_ <> 9000"),
              "1|80|12345678Z|N|S|Madrid|4300000001");
    EXPECT_EQ(Uno("SELECT ID_CLIENT || '|' || CLIENTE_ FROM PS_CLIENTE"), "7|1");
    EXPECT_FALSE(PidioRol(7));
    // The import of a new customer has to end its own transaction; nothing here commits for it.
    EXPECT_FALSE(query_->GetTransaction().InTransaction());

    // The same shop customer again is refused before anything is written.
    EXPECT_EQ(Crear(c), "El cliente ya existe en Quilto ERP");
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM CLIENTE"), "2");
}

TEST_F(ClienteWC, UnknownShippingCountryIsRefusedWithoutWriting) {
    Preparar();
    // An empty country is refused like an unknown one, with no fallback to a default.
    for (const char* pais : {"ZZ", ""}) {
        json c = Cliente(7);
        c["shipping"]["country"] = pais;
        EXPECT_EQ(Crear(c), "El país \"" + std::string(pais) +
                                "\" de la dirección de envío del cliente 7 no existe en Quilto ERP.");
        EXPECT_EQ(Uno("SELECT COUNT(*) || '|' || (SELECT COUNT(*) FROM PS_CLIENTE) FROM CLIENTE"), "1|0");
    }
}

TEST_F(ClienteWC, UpdateKeepsTheSurchargeForAnotherRoleAndTheTownOfACustomerWithMunicipality) {
    // The two rows are crossed: 6001 has the surcharge and municipality 0, 6002 has no surcharge
    // and municipality 7.
    Preparar("PerfilRE=mayorista\n",
             "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, CONRECARGO, POBLACION, MUNICIPIO_) "
             "VALUES (6001, 'Antes', 'S', 'S', 'Logroño', 0);"
             "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, CONRECARGO, POBLACION, MUNICIPIO_) "
             "VALUES (6002, 'Antes', 'S', 'N', 'Logroño', 7);"
             "INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (7, 6001, 'S');"
             "INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (8, 6002, 'S');");
    // The customer is loaded first because an update works on the stored values. Subtracting 5994
    // gives the linked shop id: 6001 becomes 7, 6002 becomes 8.
    for (int codigo : {6001, 6002}) {
        TCliente cliente;
        cliente.Limpiar();
        cliente.SetCodigo(codigo);
        ASSERT_EQ(cliente.Cargar(*query_), 1);
        // Shop customers 7 and 8 have the role "customer".
        TJsonTransform::ImportarCliente(Cliente(codigo - 5994), *query_, cliente, true);
        query_->GetTransaction().Commit();
    }
    // Role "customer" is not "mayorista", yet 6001 keeps its S. Its town changes to Madrid, while
    // municipality 7 protects Logroño in 6002.
    EXPECT_EQ(Filas("SELECT CLIENTE_ || '|' || NOMBRE || '|' || CONRECARGO || '|' || POBLACION FROM CLIENTE "
                    "WHERE CLIENTE_ IN (6001, 6002) ORDER BY CLIENTE_"),
              (std::vector<std::string>{"6001|Nerea Ibáñez|S|Madrid", "6002|Nerea Ibáñez|N|Logroño"}));
    EXPECT_TRUE(PidioRol(7));
}

TEST_F(ClienteWC, TheShopsRoleGivesTheSurcharge) {
    Preparar("PerfilRE=mayorista\n");
    // The role must be in the shop before the import, which asks for it while running.
    Rol(8, "mayorista");
    EXPECT_EQ(Crear(Cliente(8)), "");
    EXPECT_EQ(Uno("SELECT CONRECARGO FROM CLIENTE WHERE CLIENTE_ = 1"), "S");
    // A customer the shop no longer has fails with the answer's status line.
    EXPECT_EQ(Crear(Cliente(4040)), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM CLIENTE"), "2");
}

}  // namespace
