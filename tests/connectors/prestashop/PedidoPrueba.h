#pragma once
// The ground of the order and customer import tests: the catalogue ground
// plus what an order needs in the ERP (series 1, articles CAM with its
// variants 1 and 2, TAZ, the shipping and gift-wrapping articles, payment
// method 3 marked as an advance for the module "ps_checkout", collection
// concept 1, province 26) and a shop order built from a small template.
#include <cstdio>
#include <map>
#include <string>

#include "business/receivables/AnticipoVentaCobro.h"
#include "business/sales/PedidoCliente.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"

namespace pedidoprueba {

inline const char* const kDatosPedido = R"(
INSERT INTO SERIE (SERIE_, SIGALBARANVENTA, INIALBARANVENTA, SIGPEDIDOVENTA) VALUES (1, 1, 1, 1);
INSERT INTO PROVINCIA VALUES (26, 'La Rioja', 17, 'ES230', 724);
INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (3, 'Tarjeta');
INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (4, 'Transferencia');
INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_, ANTICIPO) VALUES ('ps_checkout', 3, 'S');
INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_, ANTICIPO) VALUES ('ps_wirepayment', 4, 'N');
INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION) VALUES (1, 'C', 'Cobro tienda');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('CAM', 'Camiseta', 1, 1, 'S');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('TAZ', 'Taza', 1, 1, 'S');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('POR', 'Portes', 1, 1, 'N');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('REG', 'Envoltorio regalo', 1, 1, 'N');
INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'TALLA');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'CAM');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (2, 'CAM');
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'S', 1, 'CAM');
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'M', 2, 'CAM');
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, SINCRONIZADO_ARTALM) VALUES ('CAM', 'A01', 10, 'S');
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, SINCRONIZADO_ARTALM) VALUES ('TAZ', 'A01', 10, 'S');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, FECHA) VALUES (7, 'CAM', 'S', '2024-01-01 10:00:00');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, FECHA) VALUES (8, 'TAZ', 'S', '2024-01-01 10:00:00');
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (31, 2, 'CAM', 'S');
)";

// The settings of a shop that charges shipping as a line and takes
// advances.
inline const char* const kAjustesPedido =
    "Serie PrestaShop=1\nAlmacen PrestaShop=A01\nCalcular Portes IVA=1\nArtPortes=POR\n"
    "ArticuloEnvoltorioRegalo=REG\nConceptoCobro=1\n";

// A shop order of customer 2 (delivery and invoice address 5): CAM size M
// (combination 31) at 20 + 21 %, two TAZ at 10 + 21 %, shipping 12.10 at
// 21 %, gift wrapping 2.00 + 21 %, paid with "ps_checkout". Fields can be
// replaced by name.
inline std::string Pedido(const std::string& id, std::map<std::string, std::string> cambios = {}) {
    std::map<std::string, std::string> v = {
        {"id", id},
        {"id_customer", "2"},
        {"id_address_delivery", "5"},
        {"id_address_invoice", "5"},
        {"id_carrier", "2"},
        {"module", "ps_checkout"},
        {"reference", "ABCDEF"},
        {"date_add", "2024-03-01 18:20:00"},
        {"total_discounts_tax_incl", "0.000000"},
        {"total_paid_tax_incl", "62.920000"},
        {"total_paid_tax_excl", "52.000000"},
        {"total_shipping_tax_incl", "12.100000"},
        {"total_shipping_tax_excl", "10.000000"},
        {"carrier_tax_rate", "21.000"},
        {"total_wrapping_tax_incl", "2.420000"},
        {"total_wrapping_tax_excl", "2.000000"},
        {"gift_message", ""},
        {"fila1_excl", "20.000000"},
        {"fila1_incl", "24.200000"},
        {"fila2_excl", "10.000000"},
        {"fila2_incl", "12.100000"},
    };
    for (auto& [k, valor] : cambios) v[k] = valor;
    // Unless given, the paid total is what the rows, shipping, wrapping and
    // discounts add up to, as the shop computes it.
    if (!cambios.contains("total_paid_tax_incl")) {
        const double pagado = std::stod(v["fila1_incl"]) + 2 * std::stod(v["fila2_incl"]) +
                              std::stod(v["total_shipping_tax_incl"]) + std::stod(v["total_wrapping_tax_incl"]) -
                              std::stod(v["total_discounts_tax_incl"]);
        char texto[48];
        std::snprintf(texto, sizeof texto, "%.6f", pagado);
        v["total_paid_tax_incl"] = texto;
    }
    auto campo = [&](const char* n) { return std::string("<") + n + "><![CDATA[" + v[n] + "]]></" + n + ">"; };
    std::string x = "<order>";
    for (const char* n : {"id", "id_customer", "id_address_delivery", "id_address_invoice", "id_carrier", "module",
                          "reference", "date_add", "total_discounts_tax_incl", "total_paid_tax_incl",
                          "total_paid_tax_excl", "total_shipping_tax_incl", "total_shipping_tax_excl",
                          "carrier_tax_rate", "total_wrapping_tax_incl", "total_wrapping_tax_excl", "gift_message"})
        x += campo(n);
    x += "<id_cart>51</id_cart><id_currency>1</id_currency><id_lang>1</id_lang><payment>Tarjeta</payment>"
         "<total_paid>" + v["total_paid_tax_incl"] + "</total_paid><total_paid_real>0</total_paid_real>"
         "<total_products>0</total_products><total_products_wt>0</total_products_wt>"
         "<conversion_rate>1</conversion_rate>"
         "<associations><order_rows nodeType=\"order_row\" virtualEntity=\"true\">"
         "<order_row><id>61</id><product_id>7</product_id><product_attribute_id>31</product_attribute_id>"
         "<product_quantity>1</product_quantity><product_name><![CDATA[Camiseta lino - Talla : M]]></product_name>"
         "<unit_price_tax_incl>" + v["fila1_incl"] + "</unit_price_tax_incl><unit_price_tax_excl>" + v["fila1_excl"] +
         "</unit_price_tax_excl></order_row>"
         "<order_row><id>62</id><product_id>8</product_id><product_attribute_id>0</product_attribute_id>"
         "<product_quantity>2</product_quantity><product_name><![CDATA[Taza cerámica]]></product_name>"
         "<unit_price_tax_incl>" + v["fila2_incl"] + "</unit_price_tax_incl><unit_price_tax_excl>" + v["fila2_excl"] +
         "</unit_price_tax_excl></order_row>"
         "</order_rows></associations></order>";
    return "<prestashop xmlns:xlink=\"http://www.w3.org/1999/xlink\">" + x + "</prestashop>";
}

class PedidoPrueba : public catalogoprueba::CatalogoPrueba {
protected:
    void SetUp() override { TAnticipoVentaCobro::Instalar(); }
    void TearDown() override { TAnticipoVenta::InstalarFabrica(nullptr); }

    void PrepararPedido(const std::string& ajustes = "", const std::string& filas = "") {
        Preparar(std::string(kAjustesPedido) + ajustes, std::string(kDatosPedido) + filas);
    }

    // Imports the order as the callers do: "" or the message.
    std::string Importar(const std::string& xml) { return Importar(xml, *query_); }
    static std::string Importar(const std::string& xml, db::Query& query) {
        pugi::xml_document doc;
        if (!doc.load_string(xml.c_str())) return "<documento no válido>";
        TPedidoCliente pedido;
        try {
            TXmlTransform::ImportarPedido(doc.child("prestashop").child("order"), query, pedido);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    // How many rows the committed tables hold.
    std::string Cuenta(const std::string& tabla, const std::string& donde = "") {
        return Fila("SELECT COUNT(*) FROM " + tabla + (donde.empty() ? "" : " WHERE " + donde));
    }
    // Orders, delivery notes, order links, customers and customer links.
    std::string Huella() {
        return Cuenta("SALIDAALMACEN", "TIPO_ = 9") + "|" + Cuenta("SALIDAALMACEN", "TIPO_ = 10") + "|" +
               Cuenta("PS_PEDIDO") + "|" + Cuenta("CLIENTE") + "|" + Cuenta("PS_CLIENTE") + "|" +
               Cuenta("VTOANTICOBRO");
    }
};

}  // namespace pedidoprueba
