// The stock and served-quantity ledger over seeded random sequences of the
// document operations of sales and purchases, on one embedded database per
// sequence: orders inserted and served (whole or line by line), delivery
// note lines changed in quantity or lot, added and removed, notes and
// orders loaded twice and both copies saved, invoices made and deleted,
// notes deleted, purchase notes received, reverted, changed and deleted,
// purchase orders received, and return lines; stale copies of notes that
// give back, take or delete their stock after another copy saved; direct
// invoices of both sides made and deleted (also after another copy changed
// their note); the point of sale's tickets sold, returned, changed and
// deleted (a stale copy too) between notes of the same articles; new notes
// holding a typed line that serve an order, and two copies of them; stale
// note copies saved after their order's renumbering; parked tickets read by
// two terminals; kept copies of documents that are gone; plain, lot and
// boxed articles, a cap whose colour variants have no factor, two
// warehouses and every "Propiedades dinamicas" value.
//
// After every step the stored rows must agree: each article's and
// variant's stock per warehouse is its start minus what the stored sales
// notes with their stock out hold, plus what the stored purchase notes
// with their stock in hold, minus what the stored tickets hold (a stored
// ticket's goods are out); each order line's served quantity is what the
// note lines referencing it hold; a note line that counts a served quantity
// counts all of it; every reference row has its mirror and links existing
// lines of one article; a note line serving an order line carries its
// price (typed lines are priced apart); every line belongs to a stored
// document; no property-value row of the tickets' tables is left without
// its line.
//
// A few sequences run always. LEDGER_SEEDS=N runs N more (from
// LEDGER_FIRST_SEED, 1000 unless given), LEDGER_STEPS sets their length,
// and LEDGER_SEED=S replays one sequence. A failing sequence prints its
// seed, the step that broke the ledger and every step before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Serie.h"
#include "business/pos/Ticket.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/EntradaAlmacen.h"
#include "business/purchases/FacturaDirectaEntrada.h"
#include "business/purchases/FacturaEntradaAlmacen.h"
#include "business/purchases/Proveedor.h"
#include "business/receivables/Caja.h"
#include "business/receivables/Turno.h"
#include "business/sales/AlbaranVenta.h"
#include "business/sales/FacturaDirectaSalida.h"
#include "business/sales/FacturaSalidaAlmacen.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/LineaVenta.h"
#include "business/sales/PedidoCliente.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "tests/business/sales/VentasPrueba.h"
#include "tests/support/ErpDatabase.h"
#include "tests/support/TodasLasFilas.h"

using testsupport::TestDatabase;

namespace libroexistencias {

// The connector settings a step sets before it runs.
class Contexto : public ventasprueba::ContextoVentas {
public:
    std::string LeerAjuste(const std::string&, const std::string& clave, const std::string& defecto) const override {
        auto it = ajustes.find(clave);
        return it == ajustes.end() ? defecto : it->second;
    }
    std::map<std::string, std::string> ajustes;
};

// Questions take their default, errors are kept quiet: a refused step is
// rolled back and the sequence goes on.
class Silencio : public rtl::Reporter {
public:
    Silencio() : anterior_(rtl::SetReporter(this)) {}
    ~Silencio() override { rtl::SetReporter(anterior_ == this ? nullptr : anterior_); }
    void Error(const std::string&, const std::string&, const std::string&) override {}
    void Warning(const std::string&, const std::string&) override {}
    void Info(const std::string&, const std::string&) override {}
    rtl::Answer Ask(const std::string&, const std::string&, rtl::Answer d, bool) override { return d; }

private:
    rtl::Reporter* anterior_;
};

// A book (plain), a box of 6 glasses (plain, counted in boxes), a shirt in
// lots and a wine in lots counted in boxes of 6; two warehouses with stock
// of everything; a customer and a supplier.
const char* kDatos =
    "INSERT INTO SERIE (SERIE_, SIGALBARANVENTA, INIALBARANVENTA, SIGPEDIDOVENTA, SIGUIENTEFACTURA, "
    "INIFACTURAVENTA, SIGALBARANCOMPRA, INIALBARANCOMPRA, SIGPEDIDOCOMPRA, SIGFACTURACOMPRA, INIFACTURACOMPRA) "
    "VALUES (1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);"
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DEBE, HABER, SALDO) VALUES (6001, 'Ana Pérez', 0, 0, 0);"
    "INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, TIPOIVA, CEE, TIPOOPER, TIPORETENCION, ACTIVO) "
    "VALUES ('P001', 'Suministros Norte', 1, 'N', '01', 0, 'S');"
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central');"
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A02', 'Puerto');"
    "INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);"
    "INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, SEXAGESIMAL, PORCAJAS) VALUES ('CJ', 'Cajas', 'N', 'S');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, FACTOR, FACTORCOMPRA, AFECTA_STOCK) "
    "VALUES ('LIB', 'Libro', 1, 1, 1, 1, 'S');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, FACTOR, FACTORCOMPRA, AFECTA_STOCK, MAGNITUD_) "
    "VALUES ('VAS', 'Vasos', 1, 1, 6, 6, 'S', 'CJ');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, FACTOR, FACTORCOMPRA, AFECTA_STOCK) "
    "VALUES ('CAM', 'Camisa', 1, 1, 1, 1, 'S');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, FACTOR, FACTORCOMPRA, AFECTA_STOCK, MAGNITUD_) "
    "VALUES ('VIN', 'Vino', 1, 1, 6, 6, 'S', 'CJ');"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESDINAMICOS) VALUES ('LOTE', 'Lote', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('LOTE', 'L1', 'L1', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('LOTE', 'L2', 'L2', 2);"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'LOTE');"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('VIN', 'LOTE');"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FACTORCOMPRA) VALUES (1, 'CAM', 1, 1);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FACTORCOMPRA) VALUES (2, 'CAM', 1, 1);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FACTORCOMPRA) VALUES (1, 'VIN', 6, 6);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FACTORCOMPRA) VALUES (2, 'VIN', 6, 6);"
    // A cap (its unit 2 caps) in two colours, variants of fixed values that
    // carry no sales factor (0).
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, FACTOR, FACTORCOMPRA, AFECTA_STOCK) "
    "VALUES ('GOR', 'Gorra', 1, 1, 2, 2, 'S');"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'ROJO', 'Rojo', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'AZUL', 'Azul', 2);"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('GOR', 'COLOR');"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FACTORCOMPRA) VALUES (1, 'GOR', 0, 2);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FACTORCOMPRA) VALUES (2, 'GOR', 0, 2);"
    "INSERT INTO DESG_PROP_VAL VALUES ('COLOR', 'ROJO', 1, 'GOR');"
    "INSERT INTO DESG_PROP_VAL VALUES ('COLOR', 'AZUL', 2, 'GOR');"
    "INSERT INTO DESG_PROP_VAL VALUES ('LOTE', 'L1', 1, 'CAM');"
    "INSERT INTO DESG_PROP_VAL VALUES ('LOTE', 'L2', 2, 'CAM');"
    "INSERT INTO DESG_PROP_VAL VALUES ('LOTE', 'L1', 1, 'VIN');"
    "INSERT INTO DESG_PROP_VAL VALUES ('LOTE', 'L2', 2, 'VIN');"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) SELECT A.ARTICULO_, W.ALMACEN_, 100 FROM ARTICULO A "
    "CROSS JOIN ALMACEN W;"
    // Lot 1 older than lot 2, small enough for an allocation to run short.
    "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK, EXMIN, EXMAX, DESGFECHAALTA) "
    "SELECT W.ALMACEN_, D.DESGLOSE_, D.ARTICULO_, IIF(D.DESGLOSE_ = 1, 8, 15) * COALESCE(NULLIF(D.FACTOR, 0), 1), 0, 0, "
    "IIF(D.DESGLOSE_ = 1, TIMESTAMP '2024-01-10 10:00:00', TIMESTAMP '2024-06-10 10:00:00') FROM DESGLOSE D "
    "CROSS JOIN ALMACEN W;";

const char* const kArticulos[] = {"LIB", "VAS", "CAM", "VIN"};
const char* const kAlmacenes[] = {"A01", "A02"};

// Units per line unit, on both sides (sales and purchase factors agree here).
double Factor(const std::string& articulo) { return articulo == "VAS" || articulo == "VIN" ? 6 : 1; }
// A ticket counts a plain article whose unit is the box by boxes; a lot
// goes by its variant's factor, out of the article's row and the lot's; a
// variant without a factor (the cap's colours) takes the article's factor
// out of the variant's row only.
double FactorTicket(const std::string& articulo, bool lote = false) {
    if (articulo == "GOR") return lote ? 2 : 0;
    return articulo == "VIN" ? 6 : 1;
}
// Sold by lot (or, the cap, by colour: variants 1 and 2 alike).
bool EnLotes(const std::string& articulo) { return articulo == "CAM" || articulo == "VIN" || articulo == "GOR"; }

// Rows of a query as texts.
std::vector<std::vector<std::string>> Filas(TestDatabase& t, const std::string& sql, int columnas) {
    auto q = t.NewQuery();
    q->SQL().Add(sql);
    q->Open();
    std::vector<std::vector<std::string>> filas;
    for (q->First(); !q->Eof(); q->Next()) {
        std::vector<std::string> f;
        for (int i = 0; i < columnas; ++i) f.push_back(q->Fields(i).AsString());
        filas.push_back(std::move(f));
    }
    q->Close();
    return filas;
}

double Numero(const std::string& texto) { return texto.empty() ? 0 : std::stod(texto); }

std::string Texto(double v) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%.4g", v);
    return texto;
}

// The stock rows keyed by article, warehouse and variant (0: the article's
// own row).
using Clave = std::tuple<std::string, std::string, int>;

std::map<Clave, double> Existencias(TestDatabase& t) {
    std::map<Clave, double> e;
    for (const auto& f : Filas(t, "SELECT ARTICULO_, ALMACEN_, STOCK FROM ARTALMACEN", 3))
        e[{f[0], f[1], 0}] = Numero(f[2]);
    for (const auto& f : Filas(t, "SELECT ARTICULO_, ALMACEN_, DESGLOSE_, STOCK FROM DESG_ALMACEN", 4))
        e[{f[0], f[1], std::stoi(f[2])}] = Numero(f[3]);
    return e;
}

// What the ledger of the stored rows says is wrong ("" when nothing).
std::string Descuadres(TestDatabase& t, const std::map<Clave, double>& inicio) {
    std::string fallos;
    // Stock: the start, minus the sales notes whose goods are out, plus the
    // purchase notes whose goods are in; a line of a lot moves the
    // article's row and its lot's.
    std::map<Clave, double> esperado = inicio;
    auto mover = [&](const std::string& sql, double signo) {
        for (const auto& f : Filas(t, sql, 4)) {
            const double unidades = Numero(f[3]) * Factor(f[0]) * signo;
            esperado[{f[0], f[1], 0}] += unidades;
            if (!f[2].empty() && f[2] != "0") esperado[{f[0], f[1], std::stoi(f[2])}] += unidades;
        }
    };
    mover("SELECT L.ARTICULO_, S.ALMACEN_, V.DESGLOSE_, L.CANTIDAD FROM LINEASALIDA L JOIN SALIDAALMACEN S ON "
          "S.TIPO_=L.TIPO_ AND S.SERIE_=L.SERIE_ AND S.NUMEROSALIDA_=L.NUMERO_ LEFT JOIN VAL_PROP_LIN_SAL V ON "
          "V.TIPO_=L.TIPO_ AND V.SERIE_=L.SERIE_ AND V.NUMERO_=L.NUMERO_ AND V.NUM_LIN=L.NUM_LIN WHERE S.TIPO_=10 AND "
          "S.STOCK='S'",
          -1);
    mover("SELECT L.ARTICULO_, E.ALMACEN_, V.DESGLOSE_, L.CANTIDAD FROM LINEAENTRADA L JOIN ENTRADAALMACEN E ON "
          "E.TIPO_=L.TIPO_ AND E.SERIE_=L.SERIE_ AND E.NUMEROENTRADA_=L.NUMERO_ LEFT JOIN VAL_PROP_LIN_ENT V ON "
          "V.TIPO_=L.TIPO_ AND V.SERIE_=L.SERIE_ AND V.NUMERO_=L.NUMERO_ AND V.NUM_LIN=L.NUM_LIN WHERE E.TIPO_=10 AND "
          "E.STOCK='S'",
          1);
    // Every stored ticket's goods are out, from its till's warehouse.
    for (const auto& f : Filas(t, "SELECT L.ARTICULO_, T.ALMACEN_, V.DESGLOSE_, L.CANTIDAD FROM LINEAVENTA L JOIN "
                                  "TICKET T ON T.TICKET_=L.TICKET_ AND T.SERIE_=L.SERIE_ LEFT JOIN VAL_PROP_LINEAVENTA V "
                                  "ON V.TICKET_=L.TICKET_ AND V.SERIE_=L.SERIE_ AND V.NUM_LIN=L.NUM_LIN",
                               4)) {
        esperado[{f[0], f[1], 0}] -= Numero(f[3]) * FactorTicket(f[0]);
        if (!f[2].empty() && f[2] != "0") esperado[{f[0], f[1], std::stoi(f[2])}] -= Numero(f[3]) * FactorTicket(f[0], true);
    }
    const std::map<Clave, double> real = Existencias(t);
    for (const auto& [clave, valor] : esperado) {
        const auto it = real.find(clave);
        const double hay = it == real.end() ? 0 : it->second;
        if (std::abs(hay - valor) > 0.01)
            fallos += "existencias " + std::get<0>(clave) + "/" + std::get<1>(clave) + "/lote " +
                      std::to_string(std::get<2>(clave)) + ": " + Texto(hay) + ", los documentos dicen " +
                      Texto(valor) + "\n";
    }
    for (const auto& [clave, valor] : real)
        if (!esperado.count(clave)) fallos += "fila de existencias nueva " + std::get<0>(clave) + "\n";

    // The property values of the tickets' lines belong to lines.
    const std::pair<const char*, const char*> valores[] = {
        {"VAL_PROP_LINEAVENTA", "LINEAVENTA"},
        {"VAL_PROP_LINEAVENTA_APARCADO", "LINEAVENTA_APARCADO"},
        {"VAL_PROP_LINEAVENTA_TEMP", "LINEAVENTA_TEMP"},
    };
    for (const auto& [tabla, lineas] : valores)
        for (const auto& f : Filas(t, std::string("SELECT V.TICKET_, V.SERIE_, V.NUM_LIN FROM ") + tabla +
                                          " V WHERE NOT EXISTS (SELECT 1 FROM " + lineas +
                                          " L WHERE L.TICKET_=V.TICKET_ AND L.SERIE_=V.SERIE_ AND L.NUM_LIN=V.NUM_LIN)",
                                      3))
            fallos += std::string(tabla) + " " + f[1] + "/" + f[0] + " línea " + f[2] + " sin su línea\n";

    // Served quantities, on both sides: each order line serves what the
    // note lines referencing it hold.
    for (const char* lado : {"SALIDA", "ENTRADA"}) {
        const std::string l = std::string("LINEA") + lado, r = std::string("REFERENCIAS") + lado;
        for (const auto& f : Filas(t,
                                   "SELECT P.NUMERO_, P.NUM_LIN, COALESCE(P.CANT_SERVIDA, 0), (SELECT COALESCE(SUM(N.CANTIDAD), 0) "
                                   "FROM " + r + " R JOIN " + l + " N ON N.TIPO_=R.TIPO_ AND N.SERIE_=R.SERIE_ AND "
                                   "N.NUMERO_=R.NUMERO_ AND N.NUM_LIN=R.NUM_LIN WHERE R.TIPO_=10 AND R.TIPO_REF=P.TIPO_ "
                                   "AND R.SERIE_REF=P.SERIE_ AND R.NUMERO_REF=P.NUMERO_ AND R.NUM_LIN_REF=P.NUM_LIN) FROM " +
                                       l + " P WHERE P.TIPO_=9",
                                   4))
            if (std::abs(Numero(f[2]) - Numero(f[3])) > 1e-6)
                fallos += std::string("pedido ") + lado + " " + f[0] + " línea " + f[1] + ": servida " +
                          Texto(Numero(f[2])) + ", sus líneas de albarán suman " + Texto(Numero(f[3])) + "\n";
        // Every line belongs to a stored document.
        const std::string cabecera = std::string(lado) == "SALIDA" ? "SALIDAALMACEN H WHERE H.NUMEROSALIDA_"
                                                                   : "ENTRADAALMACEN H WHERE H.NUMEROENTRADA_";
        for (const auto& f : Filas(t, "SELECT L.TIPO_, L.NUMERO_, L.NUM_LIN FROM " + l + " L WHERE NOT EXISTS (SELECT 1 "
                                      "FROM " + cabecera + "=L.NUMERO_ AND H.SERIE_=L.SERIE_ AND H.TIPO_=L.TIPO_)",
                                   3))
            fallos += std::string("línea ") + lado + " " + f[0] + "/" + f[1] + "/" + f[2] + " sin su documento\n";
        // A note line serving an order line was made from it: it carries its
        // price (typed lines are priced apart, and never take over a link).
        for (const auto& f : Filas(t, "SELECT R.NUMERO_ || '/' || R.NUM_LIN || '>' || R.NUMERO_REF || '/' || "
                                      "R.NUM_LIN_REF FROM " + r + " R JOIN " + l + " N ON N.TIPO_=R.TIPO_ AND "
                                      "N.SERIE_=R.SERIE_ AND N.NUMERO_=R.NUMERO_ AND N.NUM_LIN=R.NUM_LIN JOIN " + l +
                                      " P ON P.TIPO_=R.TIPO_REF AND P.SERIE_=R.SERIE_REF AND P.NUMERO_=R.NUMERO_REF AND "
                                      "P.NUM_LIN=R.NUM_LIN_REF WHERE R.TIPO_=10 AND R.TIPO_REF=9 AND R.ES=R.ES_REF AND "
                                      "ABS(N.PRECIO - P.PRECIO) > 0.000001",
                                   1))
            fallos += std::string("albarán ") + lado + " " + f[0] + ": una línea de otro precio que su línea de pedido\n";
        // A note line that counts a served quantity counts all of it.
        for (const auto& f : Filas(t, "SELECT NUMERO_, NUM_LIN, CANTIDAD, CANT_SERVIDA FROM " + l +
                                          " WHERE TIPO_=10 AND COALESCE(CANT_SERVIDA, 0) <> 0 AND ABS(CANT_SERVIDA - "
                                          "CANTIDAD) > 0.000001",
                                      4))
            fallos += std::string("albarán ") + lado + " " + f[0] + " línea " + f[1] + ": cantidad " + f[2] +
                      ", servida " + f[3] + "\n";
        // Every reference row has its mirror, points at lines that exist and
        // links lines of one article.
        for (const auto& f : Filas(t,
                                   "SELECT R.TIPO_ || '/' || R.NUMERO_ || '/' || R.NUM_LIN || '>' || R.TIPO_REF || '/' || "
                                   "R.NUMERO_REF || '/' || R.NUM_LIN_REF || R.ES || R.ES_REF, "
                                   "IIF(EXISTS(SELECT 1 FROM " + l + " X WHERE X.TIPO_=R.TIPO_ AND X.SERIE_=R.SERIE_ AND "
                                   "X.NUMERO_=R.NUMERO_ AND X.NUM_LIN=R.NUM_LIN), 1, 0), "
                                   "IIF(EXISTS(SELECT 1 FROM LINEASALIDA X WHERE R.ES_REF='S' AND X.TIPO_=R.TIPO_REF AND "
                                   "X.SERIE_=R.SERIE_REF AND X.NUMERO_=R.NUMERO_REF AND X.NUM_LIN=R.NUM_LIN_REF) OR "
                                   "EXISTS(SELECT 1 FROM LINEAENTRADA X WHERE R.ES_REF='E' AND X.TIPO_=R.TIPO_REF AND "
                                   "X.SERIE_=R.SERIE_REF AND X.NUMERO_=R.NUMERO_REF AND X.NUM_LIN=R.NUM_LIN_REF), 1, 0), "
                                   "IIF(EXISTS(SELECT 1 FROM " + r + " M WHERE M.TIPO_=R.TIPO_REF AND M.SERIE_=R.SERIE_REF "
                                   "AND M.NUMERO_=R.NUMERO_REF AND M.NUM_LIN=R.NUM_LIN_REF AND M.TIPO_REF=R.TIPO_ AND "
                                   "M.SERIE_REF=R.SERIE_ AND M.NUMERO_REF=R.NUMERO_ AND M.NUM_LIN_REF=R.NUM_LIN) OR "
                                   "R.ES_REF<>R.ES, 1, 0), "
                                   "IIF(EXISTS(SELECT 1 FROM " + l + " X JOIN " + l + " Y ON Y.ARTICULO_<>X.ARTICULO_ "
                                   "WHERE R.ES=R.ES_REF AND X.TIPO_=R.TIPO_ AND X.SERIE_=R.SERIE_ AND X.NUMERO_=R.NUMERO_ "
                                   "AND X.NUM_LIN=R.NUM_LIN AND Y.TIPO_=R.TIPO_REF AND Y.SERIE_=R.SERIE_REF AND "
                                   "Y.NUMERO_=R.NUMERO_REF AND Y.NUM_LIN=R.NUM_LIN_REF), 0, 1) FROM " + r + " R",
                                   5)) {
            if (f[1] != "1") fallos += "referencia " + f[0] + " de una línea que no existe\n";
            if (f[2] != "1") fallos += "referencia " + f[0] + " a una línea que no existe\n";
            if (f[3] != "1") fallos += "referencia " + f[0] + " sin su par\n";
            if (f[4] != "1") fallos += "referencia " + f[0] + " entre líneas de artículos distintos\n";
        }
    }
    return fallos;
}

// Property-value rows of no stored line, or of a line of another article
// ("" when none); the reference rows Descuadres checks.
std::string FilasHuerfanas(TestDatabase& t) {
    std::string fallos;
    for (const auto& [valores, lineas] : {std::pair<std::string, std::string>{"VAL_PROP_LIN_SAL", "LINEASALIDA"},
                                          std::pair<std::string, std::string>{"VAL_PROP_LIN_ENT", "LINEAENTRADA"}})
        for (const auto& f : Filas(t,
                                   "SELECT V.TIPO_ || '/' || V.NUMERO_ || '/' || V.NUM_LIN || ' ' || TRIM(V.PROPIEDAD_), "
                                   "(SELECT MAX(L.ARTICULO_) FROM " + lineas + " L WHERE L.TIPO_=V.TIPO_ AND "
                                   "L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN), V.ARTICULO_ FROM " +
                                       valores + " V",
                                   3)) {
            if (f[1].empty()) fallos += valores + " " + f[0] + " de una línea que no existe\n";
            else if (f[1] != f[2]) fallos += valores + " " + f[0] + " de " + f[2] + " en una línea de " + f[1] + "\n";
        }
    return fallos;
}

// One sequence: its own database, random generator and the copies of
// documents it holds between steps.
class Secuencia {
public:
    // `ampliada`: the steps may also be those of identical lines, numbers
    // used again and renumbering; `todas`: also stale copies that move
    // stock, direct invoices and tickets; `recientes`: also typed lines
    // beside served ones, stale note copies saved across their order's
    // renumbering, parked tickets issued from two copies, tickets of caps
    // whose variants have no factor, and kept copies saved after their
    // document went
    // (the sequences recorded before each run without, as they ran).
    // `actuales`: each new line priced on its own (so that a link between
    // lines of two orders shows), and a removal and a serving in one save.
    explicit Secuencia(uint32_t semilla, bool ampliada = true, bool todas = true, bool recientes = true,
                       bool actuales = true)
        : rng_(semilla), ampliada_(ampliada), todas_(todas), recientes_(recientes), actuales_(actuales) {
        t_.Exec(kDatos);
        inicio_ = Existencias(t_);
        TAlbaranVenta::InstalarSelectorDesglose(
            [this](db::Query&, TArticulo& a, const TAlmacen&, const std::string&, double resto) {
                // A return goes back to one lot, the one the sequence draws.
                const int lote = loteDevolucion_;
                TConjuntoDesgloses& d = a.GetDesgloses();
                const int k = d.BuscarPorNumero(lote);
                if (k < 0) return;
                d.GetDesglose(k)->Seleccionado = true;
                d.GetDesglose(k)->CantidadAsignada = resto;
            });
    }
    ~Secuencia() { TAlbaranVenta::InstalarSelectorDesglose(nullptr); }

    // Runs up to `pasos` steps; the first broken ledger ends the sequence
    // with its report ("" when all held).
    std::string Ejecutar(int pasos) {
        for (int i = 0; i < pasos; ++i) {
            std::string paso;
            std::string fallo;
            try {
                paso = Paso();
                t_.Tr().Commit();
            } catch (const std::exception& e) {
                paso = nombre_ + " -> rechazado: " + std::string(e.what());
                if (t_.Tr().InTransaction()) t_.Tr().Rollback();
            }
            pasos_.push_back(std::to_string(i + 1) + ". " + paso);
            fallo = Descuadres(t_, inicio_) + FilasHuerfanas(t_) + Esperados();
            if (t_.Tr().InTransaction()) t_.Tr().Commit();
            if (!fallo.empty()) return fallo;
        }
        return "";
    }
    const std::vector<std::string>& Pasos() const { return pasos_; }

private:
    int Azar(int desde, int hasta) { return std::uniform_int_distribution<int>(desde, hasta)(rng_); }
    bool Suerte(int porCiento) { return Azar(1, 100) <= porCiento; }
    template <class T>
    const T& Uno(const std::vector<T>& v) { return v.at(static_cast<size_t>(Azar(0, static_cast<int>(v.size()) - 1))); }

    std::vector<int> Numeros(const std::string& sql) {
        std::vector<int> v;
        for (const auto& f : Filas(t_, sql, 1)) v.push_back(std::stoi(f[0]));
        return v;
    }

    // The settings a serving reads, drawn for each step.
    void Ajustes() {
        static const char* const reparto[] = {"0", "1", "-1", "2"};
        ctx_.ajustes["Propiedades dinamicas"] = reparto[Azar(0, 3)];
        ctx_.ajustes["Pedidos propiedades dinamicas"] = Suerte(50) ? "1" : "0";
        loteDevolucion_ = Azar(1, 2);
        ajustes_ = " [reparto " + ctx_.ajustes["Propiedades dinamicas"] + ", exigir " +
                   ctx_.ajustes["Pedidos propiedades dinamicas"] + ", devolución al lote " +
                   std::to_string(loteDevolucion_) + "]";
    }

    // A line of an article as a document line carries it (loaded, a lot
    // selected for a lot article).
    std::string NuevaLinea(TLineaAlmacen& l, const std::string& articulo, double cantidad) {
        TArticulo& a = l.GetArticulo();
        a.SetCodigo(articulo);
        a.Cargar(*q_);
        std::string texto = articulo + " " + Texto(cantidad);
        if (EnLotes(articulo)) {
            const int lote = Azar(1, 2);
            a.GetDesgloses().Seleccionar(lote);
            texto += " lote " + std::to_string(lote);
        }
        l.SetConcepto(a.GetNombre());
        l.SetCantidad(cantidad);
        // Counted, not drawn: the draws of a sequence stay those it had.
        l.SetPrecio(actuales_ ? 10 + 0.5 * (precios_++ % 40) : 10);
        l.SetIva(21);
        return texto;
    }

    // A line typed into a note (no order's): priced apart from the served
    // ones.
    std::string LineaTecleada(TSalidaAlmacen& d, const std::string& articulo, double cantidad) {
        TLineaAlmacen& l = d.AgregarLinea(std::make_unique<TLineaAlmacen>());
        const std::string texto = NuevaLinea(l, articulo, cantidad);
        l.SetPrecio(7);
        return texto;
    }
    std::string LineaTecleada(TEntradaAlmacen& d, const std::string& articulo, double cantidad) {
        TLineaAlmacen& l = d.AgregarLinea(std::make_unique<TLineaAlmacen>());
        const std::string texto = NuevaLinea(l, articulo, cantidad);
        l.SetPrecio(7);
        return texto;
    }

    double Cantidad() {
        const double c = Azar(1, 6);
        return Suerte(12) ? -std::ceil(c / 3) : c;
    }

    std::unique_ptr<TAlbaranVenta> Nota(int numero) {
        auto a = std::make_unique<TAlbaranVenta>();
        a->GetSerie().SetCodigo(1);
        a->SetNumero(numero);
        a->Cargar(*q_);
        return a;
    }
    std::unique_ptr<TPedidoCliente> Pedido(int numero) {
        auto p = std::make_unique<TPedidoCliente>();
        p->GetSerie().SetCodigo(1);
        p->SetNumero(numero);
        p->Cargar(*q_);
        return p;
    }
    std::unique_ptr<TAlbaranCompra> Compra(int numero) {
        auto a = std::make_unique<TAlbaranCompra>();
        a->GetSerie().SetCodigo(1);
        a->SetNumero(numero);
        a->Cargar(*q_);
        return a;
    }
    bool ExisteVenta(int tipo, int numero) {
        return t_.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=" + std::to_string(tipo) +
                         " AND NUMEROSALIDA_=" + std::to_string(numero)) == "1";
    }

    std::string PedidoNuevo() {
        TPedidoCliente p;
        p.GetSerie().SetCodigo(1);
        p.GetCliente().SetCodigo(6001);
        p.GetCliente().SetNombre("Ana Pérez");
        const std::string almacen = kAlmacenes[Azar(0, 1)];
        p.GetAlmacen().SetCodigo(almacen);
        std::string texto = "pedido nuevo en " + almacen + ":";
        for (int n = Azar(1, 3); n > 0; --n)
            texto += " " + NuevaLinea(p.AgregarLinea(std::make_unique<TLineaAlmacen>()), kArticulos[Azar(0, 3)],
                                      Cantidad()) + ";";
        p.CalcularTotales();
        p.Insertar(*s_);
        return texto + " -> pedido " + std::to_string(p.GetNumero());
    }

    std::string Servir() {
        const auto pedidos = Numeros("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=9 AND SERVIDO<>1");
        if (pedidos.empty()) return PedidoNuevo();
        const int n = Uno(pedidos);
        std::string texto = "servir el pedido " + std::to_string(n) + ajustes_;
        auto p = Pedido(n);
        p->GenerarAlbaran(*q_, *s_);
        return texto;
    }

    std::string ServirLinea() {
        const auto lineas = Filas(t_,
                                  "SELECT NUMERO_, NUM_LIN, CANTIDAD - COALESCE(CANT_SERVIDA, 0) FROM LINEASALIDA WHERE "
                                  "TIPO_=9 AND CANTIDAD - COALESCE(CANT_SERVIDA, 0) >= 1",
                                  3);
        if (lineas.empty()) return PedidoNuevo();
        const auto& f = Uno(lineas);
        const double cantidad = Azar(1, static_cast<int>(Numero(f[2])));
        auto p = Pedido(std::stoi(f[0]));
        TLineaAlmacen* lp = nullptr;
        for (int i = 0; i < p->GetNumLineas(); ++i)
            if (p->GetLinea(i).GetNumLin() == std::stoi(f[1])) lp = &p->GetLinea(i);
        if (!lp) return "servir línea: no está";
        const auto notas = Numeros("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=10");
        std::unique_ptr<TAlbaranVenta> a;
        std::string texto = "servir " + Texto(cantidad) + " de la línea " + f[1] + " del pedido " + f[0];
        const bool nueva = notas.empty() || Suerte(50);
        if (nueva) {
            a = std::make_unique<TAlbaranVenta>();
            texto += " en un albarán nuevo";
        } else {
            a = Nota(Uno(notas));
            texto += " en el albarán " + std::to_string(a->GetNumero());
            if (a->GetNumLineas() == 0) return texto + ": sin líneas";
        }
        if (a->ServirLineaPedido(lp, *q_, cantidad) == 0) return texto + ": no la toma";
        a->CalcularTotales();
        a->Actualizar(*s_);
        if (nueva) a->AplicarStock(*s_);
        return texto + " -> albarán " + std::to_string(a->GetNumero());
    }

    // A note line drawn from the stored ones: the note and its line index.
    bool LineaDeNota(int& nota, int& indice) {
        const auto lineas = Filas(t_, "SELECT NUMERO_, NUM_LIN FROM LINEASALIDA WHERE TIPO_=10", 2);
        if (lineas.empty()) return false;
        const auto& f = Uno(lineas);
        nota = std::stoi(f[0]);
        indice = std::stoi(f[1]);
        return true;
    }

    // Changes one line of a loaded note: its quantity, its lot, or removes
    // it, or adds a line; the change as text.
    std::string Cambiar(TAlbaranVenta& a) {
        if (Suerte(8)) {
            const std::string otro = a.GetAlmacen().GetCodigo() == "A01" ? "A02" : "A01";
            a.GetAlmacen().SetCodigo(otro);
            return "almacén a " + otro;
        }
        const int tipo = a.GetNumLineas() == 0 ? 3 : Azar(0, 3);
        if (tipo == 3) return "añadir " + LineaTecleada(a, kArticulos[Azar(0, 3)], Cantidad());
        const int i = Azar(0, a.GetNumLineas() - 1);
        TLineaAlmacen& l = a.GetLinea(i);
        if (tipo == 0) {
            const double c = l.GetCantidad() < 0 ? -Azar(1, 2) : Azar(1, 7);
            l.SetCantidad(c);
            return "línea " + std::to_string(i) + " a " + Texto(c);
        }
        if (tipo == 1 && EnLotes(l.GetArticulo().GetCodigo())) {
            TConjuntoDesgloses& d = l.GetArticulo().GetDesgloses();
            const TDesglose* v = d.GetSeleccionado();
            const int otro = v && v->GetDesglose() == 1 ? 2 : 1;
            d.Cargar(*q_, true);
            d.Seleccionar(otro);
            return "línea " + std::to_string(i) + " al lote " + std::to_string(otro);
        }
        a.EliminarLinea(i);
        return "quitar la línea " + std::to_string(i);
    }

    std::string CambiarNota() {
        int n = 0, i = 0;
        if (!LineaDeNota(n, i)) return Servir();
        auto a = Nota(n);
        const std::string texto = "albarán " + std::to_string(n) + ": " + Cambiar(*a);
        a->CalcularTotales();
        a->Actualizar(*s_);
        return texto;
    }

    // Two copies of one note, both changed and saved, the first loaded
    // saved last.
    std::string DosCopiasNota() {
        const auto notas = Numeros("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=10");
        if (notas.empty()) return Servir();
        const int n = Uno(notas);
        auto x = Nota(n), y = Nota(n);
        std::string texto = "dos copias del albarán " + std::to_string(n) + ": la segunda ";
        texto += Suerte(70) ? Cambiar(*y) : "sin cambios";
        y->CalcularTotales();
        y->Actualizar(*s_);
        texto += ", la primera ";
        texto += Suerte(50) ? Cambiar(*x) : "sin cambios";
        x->CalcularTotales();
        return texto + GuardarCopia([&] { x->Actualizar(*s_); });
    }

    // A copy kept from an earlier step, saved now (when its document still
    // exists).
    std::string CopiaRetenida() {
        if (!notaRetenida_ && !pedidoRetenido_ && !compraRetenida_) {
            const int cual = Azar(0, 2);
            if (cual == 0) {
                const auto notas = Numeros("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=10");
                if (notas.empty()) return Servir();
                notaRetenida_ = Nota(Uno(notas));
                return "retener una copia del albarán " + std::to_string(notaRetenida_->GetNumero());
            }
            if (cual == 1) {
                const auto pedidos = Numeros("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=9");
                if (pedidos.empty()) return PedidoNuevo();
                pedidoRetenido_ = Pedido(Uno(pedidos));
                return "retener una copia del pedido " + std::to_string(pedidoRetenido_->GetNumero());
            }
            const auto compras = Numeros("SELECT NUMEROENTRADA_ FROM ENTRADAALMACEN WHERE TIPO_=10");
            if (compras.empty()) return CompraNueva();
            compraRetenida_ = Compra(Uno(compras));
            return "retener una copia del albarán de compra " + std::to_string(compraRetenida_->GetNumero());
        }
        if (notaRetenida_) {
            auto a = std::move(notaRetenida_);
            std::string texto = "guardar la copia retenida del albarán " + std::to_string(a->GetNumero());
            if (!ExisteVenta(10, a->GetNumero())) {
                if (!recientes_) return texto + ": ya no existe";
                texto += ", que ya no existe";
            }
            texto += ": " + (Suerte(60) ? Cambiar(*a) : std::string("sin cambios"));
            a->CalcularTotales();
            return texto + GuardarCopia([&] { a->Actualizar(*s_); });
        }
        if (pedidoRetenido_) {
            auto p = std::move(pedidoRetenido_);
            std::string texto = "copia retenida del pedido " + std::to_string(p->GetNumero());
            if (!ExisteVenta(9, p->GetNumero())) {
                if (!recientes_) return texto + ": ya no existe";
                texto += ", que ya no existe: " + CambiarPedido(*p);
                p->CalcularTotales();
                return texto + GuardarCopia([&] { p->Actualizar(*s_); });
            }
            if (Suerte(25)) {
                texto += ": " + CambiarPedido(*p);
                p->CalcularTotales();
                return texto + GuardarCopia([&] { p->Actualizar(*s_); });
            }
            if (Suerte(35)) {
                p->SetObservaciones("Llamar antes");
                return texto + ": guardada con una observación" + GuardarCopia([&] { p->Actualizar(*s_); });
            }
            p->GenerarAlbaran(*q_, *s_);
            return texto + ": servida" + ajustes_;
        }
        auto c = std::move(compraRetenida_);
        std::string texto = "guardar la copia retenida del albarán de compra " + std::to_string(c->GetNumero());
        if (t_.Scalar("SELECT COUNT(*) FROM ENTRADAALMACEN WHERE TIPO_=10 AND NUMEROENTRADA_=" +
                      std::to_string(c->GetNumero())) != "1") {
            if (!recientes_) return texto + ": ya no existe";
            texto += ", que ya no existe";
        }
        texto += ": " + (Suerte(60) ? CambiarCompra(*c) : std::string("sin cambios"));
        c->SetModificado(true);
        return texto + GuardarCopia([&] { c->Guardar(*s_); });
    }

    // Changes a loaded purchase note: a line's quantity or lot, a line
    // removed or added, or its warehouse; the change as text.
    std::string CambiarCompra(TAlbaranCompra& c) {
        const int tipo = Azar(0, 9);
        if (tipo == 0) {
            const std::string otro = c.GetAlmacen().GetCodigo() == "A01" ? "A02" : "A01";
            c.GetAlmacen().SetCodigo(otro);
            return "almacén a " + otro;
        }
        if (tipo <= 2 || c.GetNumLineas() == 0) return "añadir " + LineaTecleada(c, kArticulos[Azar(0, 3)], Azar(1, 9));
        const int i = Azar(0, c.GetNumLineas() - 1);
        TLineaAlmacen& l = c.GetLinea(i);
        if (tipo == 3 && EnLotes(l.GetArticulo().GetCodigo())) {
            TConjuntoDesgloses& d = l.GetArticulo().GetDesgloses();
            const TDesglose* v = d.GetSeleccionado();
            const int otro = v && v->GetDesglose() == 1 ? 2 : 1;
            d.Cargar(*q_, true);
            d.Seleccionar(otro);
            return "línea " + std::to_string(i) + " al lote " + std::to_string(otro);
        }
        if (tipo == 4) {
            c.EliminarLinea(i);
            return "quitar la línea " + std::to_string(i);
        }
        l.SetCantidad(Azar(1, 9));
        return "línea " + std::to_string(i) + " a " + Texto(l.GetCantidad());
    }

    // Changes a loaded order: a line's quantity, a line added or removed.
    std::string CambiarPedido(TPedidoCliente& p) {
        const int tipo = p.GetNumLineas() == 0 ? 0 : Azar(0, 3);
        if (tipo == 0)
            return "añadir " + NuevaLinea(p.AgregarLinea(std::make_unique<TLineaAlmacen>()), kArticulos[Azar(0, 3)],
                                           Cantidad());
        const int i = Azar(0, p.GetNumLineas() - 1);
        if (tipo == 1) {
            p.EliminarLinea(i);
            return "quitar la línea " + std::to_string(i);
        }
        TLineaAlmacen& l = p.GetLinea(i);
        const double c = l.GetCantidad() < 0 ? -Azar(1, 2) : Azar(1, 7);
        l.SetCantidad(c);
        return "línea " + std::to_string(i) + " a " + Texto(c);
    }

    std::string CambiarOrden() {
        const auto pedidos = Numeros("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=9");
        if (pedidos.empty()) return PedidoNuevo();
        auto p = Pedido(Uno(pedidos));
        const std::string texto = "pedido " + std::to_string(p->GetNumero()) + ": " + CambiarPedido(*p);
        p->CalcularTotales();
        p->Actualizar(*s_);
        return texto;
    }

    std::string DosCopiasCompra() {
        const auto compras = Numeros("SELECT NUMEROENTRADA_ FROM ENTRADAALMACEN WHERE TIPO_=10");
        if (compras.empty()) return CompraNueva();
        const int n = Uno(compras);
        auto x = Compra(n), y = Compra(n);
        std::string texto = "dos copias del albarán de compra " + std::to_string(n) + ": la segunda ";
        texto += Suerte(70) ? CambiarCompra(*y) : "sin cambios";
        y->SetModificado(true);
        y->Guardar(*s_);
        texto += ", la primera ";
        texto += Suerte(50) ? CambiarCompra(*x) : "sin cambios";
        x->SetModificado(true);
        return texto + GuardarCopia([&] { x->Guardar(*s_); });
    }

    std::string BorrarNota() {
        const auto notas = Numeros("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=10");
        if (notas.empty()) return Servir();
        auto a = Nota(Uno(notas));
        a->Eliminar(*s_);
        return "borrar el albarán " + std::to_string(a->GetNumero());
    }

    std::string StockNota() {
        const auto notas = Numeros("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=10");
        if (notas.empty()) return Servir();
        auto a = Nota(Uno(notas));
        if (Suerte(50)) {
            a->RevertirStock(*s_);
            return "devolver el stock del albarán " + std::to_string(a->GetNumero());
        }
        a->AplicarStock(*s_);
        return "sacar el stock del albarán " + std::to_string(a->GetNumero());
    }

    std::string Facturar() {
        const auto facturas = Numeros("SELECT FACTURA_ FROM FACTURA");
        if (!facturas.empty() && Suerte(40)) {
            TFacturaSalidaAlmacen f;
            f.GetSerie().SetCodigo(1);
            f.SetNumero(Uno(facturas));
            f.Cargar(*q_);
            f.Eliminar(*s_);
            return "borrar la factura " + std::to_string(f.GetNumero());
        }
        const auto notas = Numeros("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=10 AND FACTURADO<>'S'");
        if (notas.empty()) return Servir();
        auto a = Nota(Uno(notas));
        TFacturaSalidaAlmacen f;
        if (f.AgregarAlbaran(a.get()) == 0) return "facturar el albarán " + std::to_string(a->GetNumero()) + ": no";
        f.GetSerie().Cargar(*q_);
        f.SiguienteNumero(*q_);
        f.CalcularTotales();
        f.Insertar(*s_);
        return "facturar el albarán " + std::to_string(a->GetNumero()) + " -> factura " + std::to_string(f.GetNumero());
    }

    void CabeceraCompra(TAlbaranCompra& c, const std::string& almacen) {
        c.GetSerie().SetCodigo(1);
        c.GetProveedor().SetCodigo("P001");
        c.GetProveedor().SetNombre("Suministros Norte");
        c.GetAlmacen().SetCodigo(almacen);
    }

    std::string CompraNueva() {
        const std::string almacen = kAlmacenes[Azar(0, 1)];
        if (Suerte(35)) {
            // A purchase order of plain articles, received whole.
            auto p = TAlbaranCompra::CrearPedido();
            CabeceraCompra(*p, almacen);
            std::string texto = "pedido de compra en " + almacen + ":";
            for (int n = Azar(1, 2); n > 0; --n)
                texto += " " + NuevaLinea(p->AgregarLinea(std::make_unique<TLineaAlmacen>()), Suerte(50) ? "LIB" : "VAS",
                                          Azar(1, 9)) + ";";
            p->Guardar(*s_);
            const int numero = p->GetNumero();
            auto cargado = TAlbaranCompra::CrearPedido();
            cargado->GetSerie().SetCodigo(1);
            cargado->SetNumero(numero);
            cargado->Cargar(*q_);
            TAlbaranCompra a;
            if (a.ServirPedido(cargado.get(), *q_, *s_) == 0) return texto + " no se recibe";
            a.Guardar(*s_);
            std::vector<std::unique_ptr<TAlbaranCompra>> origen;
            a.ActualizarDocumentosOrigen(*s_, origen);
            a.ActualizarServido(*s_, origen);
            a.AplicarStock(*s_);
            return texto + " recibido en el albarán de compra " + std::to_string(a.GetNumero());
        }
        TAlbaranCompra c;
        CabeceraCompra(c, almacen);
        std::string texto = "albarán de compra en " + almacen + ":";
        for (int n = Azar(1, 3); n > 0; --n)
            texto += " " + NuevaLinea(c.AgregarLinea(std::make_unique<TLineaAlmacen>()), kArticulos[Azar(0, 3)],
                                      Azar(1, 9)) + ";";
        c.Guardar(*s_);
        const bool entra = Suerte(80);
        if (entra) c.AplicarStock(*s_);
        return texto + " -> " + std::to_string(c.GetNumero()) + (entra ? " con su stock" : " sin stock");
    }

    std::string OtraCompra() {
        const auto compras = Numeros("SELECT NUMEROENTRADA_ FROM ENTRADAALMACEN WHERE TIPO_=10");
        if (compras.empty()) return CompraNueva();
        auto c = Compra(Uno(compras));
        const std::string n = std::to_string(c->GetNumero());
        switch (Azar(0, 3)) {
            case 0:
                c->RevertirStock(*s_);
                return "devolver el stock del albarán de compra " + n;
            case 1:
                c->AplicarStock(*s_);
                return "meter el stock del albarán de compra " + n;
            case 2: {
                c->RevertirStock(*s_);
                c->Eliminar(*s_);
                return "borrar el albarán de compra " + n;
            }
            default: {
                const std::string texto = "albarán de compra " + n + ": " + CambiarCompra(*c);
                c->SetModificado(true);
                c->Guardar(*s_);
                return texto;
            }
        }
    }

    // ------------------------------------------------ identical lines, numbers used again, renumbering

    // The expectations of the last step that the stored rows do not hold
    // ("" when none); they are checked once.
    // Saves a copy that may be stale: what the step did before is committed
    // first, so that a refusal takes back only the copy's save. A copy read
    // before another save changed its document is refused, and the refused
    // save writes nothing in any table; the answer says so ("" when saved).
    std::string GuardarCopia(const std::function<void()>& guardar) {
        t_.Tr().Commit();
        const std::string antes = testsupport::TodasLasFilas(t_);
        try {
            guardar();
        } catch (const rtl::Exception& e) {
            const std::string mensaje = e.what();
            if (mensaje.find("otro usuario o programa lo ha cambiado desde que se abrió") == std::string::npos) throw;
            if (testsupport::TodasLasFilas(t_) != antes)
                esperas_.push_back({"filas escritas por el guardado rechazado de una copia antigua",
                                    "SELECT 'escritas' FROM RDB$DATABASE", "ninguna"});
            t_.Tr().Rollback();
            return " -> rechazada: " + mensaje;
        }
        return "";
    }

    std::string Esperados() {
        std::string fallos;
        for (const TEspera& e : esperas_) {
            const std::string hay = t_.Scalar(e.sql);
            if (hay != e.valor) fallos += e.que + ": " + hay + ", se esperaba " + e.valor + "\n";
        }
        esperas_.clear();
        return fallos;
    }

    std::string PasoDeNumeracion() {
        using Operacion = std::string (Secuencia::*)();
        static const std::vector<std::pair<const char*, Operacion>> operaciones = {
            {"líneas iguales", &Secuencia::LineasIguales},
            {"líneas iguales", &Secuencia::LineasIguales},
            {"número reutilizado", &Secuencia::NumeroReutilizado},
            {"renumerar", &Secuencia::Renumerar}};
        const auto& op = Uno(operaciones);
        nombre_ = op.first + ajustes_;
        return (this->*op.second)();
    }

    // A line of any article, a lot article's with its lot or without one.
    std::string LineaCualquiera(TLineaAlmacen& l) {
        const std::string articulo = kArticulos[Azar(0, 3)];
        const std::string texto = NuevaLinea(l, articulo, Azar(1, 6));
        if (!EnLotes(articulo) || !Suerte(35)) return texto;
        l.GetArticulo().GetDesgloses().LimpiarSeleccion(true);
        return texto + " (sin lote)";
    }

    void CabeceraVenta(TSalidaAlmacen& d, const std::string& almacen) {
        d.GetSerie().SetCodigo(1);
        d.GetCliente().SetCodigo(6001);
        d.GetCliente().SetNombre("Ana Pérez");
        d.GetAlmacen().SetCodigo(almacen);
    }

    // Two orders of one line each, or one order of two lines, all of one
    // plain article and quantity, served into one new note with its stock
    // out; then, most often, two copies of the note saved, the first read
    // saved last (the second removing its first line or changing the note,
    // the first changing its first line's quantity or the note).
    std::string LineasIguales() {
        const std::string articulo = Suerte(50) ? "LIB" : "VAS", almacen = kAlmacenes[Azar(0, 1)];
        const double cantidad = Azar(1, 4);
        const bool unPedido = Suerte(40);
        std::string texto = std::string(unPedido ? "un pedido de dos líneas" : "dos pedidos de una línea") + " de " +
                            articulo + " " + Texto(cantidad) + " en " + almacen;
        std::vector<std::unique_ptr<TPedidoCliente>> pedidos;
        for (int n = unPedido ? 1 : 2; n > 0; --n) {
            TPedidoCliente p;
            CabeceraVenta(p, almacen);
            for (int i = unPedido ? 2 : 1; i > 0; --i) {
                TLineaAlmacen& l = p.AgregarLinea(std::make_unique<TLineaAlmacen>());
                NuevaLinea(l, articulo, cantidad);
                l.SetPrecio(10);
            }
            p.CalcularTotales();
            p.Insertar(*s_);
            texto += " -> pedido " + std::to_string(p.GetNumero());
            pedidos.push_back(Pedido(p.GetNumero()));
        }
        TAlbaranVenta a;
        for (auto& p : pedidos)
            if (a.ServirPedido(p.get(), *q_, *s_) == 0) return texto + ": no se sirve";
        a.CalcularTotales();
        a.Insertar(*s_);
        for (auto& p : pedidos) p->ActualizarEstado(*s_);
        a.AplicarStock(*s_);
        const int n = a.GetNumero();
        texto += ", servidos en el albarán " + std::to_string(n);
        if (!Suerte(70)) return texto;
        auto x = Nota(n), y = Nota(n);
        texto += "; dos copias: la segunda ";
        const bool quita = x->GetNumLineas() == 2 && Suerte(50);
        if (quita) {
            y->EliminarLinea(0);
            texto += "quita la línea 0";
        } else {
            texto += Cambiar(*y);
        }
        y->CalcularTotales();
        y->Actualizar(*s_);
        texto += ", la primera ";
        const bool cambia = x->GetNumLineas() == 2 && Suerte(60);
        if (cambia) {
            const double c = Azar(1, 4);
            x->GetLinea(0).SetCantidad(c);
            texto += "línea 0 a " + Texto(c);
        } else {
            texto += Cambiar(*x);
        }
        x->CalcularTotales();
        texto += GuardarCopia([&] { x->Actualizar(*s_); });
        // Neither copy touched the second line: its order line stays served
        // whole, whichever row the first line's change takes.
        if (quita && cambia)
            esperas_.push_back({"lo servido de la segunda línea de pedido, que ninguna copia cambió",
                                "SELECT CAST(CANT_SERVIDA AS INTEGER) FROM LINEASALIDA WHERE TIPO_=9 AND NUMERO_=" +
                                    std::to_string(pedidos.back()->GetNumero()) + " AND NUM_LIN=" +
                                    std::to_string(unPedido ? 1 : 0),
                                Texto(cantidad)});
        return texto;
    }

    // A document deleted and its number taken by the next one of its kind
    // (its series' counter set back to it): a sales note, an order or a
    // purchase note, the new one of lines of any article.
    std::string NumeroReutilizado() {
        const int cual = Azar(0, 9);
        const std::string almacen = kAlmacenes[Azar(0, 1)];
        if (cual < 6) {
            const auto notas = Numeros("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=10");
            if (notas.empty()) return Servir();
            const int n = Uno(notas);
            Nota(n)->Eliminar(*s_);
            t_.Exec("UPDATE SERIE SET SIGALBARANVENTA=" + std::to_string(n) + ";");
            TAlbaranVenta a;
            CabeceraVenta(a, almacen);
            std::string texto = "borrar el albarán " + std::to_string(n) + " y guardar otro en " + almacen + ":";
            for (int i = Azar(1, 3); i > 0; --i)
                texto += " " + LineaCualquiera(a.AgregarLinea(std::make_unique<TLineaAlmacen>())) + ";";
            a.CalcularTotales();
            a.Insertar(*s_);
            const bool sale = Suerte(80);
            if (sale) a.AplicarStock(*s_);
            return texto + " -> " + std::to_string(a.GetNumero()) + (sale ? " con su stock" : " sin stock");
        }
        if (cual < 8) {
            const auto pedidos = Numeros("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=9");
            if (pedidos.empty()) return PedidoNuevo();
            const int n = Uno(pedidos);
            Pedido(n)->Eliminar(*s_);
            t_.Exec("UPDATE SERIE SET SIGPEDIDOVENTA=" + std::to_string(n) + ";");
            TPedidoCliente p;
            CabeceraVenta(p, almacen);
            std::string texto = "borrar el pedido " + std::to_string(n) + " y guardar otro en " + almacen + ":";
            for (int i = Azar(1, 3); i > 0; --i)
                texto += " " + LineaCualquiera(p.AgregarLinea(std::make_unique<TLineaAlmacen>())) + ";";
            p.CalcularTotales();
            p.Insertar(*s_);
            return texto + " -> " + std::to_string(p.GetNumero());
        }
        const auto compras = Numeros("SELECT NUMEROENTRADA_ FROM ENTRADAALMACEN WHERE TIPO_=10");
        if (compras.empty()) return CompraNueva();
        const int n = Uno(compras);
        auto c = Compra(n);
        c->RevertirStock(*s_);
        c->Eliminar(*s_);
        t_.Exec("UPDATE SERIE SET SIGALBARANCOMPRA=" + std::to_string(n) + ";");
        TAlbaranCompra b;
        CabeceraCompra(b, almacen);
        std::string texto = "borrar el albarán de compra " + std::to_string(n) + " y guardar otro en " + almacen + ":";
        for (int i = Azar(1, 3); i > 0; --i)
            texto += " " + LineaCualquiera(b.AgregarLinea(std::make_unique<TLineaAlmacen>())) + ";";
        b.Guardar(*s_);
        const bool entra = Suerte(80);
        if (entra) b.AplicarStock(*s_);
        return texto + " -> " + std::to_string(b.GetNumero()) + (entra ? " con su stock" : " sin stock");
    }

    // A number of the kind no stored document holds: one past the largest
    // or a gap below it.
    int NumeroLibre(const std::vector<int>& tomados) {
        int mayor = 0;
        for (int n : tomados) mayor = std::max(mayor, n);
        for (int intento = 0; intento < 20; ++intento) {
            const int n = Azar(1, mayor + 3);
            if (std::find(tomados.begin(), tomados.end(), n) == tomados.end()) return n;
        }
        return mayor + 1;
    }

    // A sales note, an order or a purchase note moved to a free number of
    // its kind.
    std::string Renumerar() {
        const int cual = Azar(0, 9);
        if (cual < 8) {
            const int tipo = cual < 6 ? 10 : 9;
            const auto numeros = Numeros("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=" + std::to_string(tipo));
            if (numeros.empty()) return tipo == 10 ? Servir() : PedidoNuevo();
            const int n = Uno(numeros), nuevo = NumeroLibre(numeros);
            std::unique_ptr<TAlbaranVenta> d;
            if (tipo == 10) d = Nota(n);
            else d = Pedido(n);
            d->SetNumero(nuevo);
            d->ActualizarNumeracion(*s_, 1, n);
            return std::string(tipo == 10 ? "albarán " : "pedido ") + std::to_string(n) + " renumerado a " +
                   std::to_string(nuevo);
        }
        const auto compras = Numeros("SELECT NUMEROENTRADA_ FROM ENTRADAALMACEN WHERE TIPO_=10");
        if (compras.empty()) return CompraNueva();
        const int n = Uno(compras), nuevo = NumeroLibre(compras);
        auto c = Compra(n);
        c->SetNumero(nuevo);
        c->ActualizarNumeracion(*s_, 1, n);
        return "albarán de compra " + std::to_string(n) + " renumerado a " + std::to_string(nuevo);
    }

    // Stale copies and the stock: two copies of a note read; the second
    // changes it (having given its stock back first, or not) and saves; the
    // first, stale, then gives back, takes or deletes the note's stock.
    std::string CopiaAntiguaStock() {
        if (Suerte(50)) {
            const auto notas = Numeros("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=10");
            if (notas.empty()) return Servir();
            const int n = Uno(notas);
            auto x = Nota(n), y = Nota(n);
            std::string texto = "copia antigua del albarán " + std::to_string(n) + ": la otra ";
            if (Suerte(40)) {
                y->RevertirStock(*s_);
                texto += "devuelve su stock y ";
            }
            texto += Cambiar(*y);
            y->CalcularTotales();
            y->Actualizar(*s_);
            switch (Azar(0, 2)) {
                case 0: x->RevertirStock(*s_); return texto + "; la antigua devuelve el stock";
                case 1: x->AplicarStock(*s_); return texto + "; la antigua saca el stock";
                default: x->Eliminar(*s_); return texto + "; la antigua lo borra";
            }
        }
        const auto compras = Numeros("SELECT NUMEROENTRADA_ FROM ENTRADAALMACEN WHERE TIPO_=10");
        if (compras.empty()) return CompraNueva();
        const int n = Uno(compras);
        auto x = Compra(n), y = Compra(n);
        std::string texto = "copia antigua del albarán de compra " + std::to_string(n) + ": la otra ";
        if (Suerte(40)) {
            y->RevertirStock(*s_);
            texto += "devuelve su stock y ";
        }
        texto += CambiarCompra(*y);
        y->SetModificado(true);
        y->Guardar(*s_);
        switch (Azar(0, 2)) {
            case 0: x->RevertirStock(*s_); return texto + "; la antigua devuelve el stock";
            case 1: x->AplicarStock(*s_); return texto + "; la antigua mete el stock";
            default:
                x->RevertirStock(*s_);
                x->Eliminar(*s_);
                return texto + "; la antigua devuelve el stock y lo borra";
        }
    }

    // A sales direct invoice made, or one deleted (loaded before another
    // copy of its note changed it, half the time).
    std::string DirectaVenta() {
        const auto directas = Numeros("SELECT FACTURA_ FROM FACTURA WHERE FDIRECTA=1");
        if (!directas.empty() && Suerte(50)) {
            TFacturaDirectaSalida d;
            d.GetSerie().SetCodigo(1);
            d.SetNumero(Uno(directas));
            d.Cargar(*q_);
            std::string texto = "borrar la factura directa " + std::to_string(d.GetNumero());
            const int nota = d.GetAlbaran().GetNumero();
            if (nota > 0 && ExisteVenta(10, nota) && Suerte(50)) {
                auto otra = Nota(nota);
                texto += " tras cambiar su albarán " + std::to_string(nota) + " en otra copia: " + Cambiar(*otra);
                otra->CalcularTotales();
                otra->Actualizar(*s_);
            }
            d.Eliminar(*s_);
            return texto;
        }
        TFacturaDirectaSalida d;
        TAlbaranVenta& a = d.GetAlbaran();
        a.GetSerie().SetCodigo(1);
        a.GetCliente().SetCodigo(6001);
        a.GetCliente().SetNombre("Ana Pérez");
        const std::string almacen = kAlmacenes[Azar(0, 1)];
        a.GetAlmacen().SetCodigo(almacen);
        std::string texto = "factura directa en " + almacen + ":";
        for (int n = Azar(1, 3); n > 0; --n)
            texto += " " + NuevaLinea(a.AgregarLinea(std::make_unique<TLineaAlmacen>()), kArticulos[Azar(0, 3)],
                                      Cantidad()) + ";";
        d.Guardar(*s_);
        return texto + " -> factura " + std::to_string(d.GetNumero()) + ", albarán " + std::to_string(a.GetNumero());
    }

    // The same on the purchase side.
    std::string DirectaCompra() {
        const auto directas = Numeros("SELECT FACTURA_ FROM FACTURACOMPRA WHERE FDIRECTA=1");
        if (!directas.empty() && Suerte(50)) {
            const int f = Uno(directas);
            const auto notas =
                Numeros("SELECT NUMEROENTRADA_ FROM ENTRADAALMACEN WHERE TIPO_=10 AND FACTURA_=" + std::to_string(f));
            const int nota = notas.empty() ? 0 : notas.front();
            TFacturaDirectaEntrada d;
            d.GetAlbaran().GetSerie().SetCodigo(1);
            d.GetAlbaran().SetNumero(nota);
            d.GetFactura().GetSerie().SetCodigo(1);
            d.GetFactura().SetNumero(f);
            d.Cargar(*q_);
            std::string texto = "borrar la factura directa de compra " + std::to_string(f);
            if (nota > 0 && Suerte(50)) {
                auto otra = Compra(nota);
                texto += " tras cambiar su albarán " + std::to_string(nota) + " en otra copia: " + CambiarCompra(*otra);
                otra->SetModificado(true);
                otra->Guardar(*s_);
            }
            d.Eliminar(*s_);
            return texto;
        }
        TFacturaDirectaEntrada d;
        const std::string almacen = kAlmacenes[Azar(0, 1)];
        CabeceraCompra(d.GetAlbaran(), almacen);
        std::string texto = "factura directa de compra en " + almacen + ":";
        for (int n = Azar(1, 3); n > 0; --n)
            texto += " " + NuevaLinea(d.GetAlbaran().AgregarLinea(std::make_unique<TLineaAlmacen>()),
                                      kArticulos[Azar(0, 3)], Azar(1, 9)) + ";";
        d.Guardar(*s_);
        return texto + " -> factura " + std::to_string(d.GetFactura().GetNumero()) + ", albarán " +
               std::to_string(d.GetAlbaran().GetNumero());
    }

    // ------------------------------------------------ typed lines, renumbered orders, parked tickets, caps

    std::string PasoReciente() {
        using Operacion = std::string (Secuencia::*)();
        static const std::vector<std::pair<const char*, Operacion>> operaciones = {
            {"tecleada y servida", &Secuencia::TecleadaYServida},
            {"tecleada y servida", &Secuencia::TecleadaYServida},
            {"copia y pedido renumerado", &Secuencia::CopiaYPedidoRenumerado},
            {"aparcado en dos terminales", &Secuencia::AparcadoEnDosTerminales},
            {"ticket de gorras", &Secuencia::TicketDeGorras}};
        static const std::vector<std::pair<const char*, Operacion>> actuales = [] {
            auto v = operaciones;
            v.push_back({"quitar y servir", &Secuencia::QuitarYServir});
            v.push_back({"quitar y servir", &Secuencia::QuitarYServir});
            return v;
        }();
        const auto& op = Uno(actuales_ ? actuales : operaciones);
        nombre_ = op.first + ajustes_;
        return (this->*op.second)();
    }

    // A stored note loaded; in one save a line of it removed and an order
    // line served into it (ServirLineaPedido), in either order, sometimes
    // the served line itself removed again.
    std::string QuitarYServir() {
        const auto notas = Numeros("SELECT DISTINCT NUMERO_ FROM LINEASALIDA WHERE TIPO_=10");
        const auto lineas = Filas(t_,
                                  "SELECT NUMERO_, NUM_LIN, CANTIDAD - COALESCE(CANT_SERVIDA, 0) FROM LINEASALIDA WHERE "
                                  "TIPO_=9 AND CANTIDAD - COALESCE(CANT_SERVIDA, 0) >= 1",
                                  3);
        if (notas.empty() || lineas.empty()) return ServirLinea();
        const int n = Uno(notas);
        const auto& f = Uno(lineas);
        const double cantidad = Azar(1, static_cast<int>(Numero(f[2])));
        auto a = Nota(n);
        auto p = Pedido(std::stoi(f[0]));
        TLineaAlmacen* lp = nullptr;
        for (int i = 0; i < p->GetNumLineas(); ++i)
            if (p->GetLinea(i).GetNumLin() == std::stoi(f[1])) lp = &p->GetLinea(i);
        if (!lp || a->GetNumLineas() == 0) return "quitar y servir: no está";
        std::string texto = "albarán " + std::to_string(n) + ":";
        const int como = Azar(0, 2);
        auto quitar = [&](int i) {
            a->EliminarLinea(i);
            texto += " quitar la línea " + std::to_string(i) + ";";
        };
        if (como == 0) quitar(Azar(0, a->GetNumLineas() - 1));
        texto += " servir " + Texto(cantidad) + " de la línea " + f[1] + " del pedido " + f[0];
        if (a->ServirLineaPedido(lp, *q_, cantidad) == 0) return texto + ": no la toma";
        texto += ";";
        if (como == 1) quitar(Azar(0, a->GetNumLineas() - 1));
        if (como == 2) quitar(a->GetNumLineas() - 1);
        a->CalcularTotales();
        a->Actualizar(*s_);
        return texto;
    }

    // A new note holding a typed line (priced apart) serves a new order of
    // the same plain article (and another line, sometimes), its stock out
    // most often; then, most often, two copies of it: the second removes
    // the typed line, changes the served one's quantity, or both; the first,
    // read before, is saved unchanged (its served line still serves all it
    // served) or changed.
    std::string TecleadaYServida() {
        const std::string articulo = Suerte(50) ? "LIB" : "VAS", almacen = kAlmacenes[Azar(0, 1)];
        const double pedida = Azar(1, 4);
        TPedidoCliente p;
        CabeceraVenta(p, almacen);
        std::string texto = "pedido en " + almacen + ": " +
                            NuevaLinea(p.AgregarLinea(std::make_unique<TLineaAlmacen>()), articulo, pedida);
        if (Suerte(40))
            texto += "; " + NuevaLinea(p.AgregarLinea(std::make_unique<TLineaAlmacen>()), kArticulos[Azar(0, 1)],
                                       Azar(1, 3));
        p.CalcularTotales();
        p.Insertar(*s_);
        const int pedido = p.GetNumero();
        auto cargado = Pedido(pedido);
        TAlbaranVenta a;
        CabeceraVenta(a, almacen);
        texto += " -> pedido " + std::to_string(pedido) + ", servido en un albarán nuevo con " +
                 LineaTecleada(a, articulo, Azar(1, 3)) + " tecleada";
        if (a.ServirPedido(cargado.get(), *q_, *s_) == 0) return texto + ": no se sirve";
        a.CalcularTotales();
        a.Insertar(*s_);
        cargado->ActualizarEstado(*s_);
        if (Suerte(80)) a.AplicarStock(*s_);
        const int n = a.GetNumero();
        texto += " -> albarán " + std::to_string(n);
        if (!Suerte(80)) return texto;
        auto x = Nota(n), y = Nota(n);
        texto += "; dos copias: la segunda";
        const int como = Azar(0, 2);
        if (como != 1) {
            y->EliminarLinea(0);
            texto += " quita la tecleada";
        }
        if (como != 0) {
            const double c = Azar(1, 5);
            y->GetLinea(como == 1 ? 1 : 0).SetCantidad(c);
            texto += " lleva la servida a " + Texto(c);
        }
        y->CalcularTotales();
        y->Actualizar(*s_);
        const bool igual = Suerte(60);
        texto += ", la primera " + (igual ? std::string("sin cambios") : Cambiar(*x));
        x->CalcularTotales();
        const std::string servida = "SELECT CAST(CANT_SERVIDA AS INTEGER) FROM LINEASALIDA WHERE TIPO_=9 AND NUMERO_=" +
                                    std::to_string(pedido) + " AND NUM_LIN=0";
        t_.Tr().Commit();
        const std::string tras = t_.Scalar(servida);
        const std::string guardada = GuardarCopia([&] { x->Actualizar(*s_); });
        // When the other copy changed the stored rows the first one is
        // refused, and the order line keeps what the other copy's save left.
        if (!guardada.empty())
            esperas_.push_back({"lo servido de la línea de pedido tras rechazar la copia antigua", servida, tras});
        return texto + guardada;
    }

    // A copy of a note (sales or purchase) linked to an order, read before
    // the order is renumbered, saved after: unchanged, every order line it
    // serves stays served as it was.
    std::string CopiaYPedidoRenumerado() {
        const bool venta = Suerte(70);
        const std::string r = venta ? "REFERENCIASSALIDA" : "REFERENCIASENTRADA", lado = venta ? "'S'" : "'E'";
        const auto enlaces = Filas(t_, "SELECT DISTINCT NUMERO_, NUMERO_REF FROM " + r + " WHERE TIPO_=10 AND TIPO_REF=9 "
                                       "AND ES=" + lado + " AND ES_REF=" + lado, 2);
        if (enlaces.empty()) return venta ? Servir() : CompraNueva();
        const auto& f = Uno(enlaces);
        const int nota = std::stoi(f[0]), pedido = std::stoi(f[1]);
        const std::string tabla = venta ? "SALIDAALMACEN" : "ENTRADAALMACEN";
        const std::string columna = venta ? "NUMEROSALIDA_" : "NUMEROENTRADA_";
        const int nuevo = NumeroLibre(Numeros("SELECT " + columna + " FROM " + tabla + " WHERE TIPO_=9"));
        std::string texto = std::string("copia del albarán ") + (venta ? "" : "de compra ") + std::to_string(nota) +
                            " leída antes de renumerar su pedido " + std::to_string(pedido) + " a " +
                            std::to_string(nuevo);
        std::unique_ptr<TAlbaranVenta> x;
        std::unique_ptr<TAlbaranCompra> c;
        if (venta) {
            x = Nota(nota);
            auto p = Pedido(pedido);
            p->SetNumero(nuevo);
            p->ActualizarNumeracion(*s_, 1, pedido);
        } else {
            c = Compra(nota);
            auto p = TAlbaranCompra::CrearPedido();
            p->GetSerie().SetCodigo(1);
            p->SetNumero(pedido);
            p->Cargar(*q_);
            p->SetNumero(nuevo);
            p->ActualizarNumeracion(*s_, 1, pedido);
        }
        t_.Tr().Commit();
        const std::string servido = "SELECT LIST(NUM_LIN || '=' || CANT_SERVIDA, ' ') FROM (SELECT NUM_LIN, "
                                    "CANT_SERVIDA FROM " + std::string(venta ? "LINEASALIDA" : "LINEAENTRADA") +
                                    " WHERE TIPO_=9 AND NUMERO_=" + std::to_string(nuevo) + " ORDER BY NUM_LIN)";
        const bool igual = Suerte(60);
        if (igual)
            esperas_.push_back({"lo servido del pedido renumerado tras guardar sin cambios la copia de su albarán",
                                servido, t_.Scalar(servido)});
        texto += ", guardada ";
        // Renumbering moved the note's links: the copy is refused.
        std::string guardada;
        if (venta) {
            texto += igual ? "sin cambios" : Cambiar(*x);
            x->CalcularTotales();
            guardada = GuardarCopia([&] { x->Actualizar(*s_); });
        } else {
            texto += igual ? "sin cambios" : CambiarCompra(*c);
            c->SetModificado(true);
            guardada = GuardarCopia([&] { c->Guardar(*s_); });
        }
        if (guardada.empty())
            esperas_.push_back({"el guardado de la copia leída antes de renumerar su pedido", "SELECT 'guardado' FROM "
                                "RDB$DATABASE", "rechazado"});
        return texto + guardada;
    }

    // A ticket parked, read by two terminals: the first issues it; the
    // second then issues it too, or parks it again, and is refused: one sale,
    // no parked rows left.
    std::string AparcadoEnDosTerminales() {
        static const char* const articulos[] = {"LIB", "VAS", "CAM", "VIN", "GOR"};
        TTicket t;
        const std::string almacen = kAlmacenes[Azar(0, 1)];
        const int aparcado = t.SiguienteIdAparcado(*q_);
        t.SetAparcado(aparcado, 1, 1);
        t.GetTurno().GetCaja().SetCodigo(1);
        t.GetTurno().GetCaja().GetSerie().SetCodigo(1);
        t.GetTurno().GetCaja().GetAlmacen().SetCodigo(almacen);
        t.GetCliente().SetCodigo(6001);
        t.SetFechaApertura(rtl::EncodeDateTime(2026, 3, 2, 12, 0, 0, 0));
        t.SetFechaCierre(rtl::EncodeDateTime(2026, 3, 2, 12, 30, 0, 0));
        std::string texto = "ticket aparcado " + std::to_string(aparcado) + " en " + almacen + ":";
        for (int n = Azar(1, 3); n > 0; --n) texto += " " + LineaTicket(t, articulos[Azar(0, 4)], Azar(1, 6)) + ";";
        t.ActualizarAparcado(*s_);
        t_.Tr().Commit();
        auto copia = [&] {
            auto c = std::make_unique<TTicket>();
            c->SetNumero(aparcado);
            c->GetTurno().GetCaja().GetSerie().SetCodigo(1);
            c->CargarAparcado(*q_);
            return c;
        };
        auto x = copia(), y = copia();
        const int numero = std::stoi(t_.Scalar("SELECT COALESCE(MAX(TICKET_), 0) + 1 FROM TICKET WHERE SERIE_=1"));
        const std::string tickets = t_.Scalar("SELECT COUNT(*) FROM TICKET");
        x->SetNumero(numero);
        x->SetNuevo(true);
        GuardarTicket(*x);
        texto += " cobrado en un terminal como el ticket " + std::to_string(numero);
        esperas_.push_back({"tickets tras cobrar un aparcado leído por dos terminales", "SELECT COUNT(*) FROM TICKET",
                            std::to_string(std::stoi(tickets) + 1)});
        esperas_.push_back({"filas del ticket aparcado cobrado",
                            "SELECT (SELECT COUNT(*) FROM TICKET_APARCADO WHERE SERIE_=1 AND TICKET_=" +
                                std::to_string(aparcado) + ") + (SELECT COUNT(*) FROM LINEAVENTA_APARCADO WHERE "
                                "SERIE_=1 AND TICKET_=" + std::to_string(aparcado) + ") FROM RDB$DATABASE",
                            "0"});
        try {
            if (Suerte(50)) {
                texto += "; el otro lo cobra también";
                y->SetNumero(numero + 1);
                y->SetNuevo(true);
                GuardarTicket(*y);
            } else {
                texto += "; el otro lo aparca otra vez";
                y->ActualizarAparcado(*s_);
                t_.Tr().Commit();
            }
        } catch (const std::exception& e) {
            if (t_.Tr().InTransaction()) t_.Tr().Rollback();
            return texto + " -> rechazado: " + e.what();
        }
        return texto;
    }

    // A sale of caps (lots without a factor) at the till, among other lines;
    // then, half the time, loaded again and changed or deleted.
    std::string TicketDeGorras() {
        TTicket t;
        const int numero = std::stoi(t_.Scalar("SELECT COALESCE(MAX(TICKET_), 0) + 1 FROM TICKET WHERE SERIE_=1"));
        const std::string almacen = kAlmacenes[Azar(0, 1)];
        t.SetNumero(numero);
        t.SetNuevo(true);
        t.GetTurno().GetCaja().SetCodigo(1);
        t.GetTurno().GetCaja().GetSerie().SetCodigo(1);
        t.GetTurno().GetCaja().GetAlmacen().SetCodigo(almacen);
        t.GetCliente().SetCodigo(6001);
        t.SetFechaApertura(rtl::EncodeDateTime(2026, 3, 2, 12, 0, 0, 0));
        t.SetFechaCierre(rtl::EncodeDateTime(2026, 3, 2, 12, 30, 0, 0));
        const bool devolucion = Suerte(20);
        std::string texto = std::string(devolucion ? "devolución" : "venta") + " de gorras en el ticket " +
                            std::to_string(numero) + " en " + almacen + ":";
        for (int n = Azar(1, 3); n > 0; --n) {
            const std::string articulo = n == 1 || Suerte(50) ? "GOR" : kArticulos[Azar(0, 3)];
            texto += " " + LineaTicket(t, articulo, devolucion ? -Azar(1, 3) : Azar(1, 6)) + ";";
        }
        GuardarTicket(t);
        if (Suerte(50)) return texto;
        auto otra = Ticket(numero);
        if (Suerte(50)) {
            otra->RevertirStock(*s_);
            otra->Eliminar(*s_);
            return texto + "; borrado";
        }
        texto += "; " + CambiarTicket(*otra);
        GuardarTicket(*otra);
        return texto;
    }

    // --- the point of sale: till 1 of series 1 ---
    std::unique_ptr<TTicket> Ticket(int numero) {
        auto t = std::make_unique<TTicket>();
        t->SetNumero(numero);
        t->GetTurno().GetCaja().GetSerie().SetCodigo(1);
        t->Cargar(*q_);
        t->SetNuevo(false);
        return t;
    }

    std::string LineaTicket(TTicket& t, const std::string& articulo, double cantidad) {
        auto l = std::make_unique<TLineaVenta>();
        TArticulo& a = l->GetArticulo();
        a.SetCodigo(articulo);
        a.Cargar(*q_);
        std::string texto = articulo + " " + Texto(cantidad);
        if (EnLotes(articulo)) {
            const int lote = Azar(1, 2);
            a.GetDesgloses().Seleccionar(lote);
            if (!a.GetDesgloses().GetSeleccionado()) {
                a.GetDesgloses().Cargar(*q_, true);
                a.GetDesgloses().Seleccionar(lote);
            }
            texto += " lote " + std::to_string(lote);
        }
        l->SetConcepto(a.GetNombre());
        l->SetCantidad(cantidad);
        l->SetPrecio(10);
        t.AgregarLinea(std::move(l));
        return texto;
    }

    // A ticket is stored in a transaction of its own: what the step wrote
    // before is committed first.
    void GuardarTicket(TTicket& t) {
        if (t_.Tr().InTransaction()) t_.Tr().Commit();
        t.GuardarEnTransaccion(t_.Db());
    }

    // Changes a loaded ticket: a line's quantity, a line added or removed,
    // or its till's warehouse; the change as text.
    std::string CambiarTicket(TTicket& t) {
        const int tipo = Azar(0, 5);
        if (tipo == 0) {
            TAlmacen& almacen = t.GetTurno().GetCaja().GetAlmacen();
            const std::string otro = almacen.GetCodigo() == "A01" ? "A02" : "A01";
            almacen.SetCodigo(otro);
            return "almacén a " + otro;
        }
        std::vector<int> posiciones;
        for (int i = 0; i < t.GetNumPosiciones(); ++i)
            if (t.GetLinea(i)) posiciones.push_back(i);
        if (tipo == 1 || posiciones.empty()) return "añadir " + LineaTicket(t, kArticulos[Azar(0, 3)], Cantidad());
        const int i = Uno(posiciones);
        if (tipo == 2) {
            auto lineas = t.TomarLineas();
            lineas.erase(lineas.begin() + i);
            t.PonerLineas(std::move(lineas));
            return "quitar la línea " + std::to_string(i);
        }
        TLineaVenta& l = *t.GetLinea(i);
        const double c = l.GetCantidad() < 0 ? -Azar(1, 3) : Azar(1, 7);
        l.SetCantidad(c);
        return "línea " + std::to_string(i) + " a " + Texto(c);
    }

    // A sale or a return (negative lines) at the till.
    std::string TicketNuevo() {
        TTicket t;
        const int numero = std::stoi(t_.Scalar("SELECT COALESCE(MAX(TICKET_), 0) + 1 FROM TICKET WHERE SERIE_=1"));
        const std::string almacen = kAlmacenes[Azar(0, 1)];
        t.SetNumero(numero);
        t.SetNuevo(true);
        t.GetTurno().GetCaja().SetCodigo(1);
        t.GetTurno().GetCaja().GetSerie().SetCodigo(1);
        t.GetTurno().GetCaja().GetAlmacen().SetCodigo(almacen);
        t.GetCliente().SetCodigo(6001);
        t.SetFechaApertura(rtl::EncodeDateTime(2026, 3, 2, 12, 0, 0, 0));
        t.SetFechaCierre(rtl::EncodeDateTime(2026, 3, 2, 12, 30, 0, 0));
        const bool devolucion = Suerte(25);
        std::string texto = std::string(devolucion ? "devolución" : "venta") + " en el ticket " +
                            std::to_string(numero) + " en " + almacen + ":";
        for (int n = Azar(1, 3); n > 0; --n)
            texto += " " + LineaTicket(t, kArticulos[Azar(0, 3)], devolucion ? -Azar(1, 3) : Azar(1, 6)) + ";";
        GuardarTicket(t);
        return texto;
    }

    // A stored ticket changed and stored again, or deleted (its stock given
    // back first), or two copies of it: the second changed and stored, the
    // first, stale, then stored or deleted.
    std::string OtroTicket() {
        const auto tickets = Numeros("SELECT TICKET_ FROM TICKET WHERE SERIE_=1");
        if (tickets.empty()) return TicketNuevo();
        const int n = Uno(tickets);
        const std::string numero = std::to_string(n);
        switch (Azar(0, 2)) {
            case 0: {
                auto t = Ticket(n);
                const std::string texto = "ticket " + numero + ": " + CambiarTicket(*t);
                GuardarTicket(*t);
                return texto;
            }
            case 1: {
                auto t = Ticket(n);
                t->RevertirStock(*s_);
                t->Eliminar(*s_);
                return "borrar el ticket " + numero;
            }
            default: {
                auto x = Ticket(n), y = Ticket(n);
                std::string texto = "dos copias del ticket " + numero + ": la segunda " + CambiarTicket(*y);
                GuardarTicket(*y);
                if (Suerte(60)) {
                    x->RevertirStock(*s_);
                    x->Eliminar(*s_);
                    return texto + "; la primera devuelve su stock y lo borra";
                }
                texto += "; la primera " + CambiarTicket(*x);
                GuardarTicket(*x);
                return texto;
            }
        }
    }

    std::string Paso() {
        // Weighted: serving and changing notes most.
        using Operacion = std::string (Secuencia::*)();
        static const std::vector<std::pair<const char*, Operacion>> operaciones = {
            {"pedido nuevo", &Secuencia::PedidoNuevo},        {"pedido nuevo", &Secuencia::PedidoNuevo},
            {"servir", &Secuencia::Servir},                   {"servir", &Secuencia::Servir},
            {"servir", &Secuencia::Servir},                   {"servir línea", &Secuencia::ServirLinea},
            {"servir línea", &Secuencia::ServirLinea},        {"cambiar albarán", &Secuencia::CambiarNota},
            {"cambiar albarán", &Secuencia::CambiarNota},     {"cambiar albarán", &Secuencia::CambiarNota},
            {"dos copias", &Secuencia::DosCopiasNota},        {"copia retenida", &Secuencia::CopiaRetenida},
            {"copia retenida", &Secuencia::CopiaRetenida},    {"borrar albarán", &Secuencia::BorrarNota},
            {"stock de albarán", &Secuencia::StockNota},      {"factura", &Secuencia::Facturar},
            {"compra nueva", &Secuencia::CompraNueva},        {"otra compra", &Secuencia::OtraCompra},
            {"otra compra", &Secuencia::OtraCompra},          {"cambiar pedido", &Secuencia::CambiarOrden},
            {"dos copias de compra", &Secuencia::DosCopiasCompra}};
        static const std::vector<std::pair<const char*, Operacion>> todas = [] {
            auto v = operaciones;
            v.insert(v.end(), {{"copia antigua y stock", &Secuencia::CopiaAntiguaStock},
                               {"copia antigua y stock", &Secuencia::CopiaAntiguaStock},
                               {"factura directa", &Secuencia::DirectaVenta},
                               {"factura directa de compra", &Secuencia::DirectaCompra},
                               {"ticket nuevo", &Secuencia::TicketNuevo},
                               {"ticket nuevo", &Secuencia::TicketNuevo},
                               {"otro ticket", &Secuencia::OtroTicket},
                               {"otro ticket", &Secuencia::OtroTicket}});
            return v;
        }();
        Ajustes();
        if (recientes_ && Suerte(15)) return PasoReciente();
        if (ampliada_ && Suerte(20)) return PasoDeNumeracion();
        const auto& op = Uno(todas_ ? todas : operaciones);
        nombre_ = op.first + ajustes_;
        return (this->*op.second)();
    }

    Contexto ctx_;
    Silencio silencio_;
    TestDatabase t_;
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::mt19937 rng_;
    std::map<Clave, double> inicio_;
    int loteDevolucion_ = 1;
    std::string ajustes_, nombre_;
    std::vector<std::string> pasos_;
    std::unique_ptr<TAlbaranVenta> notaRetenida_;
    std::unique_ptr<TPedidoCliente> pedidoRetenido_;
    std::unique_ptr<TAlbaranCompra> compraRetenida_;
    bool ampliada_ = true;
    bool todas_ = true;
    bool recientes_ = true;
    bool actuales_ = true;
    int precios_ = 0;
    // What a step expects of the stored rows besides the ledger: what it is,
    // a query answering one value and that value.
    struct TEspera {
        std::string que, sql, valor;
    };
    std::vector<TEspera> esperas_;
};

int Entero(const char* variable, int defecto) {
    const char* v = std::getenv(variable);
    return v && *v ? std::atoi(v) : defecto;
}

void Correr(uint32_t semilla, int pasos, bool ampliada = true, bool todas = true, bool recientes = true,
            bool actuales = true) {
    Secuencia s(semilla, ampliada, todas, recientes, actuales);
    const std::string fallo = s.Ejecutar(pasos);
    std::string historia;
    for (const std::string& p : s.Pasos()) historia += "  " + p + "\n";
    // LEDGER_VERBOSE=1 prints the steps of every sequence.
    if (Entero("LEDGER_VERBOSE", 0)) std::printf("Semilla %u:\n%s", semilla, historia.c_str());
    if (fallo.empty()) return;
    ADD_FAILURE() << "La semilla " << semilla << " descuadra en el paso " << s.Pasos().size()
                  << " (LEDGER_SEED=" << semilla << " LEDGER_STEPS=" << s.Pasos().size() << "):\n"
                  << fallo << "Pasos:\n"
                  << historia;
}

}  // namespace libroexistencias

// The sequences that run always.
TEST(LibroExistencias, FixedSeedsKeepTheLedger) {
    const int pasos = libroexistencias::Entero("LEDGER_STEPS", 40);
    if (const int una = libroexistencias::Entero("LEDGER_SEED", -1); una >= 0) {
        libroexistencias::Correr(static_cast<uint32_t>(una), pasos);
        return;
    }
    for (uint32_t semilla : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(semilla);
        libroexistencias::Correr(semilla, pasos);
    }
}

// Sequences that once broke the ledger, each as far as the step that broke
// it (seed, steps).
TEST(LibroExistencias, SequencesThatOnceBrokeTheLedger) {
    const std::pair<uint32_t, int> casos[] = {
        // A stale order copy saved after another save removed a served line:
        // the line came back still counting what its gone note served.
        {2042, 24},
        // A stale order copy served after another save removed one of its
        // lines: the note lines referenced rows that no longer held them.
        {2096, 28},
        // Two copies of a note, the second removing its first line: the
        // first, saved last, wrote its lines over the rows the second had
        // moved up and took over their links to other order lines.
        {3244, 7},
        // A stale order copy saved after another save removed and renumbered
        // its lines: the line whose row was gone kept what it had served.
        {3418, 32},
        // A stale copy of a purchase note saved over the note that took its
        // number after its deletion: its lines took over the links of the
        // new note's lines to another order.
        {3478, 16},
    };
    for (const auto& [semilla, pasos] : casos) {
        SCOPED_TRACE(semilla);
        libroexistencias::Correr(semilla, pasos, false, false, false, false);
    }
    // Those that broke it with every step drawn.
    const std::pair<uint32_t, int> recientes[] = {
        // A new note holding a typed line served an order: its links went
        // under note 0.
        {20000, 8},
        // A parked ticket read by two terminals was issued twice.
        {20025, 3},
        // A stored ticket of a cap colour without a factor, changed: its
        // stored line gave nothing back.
        {3, 5},
        // A note copy read before its order's renumbering, saved unchanged:
        // the order lost what the note served.
        {30000, 20},
        // The other copy removed a typed line and changed the served one:
        // the stale copy's typed line took over the served line's link.
        {30041, 6},
        // Kept copies of a purchase note and of an order that were gone,
        // saved: their lines stayed under no document.
        {40010, 28},
        {40127, 40},
        // A kept copy of a note saved unchanged after another copy removed
        // its typed line and served an order line of that article into the
        // note under the line's number: the typed line took over that row
        // and its order link.
        {710351, 32},
    };
    for (const auto& [semilla, pasos] : recientes) {
        SCOPED_TRACE(semilla);
        libroexistencias::Correr(semilla, pasos, true, true, true, false);
    }
}

// Many more on demand (LEDGER_SEEDS=5000).
TEST(LibroExistencias, ManySeedsOnDemand) {
    const int cuantas = libroexistencias::Entero("LEDGER_SEEDS", 0);
    if (cuantas <= 0) GTEST_SKIP() << "LEDGER_SEEDS=N runs N more sequences";
    const int primera = libroexistencias::Entero("LEDGER_FIRST_SEED", 1000);
    const int pasos = libroexistencias::Entero("LEDGER_STEPS", 40);
    for (int i = 0; i < cuantas && !HasFailure(); ++i) libroexistencias::Correr(static_cast<uint32_t>(primera + i), pasos);
}
