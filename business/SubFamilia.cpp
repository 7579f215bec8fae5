/*
 * Fills a subfamily from a dataset row, empties it and copies it, and runs no query of its own.
 * Reading, clearing and copying each carry on into the attached family when there is one, so a
 * single joined row can fill both objects. Reading marks the subfamily as loaded and unmodified,
 * while clearing marks it as new.
 */
#include "business/SubFamilia.h"

#include "business/CamposBD.h"
#include "business/Familia.h"

TSubFamilia::TSubFamilia() {
    FCaption = "Subfamilia";
    FTipo = "SUBFAM";
    FTabla = "SUBFAMILIA";
    FCamposClave = "SUBFAMILIA_";
    FCodigoNumerico = false;
    FLongitudCodigo = 4;
}

void TSubFamilia::Limpiar() {
    FCodigo.clear();
    FNombre.clear();
    FCtaVentas.clear();
    FCtaCompras.clear();
    FFormulaStock.clear();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
    FEntero1 = 0;
    FEntero2 = 0;
    if (Familia) Familia->Limpiar();
}

namespace {
// The alias wins when the row has both columns; the plain column is looked up only when FindField
// returns null.
std::string AliasOColumna(db::Query& ds, const std::string& alias, const std::string& columna) {
    if (db::Field* f = ds.FindField(alias)) return f->AsString();
    return ds.FieldByName(columna).AsString();
}
}  // namespace

void TSubFamilia::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("SUBFAMILIA_").AsString();
    FNombre = AliasOColumna(ds, "NOMSF", "NOMBRE");
    FCtaVentas = AliasOColumna(ds, "CTACONSF_VENTAS", "CTACON");
    FCtaCompras = AliasOColumna(ds, "CTACONSF_COMPRAS", "CTACON_COMPRAS");
    if (Familia) {
        // A row without the family's columns leaves the family as it was.
        try {
            Familia->LeerDeDataSet(ds);
        } catch (const std::exception&) {
        }
    }
    CamposBD::LeerTexto(ds, "FORMULASTOCK", FFormulaStock);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

rtl::Variant TSubFamilia::GetClave() { return rtl::Variant(FCodigo); }
void TSubFamilia::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsString(); }
std::string TSubFamilia::TextoDescripcion() { return FNombre; }
std::string TSubFamilia::TextoSecundario() { return ""; }

TSubFamilia& TSubFamilia::Asignar(const TSubFamilia& otro) {
    FCodigo = otro.FCodigo;
    FNombre = otro.FNombre;
    FCtaVentas = otro.FCtaVentas;
    FCtaCompras = otro.FCtaCompras;
    FFormulaStock = otro.FFormulaStock;
    // Only the data behind the pointer changes, so every other holder of this same family sees the
    // copied values too.
    if (Familia && otro.Familia) Familia->Asignar(*otro.Familia);
    FEntero1 = otro.FEntero1;
    FEntero2 = otro.FEntero2;
    return *this;
}
