/*
 * Reads the ERP database once into plain structures and then prints them as a Spanish text report,
 * so callers can check the figures without parsing the text. The three readers share one
 * connection and one transaction, and each appends its rows to the same summary. Printing needs
 * only that summary: the database is already closed by then. Codes, numbers and blanks are
 * normalised while reading, whereas prices, totals and stock stay as doubles until they are
 * written.
 */
#include "tools/InformeDemo.h"

#include <cstdio>
#include <ostream>

#include "platform/db/Query.h"

namespace {

// The buffer holds 63 characters and the terminator; snprintf cuts longer results instead of
// overrunning. The values must match the format's types, since they pass through variadic
// arguments.
template <typename... TValores>
std::string Formato(const char* formato, TValores... valores) {
    char texto[64];
    std::snprintf(texto, sizeof texto, formato, valores...);
    return texto;
}

// The width is a minimum: Ceros(1, 4) gives "0001", while 12345 keeps its five digits.
std::string Ceros(int valor, int ancho) { return Formato("%0*d", ancho, valor); }
std::string Importe(double valor) { return Formato("%.2f", valor); }
// %g drops needless zeros, so 13.0 prints as "13" and 2.5 as "2.5".
std::string Cantidad(double valor) { return Formato("%g", valor); }

// Null becomes empty text, and the trailing blanks that pad fixed-width columns go, so values can
// be compared and joined cleanly.
std::string Texto(const db::Field& f) {
    std::string s = f.IsNull() ? "" : f.AsString();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void LeerPedidos(db::Database& d, db::Transaction& tr, TResumenDemo& r) {
    db::Query q(d, tr);
    q.SQL().Add("SELECT P.ID_ORDER, P.SERIE_, P.NUMERO_, S.CLIENTE_, S.NOMCLI, S.TOTAL FROM PS_PEDIDO P");
    // The inner join leaves out a link whose ERP document does not exist.
    q.SQL().Add("JOIN SALIDAALMACEN S ON S.TIPO_ = P.TIPO AND S.SERIE_ = P.SERIE_ AND S.NUMEROSALIDA_ = P.NUMERO_");
    q.SQL().Add("ORDER BY P.ID_ORDER");
    q.Open();
    // The delivery note that served an order refers to it by number.
    db::Query albaran(d, tr);
    albaran.SQL().Add("SELECT SERIE_, NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_ = 10 AND REFERENCIA = :REFERENCIA");
    for (; !q.Eof(); q.Next()) {
        TPedidoDemo p;
        p.idTienda = Texto(q.FieldByName("ID_ORDER"));
        // This text is also the search key below, so its padding must match the stored reference:
        // series 1, number 1 is sought as "N/Ped: 0001/0000001".
        const std::string numero = Ceros(q.FieldByName("SERIE_").AsInteger(), 4) + "/" +
                                   Ceros(q.FieldByName("NUMERO_").AsInteger(), 7);
        p.pedido = numero;
        p.cliente = Texto(q.FieldByName("CLIENTE_")) + " " + Texto(q.FieldByName("NOMCLI"));
        p.total = q.FieldByName("TOTAL").AsFloat();
        // One query serves every order: it is closed before the parameter changes and reopened to
        // run with the new value.
        albaran.Close();
        albaran.ParamByName("REFERENCIA").SetString("N/Ped: " + numero);
        albaran.Open();
        // Only the first matching note is taken; with none, the field stays empty and the report
        // says "sin servir".
        if (!albaran.IsEmpty())
            p.albaran = Ceros(albaran.Fields(0).AsInteger(), 4) + "/" + Ceros(albaran.Fields(1).AsInteger(), 7);
        r.pedidos.push_back(p);
    }
}

void LeerClientes(db::Database& d, db::Transaction& tr, TResumenDemo& r) {
    db::Query q(d, tr);
    q.SQL().Add("SELECT P.ID_CLIENT, C.CLIENTE_, C.NOMBRE, C.POBLACION FROM PS_CLIENTE P");
    q.SQL().Add("JOIN CLIENTE C ON C.CLIENTE_ = P.CLIENTE_ ORDER BY C.CLIENTE_");
    q.Open();
    for (; !q.Eof(); q.Next())
        r.clientes.push_back(Texto(q.FieldByName("CLIENTE_")) + " " + Texto(q.FieldByName("NOMBRE")) + ", " +
                             Texto(q.FieldByName("POBLACION")) + " (cliente " + Texto(q.FieldByName("ID_CLIENT")) +
                             " de la tienda)");
}

void LeerArticulos(db::Database& d, db::Transaction& tr, TResumenDemo& r) {
    db::Query q(d, tr);
    q.SQL().Add("SELECT P.ID_PRODUCT AS ID, P.ARTICULO_ AS CODIGO, A.NOMBRE, A.TARIFA1 AS PRECIO, P.PS_SINC,");
    // ORDEN is 0 for articles and 1 for sizes; sorting on it lists every article before the first
    // size.
    q.SQL().Add("  (SELECT SUM(S.STOCK) FROM ARTALMACEN S WHERE S.ARTICULO_ = P.ARTICULO_) AS STOCK, 0 AS ORDEN");
    q.SQL().Add("FROM PS_ARTICULO P JOIN ARTICULO A ON A.ARTICULO_ = P.ARTICULO_");
    q.SQL().Add("UNION ALL");
    q.SQL().Add("SELECT C.ID_COMBINACION, C.ARTICULO_ || ' talla ' || V.VALOR_, A.NOMBRE, D.TARIFA1, C.PS_SINC,");
    q.SQL().Add("  (SELECT SUM(S.STOCK) FROM DESG_ALMACEN S WHERE S.ARTICULO_ = C.ARTICULO_");
    q.SQL().Add("   AND S.DESGLOSE_ = C.DESGLOSE_), 1");
    q.SQL().Add("FROM PS_COMBINACION C JOIN ARTICULO A ON A.ARTICULO_ = C.ARTICULO_");
    q.SQL().Add("JOIN DESGLOSE D ON D.ARTICULO_ = C.ARTICULO_ AND D.DESGLOSE_ = C.DESGLOSE_");
    // The left join keeps a size that has no property value row.
    q.SQL().Add("LEFT JOIN DESG_PROP_VAL V ON V.ARTICULO_ = C.ARTICULO_ AND V.DESGLOSE_ = C.DESGLOSE_");
    // Positions refer to the union's columns: 7 is ORDEN and 1 the shop's identifier.
    q.SQL().Add("ORDER BY 7, 1");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TArticuloDemo a;
        a.idTienda = Texto(q.FieldByName("ID"));
        a.articulo = Texto(q.FieldByName("CODIGO"));
        a.nombre = Texto(q.FieldByName("NOMBRE"));
        a.precio = q.FieldByName("PRECIO").AsFloat();
        // SUM over no warehouse rows yields null, which counts as zero stock.
        a.stock = q.FieldByName("STOCK").IsNull() ? 0 : q.FieldByName("STOCK").AsFloat();
        a.sincronizado = Texto(q.FieldByName("PS_SINC")) == "S";
        r.articulos.push_back(a);
    }
}

}  // namespace

TResumenDemo TInformeDemo::Leer(const std::string& rutaERP) {
    TResumenDemo r;
    db::Database d;
    d.SetDatabaseName(rutaERP);
    d.Open();
    {
        // Read-only and read-committed: it sees the latest committed rows and does not wait on
        // uncommitted ones. The inner block ends the transaction's life before the database
        // closes.
        db::Transaction tr(d, {"read", "read_committed", "rec_version"});
        LeerPedidos(d, tr, r);
        LeerClientes(d, tr, r);
        LeerArticulos(d, tr, r);
        tr.Commit();
    }
    d.Close();
    return r;
}

void TInformeDemo::Escribir(const TResumenDemo& r, std::ostream& salida) {
    salida << "Pedidos de la tienda importados al ERP: " << r.pedidos.size() << "\n";
    for (const auto& p : r.pedidos)
        salida << "  pedido " << p.idTienda << " de la tienda -> pedido " << p.pedido << " del ERP"
               << (p.albaran.empty() ? ", sin servir" : ", albarán " + p.albaran) << ", cliente " << p.cliente
               << ", total " << Importe(p.total) << "\n";
    salida << "Clientes creados en el ERP: " << r.clientes.size() << "\n";
    for (const auto& c : r.clientes) salida << "  " << c << "\n";
    // Counted in a pass of its own because the totals line precedes the list.
    int enviados = 0;
    for (const auto& a : r.articulos) enviados += a.sincronizado ? 1 : 0;
    salida << "Artículos y tallas enviados a la tienda: " << enviados << " de " << r.articulos.size() << "\n";
    for (const auto& a : r.articulos)
        salida << "  " << a.idTienda << " " << a.articulo << " (" << a.nombre << "): precio " << Importe(a.precio)
               << ", stock " << Cantidad(a.stock) << (a.sincronizado ? ", enviado" : ", PENDIENTE") << "\n";
}
