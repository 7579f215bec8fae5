/*
 * Builds the payables list from two queries on the same query object: purchase-invoice due dates
 * first, then advances. CargarVencimientos empties the list and calls CargarAnticipos, which only
 * appends. Each accepted row gets its own due date, filled with the supplier and, where the keys
 * allow it, a document carrier, and is then handed with a new movement to AnadirEntrada, which
 * takes ownership of both.
 */
#include "business/receivables/CarteraPagos.h"

#include "business/purchases/Proveedor.h"
#include "business/receivables/MvtoCarteraPago.h"
#include "business/receivables/VencimientoPago.h"
#include "business/receivables/VtoAnticipoPago.h"
#include "platform/rtl/Strings.h"

TCarteraPagos::~TCarteraPagos() { LiberarMovimientos(); }

int TCarteraPagos::CargarVencimientos(db::Query& q, bool) {
    LiberarMovimientos();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, M.CONCEPTO, DEBE, HABER, M.CONTABILIZADO, "
                "M.CONTRAPARTIDA, V.PROVEEDOR_, V.SERIE_, V.FACTURA_, V.NUMERO, VTO.IMPORTE, ");
    q.SQL().Add("V.PAGADO, V.REMESA_, C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, M.SUBTIPO, M.USADO, M.VTO_REF, "
                "M.NUM_REF, M.VENDEDOR_, VTO.TIPOPAGO, VTO.REMESADO, VTO.DEVUELTO, F.FECHA AS FECHA_DOC");
    q.SQL().Add("FROM (MOVIMIENTOCARTERA M JOIN VENCIMIENTOPAGO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ JOIN VENCIMIENTO VTO ON "
                "VTO.VENCIMIENTO_=V.VENCIMIENTO_) ");
    q.SQL().Add("LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_");
    q.SQL().Add("LEFT OUTER JOIN FACTURACOMPRA F ON F.SERIEFAC_=V.SERIE_ AND F.FACTURA_=V.FACTURA_");
    if (FProveedor) {
        q.SQL().Add("WHERE V.PROVEEDOR_=:PROVEEDOR_");
    }
    q.SQL().Add("ORDER BY M.VENCIMIENTO_ ASC, M.NUMERO ASC, M.FECHA DESC");
    // Supplier codes are text, unlike the integer customer codes, so they are bound as a string
    // and trimmed when read back from a row. The parameter is set only if the WHERE above was
    // added.
    if (FProveedor) q.ParamByName("PROVEEDOR_").SetString(FProveedor->GetCodigo());
    const int filas = Abrir(q);
    for (q.First(); !q.Eof(); q.Next()) {
        auto v = std::make_unique<TVencimientoPago>();
        const std::string proveedor = rtl::Trim(q.FieldByName("PROVEEDOR_").AsString());
        // A due date without an invoice number is still listed, just with no document attached.
        if (!q.FieldByName("FACTURA_").IsNull()) {
            auto f = std::make_unique<TDocumentoCartera>(TClaseDocumento::FacturaCompra);
            f->Numero = q.FieldByName("FACTURA_").AsInteger();
            f->Serie = q.FieldByName("SERIE_").AsInteger();
            f->Proveedor = proveedor;
            f->Fecha = q.FieldByName("FECHA_DOC").AsDateTime();
            v->AdoptarDocumento(std::move(f));
        }
        v->GetProveedor().SetCodigo(proveedor);
        const std::string pagado = rtl::Trim(q.FieldByName("PAGADO").AsString());
        v->SetPagado(pagado.empty() ? '\0' : pagado[0]);
        LeerVencimiento(q, *v, true);
        AnadirEntrada(q, std::make_unique<TMvtoCarteraPago>(), std::move(v));
    }
    q.Close();
    // Reuses q, which is why the invoice count is already in filas; the number of advances is not
    // part of the result.
    CargarAnticipos(q, false);
    return filas;
}

int TCarteraPagos::CargarAnticipos(db::Query& q, bool) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, ");
    q.SQL().Add("M.CONCEPTO, M.DEBE, M.HABER, M.CONTABILIZADO, M.CONTRAPARTIDA, SUBTIPO,USADO,VTO_REF,NUM_REF, ");
    q.SQL().Add("CAST(V.PROVEEDOR_ AS VARCHAR(10)) AS TERCERO, CAST(PR.NOMBRE AS VARCHAR(80)) AS NOMTERCERO, ");
    q.SQL().Add("PR.CTACONANTICIPOS AS CTACON, V.SERIE_, v.numeroentrada_, v.tipo_ as tipodoc, V.NUMERO, VTO.IMPORTE,");
    q.SQL().Add("C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, M.SUBTIPO, M.USADO, M.VTO_REF, M.NUM_REF, M.VENDEDOR_, "
                "e.fecha as fecha_doc ");
    q.SQL().Add("FROM ((MOVIMIENTOCARTERA M JOIN VTOANTIPAGO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ ");
    q.SQL().Add("JOIN VENCIMIENTO VTO ON VTO.VENCIMIENTO_=V.VENCIMIENTO_) LEFT OUTER JOIN CONCEPTOCARTERA C ");
    // Supplier and warehouse entry are inner joins, so an advance is listed only when both rows
    // exist. The concept is an outer join and may be missing.
    q.SQL().Add("ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_) JOIN PROVEEDOR PR ON PR.PROVEEDOR_=V.PROVEEDOR_ join "
                "entradaalmacen e on e.tipo_=v.tipo_ and e.serie_=v.serie_ and e.numeroentrada_=v.numeroentrada_");
    q.SQL().Add("WHERE M.NUMERO>1");
    if (FProveedor) {
        q.SQL().Add(" and V.PROVEEDOR_=:PROVEEDOR_");
    }
    // Newest movements come first here, whereas the invoice query orders by due date. Movements of
    // one advance may therefore lie apart in the list.
    q.SQL().Add("ORDER BY M.FECHA DESC, M.VENCIMIENTO_ ASC, M.NUMERO ASC");
    if (FProveedor) q.ParamByName("PROVEEDOR_").SetString(FProveedor->GetCodigo());
    const int filas = Abrir(q);
    for (q.First(); !q.Eof(); q.Next()) {
        // TIPO_ is the movement's own type, since the document's type is selected under the alias
        // tipodoc. Skipped rows still count in filas: with 5 rows of which 2 are not "P", 3
        // entries are appended and 5 is returned.
        if (rtl::Trim(q.FieldByName("TIPO_").AsString()) != "P") continue;
        auto v = std::make_unique<TVtoAnticipoPago>();
        const std::string proveedor = rtl::Trim(q.FieldByName("TERCERO").AsString());
        const int32_t tipoDoc = q.FieldByName("tipodoc").AsInteger();
        // Only types 9 and 10 get a carrier; the due date of another type keeps its supplier and
        // amount but has no document.
        if (!q.FieldByName("numeroentrada_").IsNull() && (tipoDoc == 9 || tipoDoc == 10)) {
            auto d = std::make_unique<TDocumentoCartera>(TClaseDocumento::EntradaAlmacen);
            d->Numero = q.FieldByName("numeroentrada_").AsInteger();
            d->Serie = q.FieldByName("SERIE_").AsInteger();
            d->Proveedor = proveedor;
            d->Fecha = q.FieldByName("FECHA_DOC").AsDateTime();
            v->AdoptarDocumento(std::move(d));
        }
        v->GetProveedor().SetCodigo(proveedor);
        v->GetProveedor().SetNombre(q.FieldByName("NOMTERCERO").AsString());
        // false because the advance query selects none of the payment type, remitted and returned
        // columns.
        LeerVencimiento(q, *v, false);
        AnadirEntrada(q, std::make_unique<TMvtoCarteraPago>(), std::move(v));
    }
    q.Close();
    return filas;
}
