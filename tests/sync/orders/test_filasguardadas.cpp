// What the pending-order jobs of both shops store, row by row: every table
// and counter of the ERP database that a few passes change (orders of new
// and returning customers, with and without an advance, discounts, notes,
// a guest, the customer updated from the order, an order not served) is
// compared with the rows the reference build stored for the same orders
// (tests/fixtures/pedidos/). A change to how an order is saved must keep
// each of them: keys, amounts, texts, empty texts and NULLs alike. Only the
// import's own clock (a time stamp of the day the test runs) is left out.
//
// After a change that is meant to store something else, the references are
// written again with SHOPBRIDGE_REGENERAR_FILAS=1 and the difference read
// before it is committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "business/receivables/AnticipoVentaCobro.h"
#include "platform/rtl/DateTime.h"
#include "sync/orders/ImportarPedidosPS.h"
#include "sync/orders/ImportarPedidosWC.h"
#include "tests/connectors/prestashop/PedidoPrueba.h"
#include "tests/connectors/woocommerce/PedidosWC.h"
#include "tests/sync/orders/PasadaWC.h"

namespace {

// A table's rows as texts, each "COLUMN=value|..." (a NULL "~", a text in
// quotes, a double with every digit).
using TFilas = std::vector<std::string>;
using TVolcado = std::map<std::string, TFilas>;

std::string Valor(db::Field& f, rtl::TDateTime reloj) {
    if (f.IsNull()) return "~";
    switch (f.DataType()) {
        case db::FieldType::Float:
        case db::FieldType::Double: {
            char texto[40];
            std::snprintf(texto, sizeof texto, "%.17g", f.AsFloat());
            return texto;
        }
        case db::FieldType::Date:
        case db::FieldType::Time:
        case db::FieldType::Timestamp:
            // The orders and the ground are dated long ago: a stamp of the
            // day the test runs is the import's clock.
            return f.AsDateTime() >= reloj ? "<reloj>" : f.AsString();
        case db::FieldType::Char:
        case db::FieldType::VarChar:
        case db::FieldType::TextBlob: {
            std::string t = "'";
            for (char c : f.AsString()) {
                if (c == '\n') t += "\\n";
                else if (c == '\r') t += "\\r";
                else if (c == '\\' || c == '\'') t += std::string("\\") + c;
                else t += c;
            }
            return t + "'";
        }
        case db::FieldType::BinaryBlob: {
            std::string t = "0x";
            char h[3];
            for (unsigned char c : f.AsString()) {
                std::snprintf(h, sizeof h, "%02x", c);
                t += h;
            }
            return t;
        }
        default: return f.AsString();
    }
}

// Every user table's rows, sorted, and the value of every counter.
TVolcado Volcar(db::Database& d, rtl::TDateTime reloj) {
    db::Transaction tr(d);
    tr.StartTransaction();
    TVolcado v;
    const auto tablas = esquemaprueba::Filas(d, tr,
                                             "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                             "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1");
    for (const std::string& tabla : tablas) {
        db::Query q(d, tr);
        q.SQL().SetText("SELECT * FROM \"" + tabla + "\"");
        q.Open();
        TFilas& filas = v[tabla];
        for (; !q.Eof(); q.Next()) {
            std::string fila;
            for (int i = 0; i < q.FieldCount(); ++i)
                fila += (i ? "|" : "") + q.Fields(i).FieldName() + "=" + Valor(q.Fields(i), reloj);
            filas.push_back(fila);
        }
        std::sort(filas.begin(), filas.end());
    }
    TFilas& contadores = v["<contadores>"];
    for (const std::string& g : esquemaprueba::Filas(
             d, tr, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                    "ORDER BY 1"))
        contadores.push_back(g + "=" +
                             esquemaprueba::Filas(d, tr, "SELECT GEN_ID(\"" + g + "\", 0) FROM RDB$DATABASE").at(0));
    tr.Commit();
    return v;
}

// What changed from `antes` to `despues`: per changed table, the rows gone
// ("- ") and the rows come ("+ "), each list sorted.
std::string Cambios(const TVolcado& antes, const TVolcado& despues) {
    std::string texto;
    for (const auto& [tabla, filas] : despues) {
        const auto it = antes.find(tabla);
        const TFilas vacia;
        const TFilas& previas = it == antes.end() ? vacia : it->second;
        TFilas idas, venidas;
        std::set_difference(previas.begin(), previas.end(), filas.begin(), filas.end(), std::back_inserter(idas));
        std::set_difference(filas.begin(), filas.end(), previas.begin(), previas.end(), std::back_inserter(venidas));
        if (idas.empty() && venidas.empty()) continue;
        texto += "== " + tabla + "\n";
        for (const auto& f : idas) texto += "- " + f + "\n";
        for (const auto& f : venidas) texto += "+ " + f + "\n";
    }
    for (const auto& [tabla, filas] : antes)
        if (!despues.count(tabla)) texto += "== " + tabla + " (borrada)\n";
    return texto;
}

std::string Referencia(const std::string& nombre) {
    return std::string(SHOPBRIDGE_FIXTURES_DIR) + "/pedidos/" + nombre;
}

// The stored changes against the reference file, or the reference written
// when asked for.
void Comparar(const std::string& cambios, const std::string& nombre) {
    const std::string ruta = Referencia(nombre);
    if (std::getenv("SHOPBRIDGE_REGENERAR_FILAS")) {
        std::ofstream(ruta, std::ios::binary) << cambios;
        GTEST_SKIP() << "reference written: " << ruta;
    }
    std::ifstream in(ruta, std::ios::binary);
    ASSERT_TRUE(in) << "no reference " << ruta;
    std::stringstream esperado;
    esperado << in.rdbuf();
    if (cambios == esperado.str()) return;
    // Only the lines that differ: a dump holds some hundred long rows.
    auto lineas = [](const std::string& texto) {
        std::vector<std::string> l;
        std::istringstream s(texto);
        for (std::string linea; std::getline(s, linea);) l.push_back(linea);
        std::sort(l.begin(), l.end());
        return l;
    };
    const std::vector<std::string> ahora = lineas(cambios), antes = lineas(esperado.str());
    std::vector<std::string> faltan, sobran;
    std::set_difference(antes.begin(), antes.end(), ahora.begin(), ahora.end(), std::back_inserter(faltan));
    std::set_difference(ahora.begin(), ahora.end(), antes.begin(), antes.end(), std::back_inserter(sobran));
    std::string texto;
    for (const auto& l : faltan) texto += "\n  reference only: " + l;
    for (const auto& l : sobran) texto += "\n  stored only:    " + l;
    ADD_FAILURE() << "the stored rows differ from " << ruta << " (same lines, another order, if none below):" << texto;
}

// The start of the day the test runs: no stamp of the ground is that late.
rtl::TDateTime Hoy() { return rtl::TDateTime(std::floor(static_cast<double>(rtl::Now()))); }

// ------------------------------------------------------------- PrestaShop

class FilasGuardadasPS : public pedidoprueba::PedidoPrueba {
protected:
    // The shop's orders: id, customer (with its address), module, and
    // whatever else changes from the template.
    struct TPedido {
        std::string id;
        std::string cliente;
        std::string modulo;
        std::map<std::string, std::string> cambios;
    };
    void Pedidos(const std::vector<TPedido>& pedidos) {
        shop_.Clear("orders");
        std::string xml = "<prestashop><orders>";
        for (const TPedido& p : pedidos) {
            std::map<std::string, std::string> c = p.cambios;
            const std::string direccion = p.cliente == "2" ? "5" : "6";
            c.insert({{"id_customer", p.cliente},
                      {"id_address_delivery", direccion},
                      {"id_address_invoice", direccion},
                      {"module", p.modulo}});
            const std::string x = pedidoprueba::Pedido(p.id, c);
            const size_t desde = x.find("<order>");
            xml += x.substr(desde, x.rfind("</prestashop>") - desde);
        }
        shop_.Seed(xml + "</orders></prestashop>");
    }
    void Ejecutar() {
        std::atomic<bool> parada{false};
        TImportarPedidosPS(*dm_, [] { return rtl::StrToDateTime("2024-03-01 18:30:00"); }).Ejecutar(parada);
    }
};

TEST_F(FilasGuardadasPS, EveryRowThePassesStoreIsTheReferences) {
    const rtl::TDateTime reloj = Hoy();
    PrepararPedido();
    dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
    dm_->AlmacenDB.Open();
    query_.reset();
    const TVolcado antes = Volcar(bd_->Db(), reloj);

    // Customer 3 new with an order that has notes in the shop (41), paid
    // by transfer (no advance), with a discount and a gift message;
    // customer 2 new with its first order and returning with its second,
    // both paid by card (an advance).
    Pedidos({{"41", "3", "ps_wirepayment",
              {{"total_discounts_tax_incl", "5.000000"}, {"gift_message", "Feliz cumpleaños"}}},
             {"201", "2", "ps_checkout", {}},
             {"202", "2", "ps_checkout", {{"fila2_incl", "13.310000"}, {"fila2_excl", "11.000000"}}}});
    Ejecutar();
    // Both customers returning, updated from their orders' addresses.
    Ajuste("PrestaShop", "ActualizarDatosCliente", "1");
    Pedidos({{"203", "2", "ps_checkout", {}}, {"204", "3", "ps_wirepayment", {}}});
    Ejecutar();
    // An order not served.
    Ajuste("PrestaShop", "ActualizarDatosCliente", "0");
    Ajuste("PrestaShop", "No servir pedidos", "1");
    Pedidos({{"205", "2", "ps_checkout", {}}});
    Ejecutar();

    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"),
              (std::vector<std::string>{"41", "201", "202", "203", "204", "205"}));
    Comparar(Cambios(antes, Volcar(bd_->Db(), reloj)), "filas_ps.txt");
}

// ------------------------------------------------------------ WooCommerce

class FilasGuardadasWC : public pedidoswc::PasadaWC {};

TEST_F(FilasGuardadasWC, EveryRowThePassesStoreIsTheReferences) {
    const rtl::TDateTime reloj = Hoy();
    Preparar("Pedido minimo=1000\nPerfilRE=recargo\n");
    dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
    dm_->AlmacenDB.Open();
    query_.reset();
    const TVolcado antes = Volcar(bd_->Db(), reloj);

    // A guest paying by transfer (an advance); shop customer 7 new, then
    // returning and paying cash on delivery (no advance), with a note and a
    // coupon; shop customer 8 new, its role with surcharge.
    Rol(8, "recargo");
    nlohmann::ordered_json cod = pedidoswc::Pedido(1003, 7);
    cod["payment_method"] = "cod";
    cod["customer_note"] = "Por la tarde";
    cod["coupon_lines"] = nlohmann::json::array({{{"code", "A"}, {"discount", "1.00"}}});
    nlohmann::ordered_json otro = pedidoswc::Pedido(1004, 8);
    otro["billing"]["email"] = "claire@example.com";
    Pedidos({pedidoswc::Pedido(1001, 0), pedidoswc::Pedido(1002, 7), cod, otro});
    Ejecutar();
    // The customers updated from their orders; a guest again.
    Ajuste("PrestaShop", "ActualizarDatosCliente", "1");
    Pedidos({pedidoswc::Pedido(1005, 7), pedidoswc::Pedido(1006, 8), pedidoswc::Pedido(1007, 0)});
    Ejecutar();
    // An order not served.
    Ajuste("PrestaShop", "ActualizarDatosCliente", "0");
    Ajuste("PrestaShop", "No servir pedidos", "1");
    Pedidos({pedidoswc::Pedido(1008, 7)});
    Ejecutar();

    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"),
              (std::vector<std::string>{"1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008"}));
    Comparar(Cambios(antes, Volcar(bd_->Db(), reloj)), "filas_wc.txt");
}

}  // namespace
