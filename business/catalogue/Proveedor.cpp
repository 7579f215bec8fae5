/*
 * Keeps one supplier record in memory: filled from the current row of a query, emptied, or copied
 * from another supplier. Reading and emptying also set the new, modified and loaded flags, while
 * copying leaves them alone. None of these methods runs SQL; the query arrives already positioned
 * on its row.
 */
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
    FTipoIva = 0;
    FTipoRetencion = 0;
    FTipoOper.clear();
    FCEE = false;
    FIntstCondiciones.clear();
    FIntstNaturaleza = FIntstTransporte = FIntstPuerto = FIntstReg = 0;
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TProveedor::LeerDeDataSet(db::Query& ds) {
    // The key is read first and directly, so an exception here leaves the other fields and the
    // flags as they were.
    FCodigo = ds.FieldByName("PROVEEDOR_").AsString();
    CamposBD::LeerTexto(ds, "NOMBRE", FNombre);
    CamposBD::LeerEntero(ds, "TIPOIVA", FTipoIva);
    CamposBD::LeerEntero(ds, "TIPORETENCION", FTipoRetencion);
    CamposBD::LeerTexto(ds, "TIPOOPER", FTipoOper);
    CamposBD::LeerSN(ds, "CEE", FCEE);
    CamposBD::LeerTexto(ds, "INTST_CONDICIONES_", FIntstCondiciones);
    CamposBD::LeerEntero(ds, "INTST_NATURALEZA_", FIntstNaturaleza);
    CamposBD::LeerEntero(ds, "INTST_TRANSPORTE_", FIntstTransporte);
    CamposBD::LeerEntero(ds, "INTST_PUERTO_", FIntstPuerto);
    CamposBD::LeerEntero(ds, "INTST_REG_", FIntstReg);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// The target keeps its own three flags, so a caller that goes on to save it must set them itself.
TProveedor& TProveedor::Asignar(const TProveedor& otro) {
    FCodigo = otro.FCodigo;
    FNombre = otro.FNombre;
    FTipoIva = otro.FTipoIva;
    FTipoRetencion = otro.FTipoRetencion;
    FTipoOper = otro.FTipoOper;
    FCEE = otro.FCEE;
    FIntstCondiciones = otro.FIntstCondiciones;
    FIntstNaturaleza = otro.FIntstNaturaleza;
    FIntstTransporte = otro.FIntstTransporte;
    FIntstPuerto = otro.FIntstPuerto;
    FIntstReg = otro.FIntstReg;
    return *this;
}
