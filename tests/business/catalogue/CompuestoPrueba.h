#pragma once
// Test frame for the composite articles: a database copy with the VAT
// types and the component articles the tests use, the caller's query and
// statement, and a reader of single values.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/rtl/Strings.h"
#include "tests/business/catalogue/ArticuloPrueba.h"
#include "tests/support/ErpDatabase.h"

namespace compuestoprueba {

// Three articles with their cost prices, two VAT types and a warehouse.
inline const char* const kArticulos = R"(
INSERT INTO IVA VALUES (21, 21, 5.2);
INSERT INTO IVA VALUES (10, 10, 1.4);
INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES ('C1', 'Queso', 21, 2, 4, 'S');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES ('C2', 'Vino', 21, 3.5, 7, 'N');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES ('C3', 'Pan', 10, 0.25, 1, 'S');
)";

class CompuestoTest : public ::testing::Test {
protected:
    void SetUp() override { t_.Exec(kArticulos); }

    // The first column of the first row as text, "NULL" or "<no row>".
    std::string Valor(const std::string& sql) {
        db::Query q(t_.Db(), t_.Tr());
        q.SQL().SetText(sql);
        q.Open();
        if (q.IsEmpty()) return "<no row>";
        return q.Fields(0).IsNull() ? "NULL" : rtl::TrimRight(q.Fields(0).AsString());
    }

    // The first column of the first row as a number (0 for NULL, -1 without
    // a row).
    double Numero(const std::string& sql) {
        db::Query q(t_.Db(), t_.Tr());
        q.SQL().SetText(sql);
        q.Open();
        return q.IsEmpty() ? -1 : q.Fields(0).AsFloat();
    }

    testsupport::TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
};

}  // namespace compuestoprueba
