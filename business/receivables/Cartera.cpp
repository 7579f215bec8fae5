/*
 * Holds the entries of a portfolio in two parallel lists, movements and the due dates they point
 * to, and gives the loaders the shared steps for opening a query and turning its current row into
 * an entry.
 */
#include "business/receivables/Cartera.h"

#include "platform/rtl/Strings.h"

TCartera::~TCartera() { LiberarMovimientos(); }

void TCartera::LiberarMovimientos() {
    // Movements go first: each one points to a due date in the other list and must not outlive it.
    FMovimientos.clear();
    FVencimientos.clear();
}

void TCartera::Limpiar() {
    LiberarMovimientos();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
}

int TCartera::Abrir(db::Query& q) {
    if (!q.Prepared()) q.Prepare();
    q.Open();
    return q.RecordCount();
}

void TCartera::AnadirEntrada(db::Query& ds, std::unique_ptr<TMovimientoCartera> m, std::unique_ptr<TVencimiento> v) {
    // What the portfolio queries do not give is never written back over the
    // stored due date.
    v->MarcarNoLeidas({"FECHA", "CONCEPTO", "ESTADO", "REFERENCIA", "VENDEDOR_"});
    m->SetVencimiento(v.get());
    m->LeerDeDataSet(ds);
    FVencimientos.push_back(std::move(v));
    FMovimientos.push_back(std::move(m));
}

void TCartera::LeerVencimiento(db::Query& ds, TVencimiento& v, bool deFactura) {
    auto esS = [&ds](const char* columna) { return rtl::Trim(ds.FieldByName(columna).AsString()) == "S"; };
    v.SetId(ds.FieldByName("VENCIMIENTO_").AsInteger());
    // The loaders select M.NUMERO before V.NUMERO, so the instalment is the one renamed NUMERO1;
    // swapping them in a SELECT would swap the values.
    v.SetNumero(ds.FieldByName("NUMERO1").AsInteger());
    v.SetImporte(ds.FieldByName("IMPORTE").AsFloat());
    v.SetContabilizado(esS("VTOCONTABILIZADO"));
    if (deFactura) {
        v.SetTipoPago(ds.FieldByName("TIPOPAGO").AsString());
        v.SetRemesado(esS("REMESADO"));
        v.SetDevuelto(esS("DEVUELTO"));
    } else {
        v.MarcarNoLeidas({"TIPOPAGO", "DEVUELTO"});
    }
}
