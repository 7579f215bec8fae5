#pragma once
// The ground of the order-import tests: a data module pointed at the
// WooCommerce stand-in over HTTPS, an ERP database with the connector schema
// and the master data an order needs (series 1, warehouse A01, VAT 21 % and
// 10 % with their surcharges and 0 %, payment modules "bacs" (paid, an
// advance) and "cod", shipping method "flat_rate", the default customer
// 9000, articles CAM (variants S and M linked as variations 1202/1203), LIB,
// TAZ and the fee article COM, linked as products 1201, 1210, 1220), and an
// order object built like the shop's.
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "business/sales/PedidoCliente.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "tests/shopdata/TiendaPrueba.h"

namespace pedidoswc {

inline const char* const kMaestros = R"(
INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);
INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 10, 1.4);
INSERT INTO IVA (IVA_, IVA, REC) VALUES (4, 0, 0);
INSERT INTO SERIE (SERIE_, SIGALBARANVENTA, INIALBARANVENTA, SIGPEDIDOVENTA) VALUES (1, 1, 1, 1);
INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central');
INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (3, 'Transferencia');
INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (4, 'Contra reembolso');
INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_, ANTICIPO) VALUES ('bacs', 3, 'S');
INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_, ANTICIPO) VALUES ('cod', 4, 'N');
INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION) VALUES (5, 'C', 'Cobro tienda');
INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('MRW', 'Mensajería');
INSERT INTO PS_FORMAENVIO (COD_ENVIO, FORMAENVIO_) VALUES ('flat_rate', 'MRW');
INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, PROVINCIA, CONRECARGO) VALUES (9000, 'Clientes web', 'S', 'Álava', 'N');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('CAM', 'Camiseta', 1, 1, 'S');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('LIB', 'Libro', 2, 1, 'S');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('TAZ', 'Taza', 1, 1, 'S');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('COM', 'Comisión', 1, 1, 'N');
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, SINCRONIZADO_ARTALM) VALUES ('CAM', 'A01', 10, 'S');
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, SINCRONIZADO_ARTALM) VALUES ('LIB', 'A01', 10, 'S');
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, SINCRONIZADO_ARTALM) VALUES ('TAZ', 'A01', 10, 'S');
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'S', 'Pequeña', 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'M', 'Mediana', 2);
INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'TALLA');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'CAM');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (2, 'CAM');
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'S', 1, 'CAM');
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'M', 2, 'CAM');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, FECHA) VALUES (1201, 'CAM', 'S', '2024-01-01 00:00:00');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, FECHA) VALUES (1210, 'LIB', 'S', '2024-01-01 00:00:00');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, FECHA) VALUES (1220, 'TAZ', 'S', '2024-01-01 00:00:00');
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (1202, 1, 'CAM');
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (1203, 2, 'CAM');
)";

// A line as the shop sends it: amounts as strings, the price a number.
inline nlohmann::json Linea(int producto, int variacion, int cantidad, double precio, const std::string& total,
                            std::initializer_list<const char*> tasas) {
    nlohmann::json t = nlohmann::json::array();
    int n = 1;
    for (const char* x : tasas) t.push_back({{"id", n++}, {"total", x}, {"subtotal", x}});
    return {{"id", 500 + producto % 100}, {"name", "Artículo " + std::to_string(producto)},
            {"product_id", producto},     {"variation_id", variacion},
            {"quantity", cantidad},       {"price", precio},
            {"total", total},             {"taxes", t},
            {"meta_data", nlohmann::json::array()}};
}

// Sets the order's total to what its lines, shipping and fees add up to with
// their taxes, as the shop does after a change of an amount.
inline void Cuadrar(nlohmann::json& p) {
    if (!p.is_object()) return;
    double suma = 0;
    for (const char* lista : {"line_items", "shipping_lines", "fee_lines"}) {
        if (!p.contains(lista) || !p[lista].is_array()) continue;
        for (const auto& e : p[lista]) {
            suma += std::stod(e.at("total").get<std::string>());
            for (const auto& t : e.at("taxes")) suma += std::stod(t.at("total").get<std::string>());
        }
    }
    char texto[32];
    std::snprintf(texto, sizeof texto, "%.2f", suma);
    p["total"] = texto;
}

// An order of the shop: two simple lines, one variation, one fee, shipping
// 10.00 with 2.10 tax, paid by transfer ("bacs"), customer account `cliente`
// ("0": a guest).
inline nlohmann::json Pedido(int id, int cliente) {
    nlohmann::json direccion = {{"first_name", "Nerea"}, {"last_name", "Ibáñez"},
                                {"company", ""},         {"address_1", "Calle Mayor 12"},
                                {"address_2", "3º B"},   {"city", "Madrid"},
                                {"state", "M"},          {"postcode", "28013"},
                                {"country", "ES"},       {"phone", "910000111"}};
    nlohmann::json facturacion = direccion;
    facturacion["email"] = "nerea@example.com";
    return {
        {"id", id},
        {"status", "processing"},
        {"date_created", "2024-03-01T18:20:00"},
        {"customer_id", cliente},
        {"order_key", "wc_order_" + std::to_string(id) + "abc"},
        {"billing", facturacion},
        {"shipping", direccion},
        {"payment_method", "bacs"},
        {"customer_note", ""},
        {"total", "70.71"},
        {"meta_data", nlohmann::json::array({{{"id", 1}, {"key", "_billing_nif"}, {"value", "12345678Z"}}})},
        {"line_items", nlohmann::json::array({Linea(1210, 0, 2, 10, "20.00", {"2.00"}),
                                             Linea(1220, 0, 1, 8.26, "8.26", {"1.73"}),
                                             Linea(1201, 1203, 1, 20, "20.00", {"4.20"})})},
        {"fee_lines",
         nlohmann::json::array({{{"id", 9}, {"name", "Pago contra reembolso"}, {"amount", "2"}, {"total", "2.00"},
                                 {"taxes", nlohmann::json::array({{{"id", 1}, {"total", "0.42"}}})}}})},
        {"shipping_lines",
         nlohmann::json::array({{{"id", 7}, {"method_id", "flat_rate"}, {"total", "10.00"},
                                 {"taxes", nlohmann::json::array({{{"id", 1}, {"total", "2.10"}}})}}})},
        {"tax_lines", nlohmann::json::array()},
        {"coupon_lines", nlohmann::json::array()},
    };
}

class PedidosWC : public tiendaprueba::TiendaPrueba {
protected:
    // Settings of an import: series 1, warehouse A01, default customer 9000,
    // fee article COM, concept 5; `extra` adds lines to "[PrestaShop]".
    void Preparar(const std::string& extra = "", const std::string& filas = "") {
        CrearWC(tienda_, "Serie PrestaShop=1\nAlmacen PrestaShop=A01\nArtComisiones=COM\nConceptoCobro=5\n");
        Ajuste("WooCommerce", "Cliente Defecto", "9000");
        for (size_t pos = 0, fin; pos < extra.size(); pos = fin + 1) {
            fin = extra.find('\n', pos);
            if (fin == std::string::npos) fin = extra.size();
            const std::string linea = extra.substr(pos, fin - pos);
            const size_t igual = linea.find('=');
            if (igual != std::string::npos) Ajuste("PrestaShop", linea.substr(0, igual), linea.substr(igual + 1));
        }
        query_.reset();
        bd_.reset();
        CrearBase(std::string(kMaestros) + filas);
    }
    // Imports the order with a new order object; the order's series and
    // number as "serie/numero".
    std::string Importar(const nlohmann::json& pedido) {
        TPedidoCliente p;
        TJsonTransform::ImportarPedido(pedido, *query_, p);
        return std::to_string(p.GetSerie().GetCodigo()) + "/" + std::to_string(p.GetNumero());
    }
    // The message of a failed import ("" when it succeeded).
    std::string Fallo(const nlohmann::json& pedido) {
        try {
            Importar(pedido);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    std::string Uno(const std::string& sql) {
        auto f = Filas(sql);
        return f.empty() ? "<ninguna>" : f.front();
    }
    // What an import may have written: customers, links, documents, lines,
    // advances, delivery addresses.
    std::string Escrito() {
        return Uno("SELECT (SELECT COUNT(*) FROM CLIENTE) || ' ' || (SELECT COUNT(*) FROM PS_CLIENTE) || ' ' || "
                   "(SELECT COUNT(*) FROM DIRECCIONENVIO) || ' ' || (SELECT COUNT(*) FROM SALIDAALMACEN) || ' ' || "
                   "(SELECT COUNT(*) FROM LINEASALIDA) || ' ' || (SELECT COUNT(*) FROM VTOANTICOBRO) || ' ' || "
                   "(SELECT COUNT(*) FROM PS_PEDIDO) FROM RDB$DATABASE");
    }

    // Gives the shop customer a role.
    void Rol(int64_t cliente, const std::string& rol) {
        auto c = tienda_.shop->Item("customers", cliente);
        ASSERT_TRUE(c);
        (*c)["role"] = rol;
        tienda_.shop->Put("customers", *c);
    }
    // Whether a warning (level 1) containing the text was logged.
    bool Aviso(const std::string& texto) const {
        for (const auto& r : Log())
            if (r.nivel == 1 && r.mensaje.find(texto) != std::string::npos) return true;
        return false;
    }

    tiendaprueba::TiendaWC tienda_;
};

}  // namespace pedidoswc
