/*
 * Holds, copies and reads the proposing body of an invoice customer. Reading never clears first,
 * so an object reused for a second row keeps whatever that row lacks.
 */
#include "business/masterdata/OrganoProponente.h"

#include "business/core/CamposBD.h"

TOrganoProponente::TOrganoProponente() {
    FProvincia.Limpiar();
    FPais.Limpiar();
}

TOrganoProponente& TOrganoProponente::Asignar(const TOrganoProponente& otro) {
    FCodigo = otro.FCodigo;
    FNombre = otro.FNombre;
    FDireccion = otro.FDireccion;
    FPoblacion = otro.FPoblacion;
    FCodPostal = otro.FCodPostal;
    FProvincia.Asignar(otro.FProvincia);
    FPais.Asignar(otro.FPais);
    return *this;
}

void TOrganoProponente::LeerDeDataSet(db::Query& ds) {
    CamposBD::LeerTexto(ds, "op_codigo", FCodigo);
    CamposBD::LeerTexto(ds, "op_nombre", FNombre);
    CamposBD::LeerTexto(ds, "op_direccion", FDireccion);
    CamposBD::LeerTexto(ds, "op_poblacion", FPoblacion);
    CamposBD::LeerTexto(ds, "op_codpostal", FCodPostal);
    // Code and name come from separate columns: op_provincia and op_pais carry the codes,
    // provincia and pais the joined names. Each half is set independently of the other.
    if (db::Field* f = ds.FindField("op_provincia")) FProvincia.SetCodigo(f->AsInteger());
    if (db::Field* f = ds.FindField("provincia")) FProvincia.SetNombre(f->AsString());
    if (db::Field* f = ds.FindField("op_pais")) FPais.SetCodigo(f->AsInteger());
    if (db::Field* f = ds.FindField("pais")) FPais.SetNombre(f->AsString());
}
