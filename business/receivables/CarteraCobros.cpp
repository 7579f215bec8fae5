/*
 * Builds the receivables list from three queries run one after another on the same query object:
 * invoice due dates, advances and point-of-sale due dates. Each row becomes one entry, made of a
 * new due date, a carrier with the keys of its source document when there is one, and a movement
 * that reads the row itself. A due date with three movements therefore appears as three separate
 * due-date objects. CargarVencimientos is the entry point that empties the list; the other two
 * loaders only append to it.
 */
#include "business/receivables/CarteraCobros.h"

#include "business/customers/Cliente.h"
#include "business/receivables/MvtoCarteraCobro.h"
#include "business/receivables/UCartera.h"
#include "business/receivables/VencimientoCobro.h"
#include "business/receivables/VencimientoTPV.h"
#include "business/receivables/VtoAnticipoCobro.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"

namespace {

// First character of the column after trimming, or '\0' when nothing is left.
char Letra(db::Query& ds, const char* columna) {
    const std::string v = rtl::Trim(ds.FieldByName(columna).AsString());
    return v.empty() ? '\0' : v[0];
}

// A sales invoice carrier with its number, series and customer.
std::unique_ptr<TDocumentoCartera> Factura(TClaseDocumento clase, int32_t numero, int32_t serie, int32_t cliente) {
    auto f = std::make_unique<TDocumentoCartera>(clase);
    f->Numero = numero;
    f->Serie = serie;
    f->Cliente = cliente;
    return f;
}

}  // namespace

TCarteraCobros::~TCarteraCobros() { LiberarMovimientos(); }

int TCarteraCobros::CargarVencimientos(db::Query& q, bool soloPendientes) {
    // References obtained earlier from GetMovimiento, and the due dates behind them, are dead
    // after this call.
    LiberarMovimientos();
    // The query arrives with whatever its last user left in it, so each loader closes it and
    // replaces the text before setting parameters.
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, M.CONCEPTO, DEBE, HABER, M.CONTABILIZADO, "
                "M.CONTRAPARTIDA, V.CLIENTE_, V.SERIE_, V.FACTURA_, V.NUMERO, VTO.IMPORTE, ");
    q.SQL().Add("V.COBRADO, V.REMESA_, C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, F.SERIEFRA_RECTIFICADA_, "
                "F.NUMFRA_RECTIFICADA_, F2.SERIE_ AS SERIEFRA_RECTIFICATIVA, ");
    // The typed nulls give this row the same CAJA_ and TICKET_ columns that the point-of-sale
    // query fills with real values.
    q.SQL().Add("F2.FACTURA_ AS NUMFRA_RECTIFICATIVA, S.RECTIFICATIVA AS SERIE_RECTIFICATIVA, M.SUBTIPO, CAST (NULL AS "
                "INTEGER) AS CAJA_,CAST (NULL AS INTEGER) AS TICKET_, M.USADO, M.VTO_REF, M.NUM_REF, ");
    q.SQL().Add("M.VENDEDOR_, VTO.TIPOPAGO, VTO.REMESADO, VTO.DEVUELTO, F.FECHA_APERTURA");
    q.SQL().Add("FROM (MOVIMIENTOCARTERA M JOIN VENCIMIENTOCOBRO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ JOIN VENCIMIENTO VTO "
                "ON VTO.VENCIMIENTO_=V.VENCIMIENTO_) ");
    q.SQL().Add("LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_");
    q.SQL().Add("LEFT OUTER JOIN SERIE S ON S.SERIE_=V.SERIE_ ");
    q.SQL().Add("LEFT OUTER JOIN FACTURA F ON V.SERIE_=F.SERIE_ AND V.FACTURA_=F.FACTURA_ ");
    // F2 looks in the opposite direction to the columns of F: it is the invoice that names F as
    // the one it corrects. If invoice 20 of series 1 is corrected by invoice 3 of series 9, the
    // row for 1/20 carries 9/3 as its RECTIFICATIVA pair.
    q.SQL().Add("LEFT OUTER JOIN FACTURA F2 ON F.SERIE_=F2.SERIEFRA_RECTIFICADA_ AND F.FACTURA_=F2.NUMFRA_RECTIFICADA_ ");
    // Tells the unpaid filter whether it must open the WHERE clause itself or continue the one of
    // the customer.
    bool hayWhere = false;
    if (FCliente) {
        q.SQL().Add("WHERE V.CLIENTE_=:CLIENTE_");
        hayWhere = true;
    }
    if (soloPendientes) q.SQL().Add(hayWhere ? "AND V.COBRADO='N'" : "WHERE V.COBRADO='N'");
    q.SQL().Add("ORDER BY M.VENCIMIENTO_ ASC, M.NUMERO ASC, M.FECHA DESC");
    if (FCliente) q.ParamByName("CLIENTE_").SetInteger(FCliente->GetCodigo());
    const int filas = Abrir(q);
    for (q.First(); !q.Eof(); q.Next()) {
        auto v = std::make_unique<TVencimientoCobro>();
        const int32_t cliente = q.FieldByName("CLIENTE_").AsInteger();
        if (!q.FieldByName("FACTURA_").IsNull()) {
            const int32_t numero = q.FieldByName("FACTURA_").AsInteger();
            const int32_t serie = q.FieldByName("SERIE_").AsInteger();
            std::unique_ptr<TDocumentoCartera> f;
            // The series decides which way the link goes. In a corrective series the document is
            // the correcting invoice and points to the one it corrects; otherwise it is a plain
            // sales invoice, with a link to its correction only when F2 found one.
            if (rtl::Trim(q.FieldByName("SERIE_RECTIFICATIVA").AsString()) == "S") {
                f = Factura(TClaseDocumento::FacturaRectificativa, numero, serie, cliente);
                f->Rectificada = Factura(TClaseDocumento::FacturaVenta, q.FieldByName("NUMFRA_RECTIFICADA_").AsInteger(),
                                         q.FieldByName("SERIEFRA_RECTIFICADA_").AsInteger(), cliente);
            } else {
                f = Factura(TClaseDocumento::FacturaVenta, numero, serie, cliente);
                if (!q.FieldByName("NUMFRA_RECTIFICATIVA").IsNull())
                    f->Rectificativa = Factura(TClaseDocumento::FacturaRectificativa,
                                               q.FieldByName("NUMFRA_RECTIFICATIVA").AsInteger(),
                                               q.FieldByName("SERIEFRA_RECTIFICATIVA").AsInteger(), cliente);
            }
            f->Fecha = q.FieldByName("FECHA_APERTURA").AsDateTime();
            v->AdoptarDocumento(std::move(f));
        }
        v->GetCliente().SetCodigo(cliente);
        v->SetCobrado(Letra(q, "COBRADO"));
        LeerVencimiento(q, *v, true);
        // The movement reads its fields from the current row, so this must come before q.Next().
        // The due date has to be filled by now as well, because v is empty after the move.
        AnadirEntrada(q, std::make_unique<TMvtoCarteraCobro>(), std::move(v));
    }
    q.Close();
    // Both calls put new SQL into q and append to the list just built. The invoice count was saved
    // in filas beforehand, and it is the only one returned. soloPendientes has no effect on them.
    CargarAnticipos(q, false);
    CargarVencimientosTPV(q);
    return filas;
}

int TCarteraCobros::CargarAnticipos(db::Query& q, bool soloDisponibles) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, ");
    q.SQL().Add("M.CONCEPTO, M.DEBE, M.HABER, M.CONTABILIZADO, M.CONTRAPARTIDA,SUBTIPO,USADO,VTO_REF,NUM_REF, ");
    q.SQL().Add("V.CLIENTE_, CAST(V.CLIENTE_ AS VARCHAR(10)) AS TERCERO, CAST(CL.NOMBRE AS VARCHAR(80)) AS NOMTERCERO, ");
    q.SQL().Add("CL.CTACONANTICIPOS AS CTACON, V.SERIE_, v.numerosalida_, v.tipo_ as tipodoc, V.NUMERO, VTO.IMPORTE,");
    q.SQL().Add("C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, M.SUBTIPO, M.USADO, M.VTO_REF,M.NUM_REF, M.VENDEDOR_, ");
    q.SQL().Add("S.FECHA AS FECHA_DOC");
    q.SQL().Add("FROM ((MOVIMIENTOCARTERA M JOIN VTOANTICOBRO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ ");
    q.SQL().Add("JOIN VENCIMIENTO VTO ON VTO.VENCIMIENTO_=V.VENCIMIENTO_) ");
    q.SQL().Add("LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_) ");
    q.SQL().Add("LEFT OUTER JOIN CLIENTE CL ON CL.CLIENTE_=V.CLIENTE_");
    q.SQL().Add("LEFT OUTER JOIN SALIDAALMACEN S ON S.TIPO_=V.TIPO_ AND S.SERIE_=V.SERIE_ AND "
                "S.NUMEROSALIDA_=V.NUMEROSALIDA_");
    // Leaves out the first movement of every advance: with movements 1, 2 and 3, only 2 and 3
    // become entries. As this condition is always present, the optional ones below can simply
    // start with AND.
    q.SQL().Add("WHERE M.NUMERO>1");
    if (FCliente) {
        q.SQL().Add(" and V.CLIENTE_=:CLIENTE_");
    }
    // Fully used means used up to the decimals of the amounts, not to the
    // last bit of a floating-point sum.
    if (soloDisponibles) q.SQL().Add("AND ROUND(COALESCE(M.USADO, 0), :DECIMALES) < ROUND(M.HABER, :DECIMALES)");
    q.SQL().Add("ORDER BY M.VENCIMIENTO_ ASC, M.NUMERO ASC, M.FECHA DESC");
    if (FCliente) q.ParamByName("CLIENTE_").SetInteger(FCliente->GetCodigo());
    // With 2 decimals, a HABER of 100 and a USADO of 99.996 both round to 100.00 and the movement
    // is left out; with 99.99 used it stays. A null USADO counts as 0. The parameter exists only
    // when the filter was added, hence the same test again.
    if (soloDisponibles) q.ParamByName("DECIMALES").SetInteger(UCartera::Decimales());
    const int filas = Abrir(q);
    for (q.First(); !q.Eof(); q.Next()) {
        auto v = std::make_unique<TVtoAnticipoCobro>();
        // TERCERO is the customer code cast to text in the SELECT; it is turned back into a number
        // here, with 0 when it cannot be read as one.
        const int32_t cliente = rtl::StrToIntDef(rtl::Trim(q.FieldByName("TERCERO").AsString()), 0);
        const int32_t tipoDoc = q.FieldByName("tipodoc").AsInteger();
        // Only document types 9 and 10 get a carrier; for another type, or with no number, the due
        // date stays without a document. The keys come from the advance itself, and just the date
        // depends on the outer join to SALIDAALMACEN.
        if (!q.FieldByName("numerosalida_").IsNull() && (tipoDoc == 9 || tipoDoc == 10)) {
            auto d = std::make_unique<TDocumentoCartera>(TClaseDocumento::SalidaAlmacen);
            d->Tipo = tipoDoc;
            d->Numero = q.FieldByName("numerosalida_").AsInteger();
            d->Serie = q.FieldByName("SERIE_").AsInteger();
            d->Cliente = cliente;
            d->Fecha = q.FieldByName("FECHA_DOC").AsDateTime();
            v->AdoptarDocumento(std::move(d));
        }
        v->GetCliente().SetCodigo(cliente);
        // false because this query selects no TIPOPAGO, REMESADO or DEVUELTO; asking for them
        // would look up columns the row does not have.
        LeerVencimiento(q, *v, false);
        AnadirEntrada(q, std::make_unique<TMvtoCarteraCobro>(), std::move(v));
    }
    q.Close();
    return filas;
}

int TCarteraCobros::CargarVencimientosTPV(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, M.CONCEPTO, DEBE, HABER, M.CONTABILIZADO, "
                "M.CONTRAPARTIDA, V.CLIENTE_, V.SERIE_, V.FACTURA_, V.NUMERO, VTO.IMPORTE, V.COBRADO, ");
    q.SQL().Add("CAST(NULL AS INTEGER) AS REMESA_, C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, ");
    q.SQL().Add("CAST(NULL AS INTEGER) AS SERIEFRA_RECTIFICADA_, CAST(NULL AS INTEGER) AS NUMFRA_RECTIFICADA_, ");
    q.SQL().Add("CAST(NULL AS INTEGER) AS SERIEFRA_RECTIFICATIVA, CAST(NULL AS INTEGER) AS NUMFRA_RECTIFICATIVA, CAST(NULL "
                "AS CHAR) AS SERIE_RECTIFICATIVA, ");
    q.SQL().Add("M.SUBTIPO,V.CAJA_,V.TICKET_, M.USADO, M.VTO_REF,M.NUM_REF, M.VENDEDOR_, F.FECHA_APERTURA AS FECHA_FACTURA, "
                "T.FECHA_APERTURA AS FECHA_TICKET");
    q.SQL().Add("FROM (MOVIMIENTOCARTERA M JOIN VENCIMIENTOTPV V ON M.VENCIMIENTO_=V.VENCIMIENTO_ JOIN VENCIMIENTO VTO ON "
                "VTO.VENCIMIENTO_=V.VENCIMIENTO_) ");
    q.SQL().Add("LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_");
    // Point-of-sale invoices are matched by till as well as series and number, and tickets in the
    // next join likewise.
    q.SQL().Add("LEFT OUTER JOIN SERIE S ON S.SERIE_=V.SERIE_ LEFT OUTER JOIN FACTURA F ON V.CAJA_=F.CAJA_ AND "
                "V.SERIE_=F.SERIE_ AND V.FACTURA_=F.FACTURA_ ");
    q.SQL().Add("LEFT OUTER JOIN TICKET T ON T.CAJA_=V.CAJA_ AND T.SERIE_=V.SERIE_ AND T.TICKET_=V.TICKET_ ");
    if (FCliente) {
        q.SQL().Add("WHERE V.CLIENTE_=:CLIENTE_");
    }
    q.SQL().Add("ORDER BY V.VENCIMIENTO_ ASC, M.NUMERO ASC, M.FECHA DESC");
    if (FCliente) q.ParamByName("CLIENTE_").SetInteger(FCliente->GetCodigo());
    const int filas = Abrir(q);
    for (q.First(); !q.Eof(); q.Next()) {
        auto v = std::make_unique<TVencimientoTPV>();
        const int32_t cliente = q.FieldByName("CLIENTE_").AsInteger();
        // The invoice wins over the ticket. A row with FACTURA_ 15 and TICKET_ 40 gives a
        // FacturaTPV numbered 15, dated from FECHA_FACTURA; the ticket is used only when FACTURA_
        // is null, and with both null there is no document.
        const bool factura = !q.FieldByName("FACTURA_").IsNull();
        if (factura || !q.FieldByName("TICKET_").IsNull()) {
            auto d = std::make_unique<TDocumentoCartera>(factura ? TClaseDocumento::FacturaTPV : TClaseDocumento::Ticket);
            d->Numero = q.FieldByName(factura ? "FACTURA_" : "TICKET_").AsInteger();
            d->Caja = q.FieldByName("CAJA_").AsInteger();
            d->Serie = q.FieldByName("SERIE_").AsInteger();
            d->Cliente = cliente;
            d->FechaApertura = q.FieldByName(factura ? "FECHA_FACTURA" : "FECHA_TICKET").AsDateTime();
            v->AdoptarDocumento(std::move(d));
        }
        v->GetCliente().SetCodigo(cliente);
        v->SetCobrado(Letra(q, "COBRADO"));
        LeerVencimiento(q, *v, false);
        AnadirEntrada(q, std::make_unique<TMvtoCarteraCobro>(), std::move(v));
    }
    q.Close();
    return filas;
}
