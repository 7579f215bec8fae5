/*
 * Loads, saves, deletes and copies a charge record that has a percentage, an amount, two accounts
 * and separate VAT types for sales and purchases. Both VAT objects are created with the record and
 * live as long as it does, so the methods use them without null checks. Insert and update share
 * one binding routine, which stores a VAT type without a positive code as NULL. The code is
 * supplied by the caller and is not generated here.
 */
#include "business/catalogue/Tasa.h"

#include "business/core/CamposBD.h"
#include "business/masterdata/Iva.h"

TTasa::TTasa() : FIvaVenta(std::make_unique<TIva>()), FIvaCompra(std::make_unique<TIva>()) {
    FCaption = "Tasa";
    FTipo = "TASA";
    FTabla = "TASAS";
    FCamposClave = "TASA_";
    FCodigoNumerico = true;
    FLongitudCodigo = 0;
}

TTasa::~TTasa() = default;

void TTasa::Limpiar() {
    FCodigo = 0;
    FNombre.clear();
    // The VAT objects are emptied in place, not replaced, so they remain usable and their codes
    // can be bound on the next save.
    FIvaVenta->Limpiar();
    FIvaCompra->Limpiar();
    FPorcentaje = 0;
    FImporte = 0;
    FIncluida = false;
    FCtaVentas.clear();
    FCtaCompras.clear();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TTasa::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("TASA_").AsInteger();
    CamposBD::LeerTexto(ds, "NOMBRE_TASA", FNombre);
    // Each VAT object is read only when its column is in the row; otherwise it keeps its previous
    // contents. The two readers differ because one row carries both VAT types under different
    // column names.
    if (ds.FindField("ivaventa_tasa_")) FIvaVenta->LeerIvaVentaTasa(ds);
    if (ds.FindField("ivacompra_tasa_")) FIvaCompra->LeerIvaCompraTasa(ds);
    CamposBD::LeerReal(ds, "PORCENTAJE_TASA", FPorcentaje);
    CamposBD::LeerReal(ds, "IMPORTE_TASA", FImporte);
    CamposBD::LeerSN(ds, "TASA_INCLUIDA", FIncluida);
    CamposBD::LeerTexto(ds, "CCVENTA_TASA", FCtaVentas);
    CamposBD::LeerTexto(ds, "CCCOMPRA_TASA", FCtaCompras);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TTasa::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM TASAS T WHERE T.TASA_=:TASA_");
    q.ParamByName("TASA_").SetInteger(FCodigo);
    // The query belongs to the caller, so it is closed on failure too before the error is passed
    // on. When no row matches, the result is 0 and the record stays as it was.
    try {
        if (!q.Prepared()) q.Prepare();
        q.Open();
        int filas = q.RecordCount();
        if (filas > 0) {
            q.First();
            LeerDeDataSet(q);
            SetCargado(true);
            SetNuevo(false);
            SetModificado(false);
        }
        q.Close();
        return filas;
    } catch (...) {
        q.Close();
        throw;
    }
}

namespace {
// Zero and negative codes mean that no VAT type is chosen and are written as NULL. A code of 4 is
// stored as 4, while 0 is stored as NULL, not as a reference to a VAT type numbered 0.
void IvaONulo(db::Param& p, const TIva& iva) {
    if (iva.GetCodigo() <= 0) p.SetNull();
    else p.SetInteger(iva.GetCodigo());
}
}  // namespace

// Serves both the INSERT and the UPDATE, so a column added to one must be added to the other and
// bound here.
void TTasa::Vincular(db::Statement& s) {
    s.ParamByName("TASA_").SetInteger(FCodigo);
    s.ParamByName("NOMBRE_TASA").SetString(FNombre);
    IvaONulo(s.ParamByName("IVAVENTA_TASA_"), *FIvaVenta);
    IvaONulo(s.ParamByName("IVACOMPRA_TASA_"), *FIvaCompra);
    s.ParamByName("PORCENTAJE_TASA").SetFloat(FPorcentaje);
    s.ParamByName("IMPORTE_TASA").SetFloat(FImporte);
    // The flag is stored as text; CamposBD::SN is the writing counterpart of the LeerSN call in
    // LeerDeDataSet.
    s.ParamByName("TASA_INCLUIDA").SetString(CamposBD::SN(FIncluida));
    s.ParamByName("CCVENTA_TASA").SetString(FCtaVentas);
    s.ParamByName("CCCOMPRA_TASA").SetString(FCtaCompras);
}

int TTasa::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO TASAS (TASA_, NOMBRE_TASA, IVAVENTA_TASA_, IVACOMPRA_TASA_, PORCENTAJE_TASA, "
                "IMPORTE_TASA, TASA_INCLUIDA, CCVENTA_TASA, CCCOMPRA_TASA)");
    s.SQL().Add("VALUES (:TASA_, :NOMBRE_TASA, :IVAVENTA_TASA_, :IVACOMPRA_TASA_, :PORCENTAJE_TASA, "
                ":IMPORTE_TASA, :TASA_INCLUIDA, :CCVENTA_TASA, :CCCOMPRA_TASA)");
    Vincular(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // Reached only when the insert did not throw, so a failed insert leaves the flags untouched.
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// Changes every column except the key, which only selects the row; 0 means no row had that code.
// The object's flags are left as they were.
int TTasa::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE TASAS SET NOMBRE_TASA=:NOMBRE_TASA, IVAVENTA_TASA_=:IVAVENTA_TASA_, "
                "IVACOMPRA_TASA_=:IVACOMPRA_TASA_, PORCENTAJE_TASA=:PORCENTAJE_TASA, IMPORTE_TASA=:IMPORTE_TASA, "
                "TASA_INCLUIDA=:TASA_INCLUIDA, CCVENTA_TASA=:CCVENTA_TASA, CCCOMPRA_TASA=:CCCOMPRA_TASA");
    s.SQL().Add("WHERE TASA_=:TASA_");
    Vincular(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// Removes the stored row only; the fields and flags in memory keep their values.
int TTasa::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM TASAS WHERE TASA_ = :TASA_");
    s.ParamByName("TASA_").SetInteger(FCodigo);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// VAT data is copied into this record's own two objects, so later changes to one record do not
// reach the other. The state flags are not copied.
TTasa& TTasa::Asignar(const TTasa& otro) {
    FCodigo = otro.FCodigo;
    FNombre = otro.FNombre;
    FIvaVenta->Asignar(*otro.FIvaVenta);
    FIvaCompra->Asignar(*otro.FIvaCompra);
    FPorcentaje = otro.FPorcentaje;
    FImporte = otro.FImporte;
    FIncluida = otro.FIncluida;
    FCtaVentas = otro.FCtaVentas;
    FCtaCompras = otro.FCtaCompras;
    return *this;
}
