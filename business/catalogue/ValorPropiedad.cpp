/*
 * Copies, compares, writes and looks up single property values in VALOR_PROP. The first half of
 * the key comes from the linked property when a statement runs, so Propiedad has to be set
 * beforehand: Insertar does nothing without it, while Existe raises. EsIgualTexto trims both
 * texts, but Existe sends FValor to the server as it stands.
 */
#include "business/catalogue/ValorPropiedad.h"

#include "business/catalogue/Propiedad.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

TValorPropiedad& TValorPropiedad::Asignar(const TValorPropiedad& otro) {
    FValor = otro.FValor;
    FDescripcion = otro.FDescripcion;
    FOrden = otro.FOrden;
    FCombinable = otro.FCombinable;
    return *this;
}

bool TValorPropiedad::EsIgualTexto(const std::string& texto) const { return rtl::Trim(FValor) == rtl::Trim(texto); }

bool TValorPropiedad::Distinto(const TValorPropiedad& otro) const { return !EsIgualTexto(otro.FValor); }

int TValorPropiedad::Insertar(db::Statement& s) {
    if (!Propiedad) return 0;
    // The caller may hand over a statement that is still open, so it is closed before its text is
    // replaced.
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO VALOR_PROP (propiedad_, valor, descripcion, orden, valcombinable) "
                "VALUES (:propiedad_, :valor, :descripcion, :orden, :valcombinable)");
    s.ParamByName("propiedad_").SetString(Propiedad->GetCodigo());
    s.ParamByName("valor").SetString(FValor);
    s.ParamByName("descripcion").SetString(FDescripcion);
    s.ParamByName("orden").SetInteger(FOrden);
    s.ParamByName("valcombinable").SetInteger(FCombinable ? 1 : 0);
    s.ExecQuery();
    // The count belongs to the insert just executed and is kept before Close ends it.
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

void TValorPropiedad::LeerDeDataSet(db::Command& ds) {
    if (db::Field* f = ds.FindField("VALOR")) FValor = f->AsString();
    if (db::Field* f = ds.FindField("VALOR_")) FValor = f->AsString();
    if (db::Field* f = ds.FindField("DESCRIPCION")) FDescripcion = f->AsString();
    if (db::Field* f = ds.FindField("ORDEN")) FOrden = static_cast<int16_t>(f->AsInteger());
    // Matches the 1 or 0 that Insertar writes; a different number reads as not combinable.
    if (db::Field* f = ds.FindField("VALCOMBINABLE")) FCombinable = f->AsInteger() == 1;
}

bool TValorPropiedad::Existe(db::Query& q) {
    if (!Propiedad) throw rtl::Exception("El valor de propiedad no tiene propiedad");
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT propiedad_,valor FROM VALOR_PROP WHERE propiedad_=:propiedad_ AND valor=:valor_");
    q.ParamByName("propiedad_").SetString(Propiedad->GetCodigo());
    q.ParamByName("valor_").SetString(FValor);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    // Kept before Close, because afterwards the result can no longer be asked for.
    bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}
