#pragma once
// Helpers shared by the receivables tests: a reporter that records the
// warnings it is given, the text of one stored value, and the document
// tables of the sales, purchase and point-of-sale sides that the fixtures do
// not hold, created in the test's own database copy.
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Reporter.h"
#include "tests/support/ErpDatabase.h"

namespace ayudas {

class AvisosCapturados : public rtl::StderrReporter {
public:
    AvisosCapturados() : anterior_(rtl::SetReporter(this)) {}
    ~AvisosCapturados() override { rtl::SetReporter(anterior_ == this ? nullptr : anterior_); }
    void Warning(const std::string& title, const std::string& text) override {
        titulos.push_back(title);
        textos.push_back(text);
    }
    std::vector<std::string> titulos, textos;

private:
    rtl::Reporter* anterior_;
};

// The first column of the first row as text, "<NULL>" for NULL, "" for no row.
inline std::string Valor(testsupport::TestDatabase& t, const std::string& expresion, const std::string& desde) {
    return t.Scalar("SELECT COALESCE(CAST(" + expresion + " AS VARCHAR(300)), '<NULL>') FROM " + desde);
}

// Minimal document tables: the columns the receivables read of them. A table
// the ERP fixtures already hold is left as it is.
inline void TablasDocumentos(testsupport::TestDatabase& t) {
    const std::pair<const char*, const char*> tablas[] = {
        {"FACTURA", "CREATE TABLE FACTURA (SERIE_ INTEGER, FACTURA_ INTEGER, CAJA_ INTEGER, FECHACIERRE TIMESTAMP, "
                    "FECHA_APERTURA TIMESTAMP, SERIEFRA_RECTIFICADA_ INTEGER, NUMFRA_RECTIFICADA_ INTEGER)"},
        {"TICKET", "CREATE TABLE TICKET (CAJA_ INTEGER, SERIE_ INTEGER, TICKET_ INTEGER, FECHACIERRE TIMESTAMP, "
                   "FECHA_APERTURA TIMESTAMP)"},
        {"FACTURACOMPRA", "CREATE TABLE FACTURACOMPRA (SERIEFAC_ INTEGER, FACTURA_ INTEGER, FECHA TIMESTAMP, "
                          "REFERENCIA VARCHAR(40))"},
        {"SALIDAALMACEN", "CREATE TABLE SALIDAALMACEN (TIPO_ SMALLINT, SERIE_ INTEGER, NUMEROSALIDA_ INTEGER, "
                          "FECHA TIMESTAMP, CLIENTE_ INTEGER, TOTAL DOUBLE PRECISION)"},
        {"ENTRADAALMACEN", "CREATE TABLE ENTRADAALMACEN (TIPO_ SMALLINT, SERIE_ INTEGER, NUMEROENTRADA_ INTEGER, "
                           "FECHA TIMESTAMP)"},
        {"PROVEEDOR", "CREATE TABLE PROVEEDOR (PROVEEDOR_ VARCHAR(10), NOMBRE VARCHAR(100), "
                      "CTACONANTICIPOS VARCHAR(20))"},
    };
    for (const auto& [nombre, sql] : tablas) {
        const std::string existe = t.Scalar(
            std::string("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '") + nombre + "'");
        if (existe == "0") t.Exec(sql);
    }
}

}  // namespace ayudas
