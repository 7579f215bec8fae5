#pragma once
// Rebuilds the lines of a stored ticket or point-of-sale invoice from its
// line table and the table of the lines' property values, read with one
// statement in line-number order: each line with its article, salesperson,
// amounts and marks, its promotion, its set menu (courses, dishes and the
// dishes' extras) or composite article, the chosen variant of its article
// (matched with the article's variants or added to them), its extras and
// its article's extra groups. Look-ups run on one auxiliary query on the
// caller's database and transaction.
#include <string>

#include "platform/db/Query.h"

class TDocumentoTPV;
class TLineaVenta;
class TArticulo;

class TCargaLineasTPV {
public:
    enum class TOrigen { Ticket, Factura, Aparcado, Reservado };

    TCargaLineasTPV(TDocumentoTPV& documento, TOrigen origen);

    // Appends the document's stored lines (number and till series as held)
    // to its list; the rows of the result, 0 without stored lines. A
    // database failure reaches the caller; the lines appended before it
    // stay.
    int Cargar(db::Query& query);

    // One extra row of the current row for an article: a comment (no
    // ARTICULO_) or an article; factor, increment and group from the row.
    static void LeerExtra(db::Query& fila, TArticulo& articulo);

private:
    void LeerLinea(db::Query& q, db::Query& aux, TLineaVenta& linea);
    void LeerPromocion(db::Query& q, db::Query& aux, TLineaVenta& linea);
    void LeerMenu(db::Query& q, db::Query& aux, TLineaVenta& linea);
    void LeerCompuesto(db::Query& q, db::Query& aux, TLineaVenta& linea);
    // Builds the variant of the rows that start at the current one (those
    // of its NUM_LIN, and of its ARTICULO_ for a dish), selects the
    // matching variant of the article or adds it, and leaves the walk on the
    // last of those rows.
    void LeerDesglose(db::Query& q, db::Query& aux, TArticulo& articulo, bool esPlato);
    // Reads a run of extra rows that share the current row's NUM_LIN_REF;
    // whether it read any.
    static bool LeerExtras(db::Query& q, TArticulo* articulo);

    TDocumentoTPV& FDocumento;
    TOrigen FOrigen;
};
