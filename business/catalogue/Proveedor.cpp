#include "business/catalogue/Proveedor.h"

#include "business/core/CamposBD.h"

TProveedor::TProveedor() {
    FCaption = "Proveedor";
    FTipo = "PROV";
    FTabla = "PROVEEDOR";
    FCamposClave = "PROVEEDOR_";
    FCodigoNumerico = false;
    FLongitudCodigo = 8;
}

void TProveedor::Limpiar() {
    FCodigo.clear();
    FNombre.clear();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TProveedor::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("PROVEEDOR_").AsString();
    CamposBD::LeerTexto(ds, "NOMBRE", FNombre);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

TProveedor& TProveedor::Asignar(const TProveedor& otro) {
    FCodigo = otro.FCodigo;
    FNombre = otro.FNombre;
    return *this;
}
