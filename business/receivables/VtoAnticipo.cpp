/*
 * Holds the SQL that customer and supplier advances share. EsVenta selects one of two sets of
 * table and column names, and InsertarTipo and Cargar build the same statements from either set.
 * What differs beyond names is left to the derived classes: LeerTercero fills the party during a
 * load and CopiarTercero copies it in Asignar. The tie to the source document is stored as null
 * when there is none, and Cargar relies on that to decide whether to build one.
 */
#include "business/receivables/VtoAnticipo.h"

#include "business/core/CamposBD.h"
#include "platform/rtl/Strings.h"

namespace {
// Reads a null column as 0, so the reference fields use 0 for "no reference".
int32_t EnteroONulo(db::Query& ds, const char* columna) {
    db::Field& f = ds.FieldByName(columna);
    return f.IsNull() ? 0 : f.AsInteger();
}

// The names of the two sides' tables and columns.
struct TLadoAnticipo {
    const char* tabla;    // VTOANTICOBRO / VTOANTIPAGO
    const char* numero;   // NUMEROSALIDA_ / NUMEROENTRADA_
    const char* tercero;  // CLIENTE_ / PROVEEDOR_
    const char* documentos;  // SALIDAALMACEN / ENTRADAALMACEN
    const char* terceros;    // CLIENTE / PROVEEDOR
};
// The values follow the field order of TLadoAnticipo. All are plain text pointers, so a swapped
// pair would compile and only show up as wrong SQL.
const TLadoAnticipo kVenta{"VTOANTICOBRO", "NUMEROSALIDA_", "CLIENTE_", "SALIDAALMACEN", "CLIENTE"};
const TLadoAnticipo kCompra{"VTOANTIPAGO", "NUMEROENTRADA_", "PROVEEDOR_", "ENTRADAALMACEN", "PROVEEDOR"};
}  // namespace

void TVtoAnticipo::LeerDeDataSet(db::Query& ds) {
    LeerComun(ds, true);
    FTipoRef = EnteroONulo(ds, "TIPO_REF");
    FSerieRef = EnteroONulo(ds, "SERIE_REF");
    FNumDocRef = EnteroONulo(ds, "NUMDOC_REF");
    FImporteRef = ds.FieldByName("IMPORTE_REF").AsFloat();
    FFacturaRef = EnteroONulo(ds, "FACTURA_REF");
}

int TVtoAnticipo::InsertarTipo(db::Statement& s) {
    const TLadoAnticipo& l = EsVenta() ? kVenta : kCompra;
    s.Close();
    s.SQL().Clear();
    // Table and column names cannot be bound as parameters, so they are joined into the text from
    // the constants above; the values are bound.
    s.SQL().Add(std::string("INSERT INTO ") + l.tabla + " (VENCIMIENTO_, " + l.tercero + ", SERIE_, " + l.numero +
                ", TIPO_, NUMERO) ");
    s.SQL().Add(std::string("VALUES (:VENCIMIENTO_, :TERCERO, :SERIE_, :NUMERODOC, :TIPO_, :NUMERO)"));
    s.ParamByName("VENCIMIENTO_").SetInteger(FId);
    if (FDocumento) {
        // The two tables hold the party differently: a customer code is an integer, a supplier
        // code is text.
        if (EsVenta()) s.ParamByName("TERCERO").SetInteger(FDocumento->Cliente);
        else s.ParamByName("TERCERO").SetString(FDocumento->Proveedor);
        s.ParamByName("SERIE_").SetInteger(FDocumento->Serie);
        s.ParamByName("NUMERODOC").SetInteger(FDocumento->Numero);
        s.ParamByName("TIPO_").SetInteger(FDocumento->Tipo);
    } else {
        // An advance without a document stores no party either, and its null TIPO_ is what Cargar
        // later tests.
        for (const char* p : {"TERCERO", "SERIE_", "NUMERODOC", "TIPO_"}) s.ParamByName(p).SetNull();
    }
    s.ParamByName("NUMERO").SetInteger(FNumero);
    s.ExecQuery();
    return static_cast<int>(s.RowsAffected());
}

int TVtoAnticipo::Cargar(db::Query& q) {
    const TLadoAnticipo& l = EsVenta() ? kVenta : kCompra;
    const std::string numero = l.numero, tercero = l.tercero;
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT V.VENCIMIENTO_, V.FECHA, V.CONCEPTO, V.IMPORTE, V.TIPOPAGO, V.REFERENCIA, V.ESTADO, V.REMESADO, "
                "V.CONTABILIZADO, V.DEVUELTO,");
    q.SQL().Add("VA.SERIE_, VA." + numero + ", VA.TIPO_, VA.NUMERO, VA." + tercero + ", CAST(D.FECHA AS DATE) AS FECHADOC, "
                "T.NOMBRE, T.CTACONANTICIPOS,");
    q.SQL().Add("R.TIPO_REF, R.SERIE_REF, R.NUMDOC_REF, R.FACTURA_REF, R.IMPORTE_REF");
    // This join is inner, so the id of a due date with no row in this side's table finds nothing,
    // such as a supplier advance loaded through a customer object.
    q.SQL().Add(std::string("FROM VENCIMIENTO V JOIN ") + l.tabla + " VA ON V.VENCIMIENTO_=VA.VENCIMIENTO_");
    q.SQL().Add("LEFT OUTER JOIN REFERENCIASVTO R ON R.VENCIMIENTO_=V.VENCIMIENTO_");
    // A supplier advance whose supplier row is missing is not found.
    q.SQL().Add(std::string(EsVenta() ? "LEFT OUTER JOIN " : "JOIN ") + l.terceros + " T ON T." + tercero + "=VA." +
                tercero);
    // Series, number and type together identify the document. If it no longer exists the advance
    // still loads, with a null FECHADOC.
    q.SQL().Add(std::string("LEFT OUTER JOIN ") + l.documentos + " D ON D.SERIE_=VA.SERIE_ AND D." + numero + "=VA." +
                numero + " AND D.TIPO_=VA.TIPO_");
    q.SQL().Add("WHERE V.VENCIMIENTO_=:VENCIMIENTO_");
    // The column names are captured by value, so the callback holds its own copies.
    return CargarFila(q, true, [this, numero, tercero](db::Query& ds) {
        // TIPO_ comes from the advance's own row, so a document is built from the stored key even
        // when the joined document is missing.
        if (!ds.FieldByName("TIPO_").IsNull()) {
            auto d = std::make_unique<TDocumentoCartera>(EsVenta() ? TClaseDocumento::SalidaAlmacen
                                                                   : TClaseDocumento::EntradaAlmacen);
            d->Tipo = ds.FieldByName("TIPO_").AsInteger();
            d->Fecha = ds.FieldByName("FECHADOC").AsDateTime();
            d->Numero = ds.FieldByName(numero).AsInteger();
            d->Serie = ds.FieldByName("SERIE_").AsInteger();
            if (EsVenta()) d->Cliente = ds.FieldByName(tercero).AsInteger();
            else d->Proveedor = rtl::Trim(ds.FieldByName(tercero).AsString());
            d->NombreTercero = ds.FieldByName("NOMBRE").AsString();
            d->CuentaAnticipos = ds.FieldByName("CTACONANTICIPOS").AsString();
            AdoptarDocumento(std::move(d));
        }
        // Tested apart from the document: with a null party code the party object keeps what it
        // held before the load.
        if (!ds.FieldByName(tercero).IsNull()) LeerTercero(ds);
    });
}

TVtoAnticipo& TVtoAnticipo::Asignar(const TVtoAnticipo& o) {
    if (this == &o) return *this;
    CopiarCampos(o);
    // Virtual call: each derived class copies the party only from an advance of its own kind.
    CopiarTercero(o);
    FConceptoCartera = o.FConceptoCartera;
    // Copies the salesperson's contents into the object already held here, so the two advances do
    // not share one.
    FVendedor->Asignar(*o.FVendedor);
    return *this;
}
