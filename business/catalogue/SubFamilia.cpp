/*
 * Loads, saves, copies and empties a subfamily together with the set of properties linked to it.
 * Loading joins the family and hands the same row to the attached family object, but leaves the
 * property set alone. Saving writes the main row first and then the property rows, taking the
 * family code from the attached family. Callers therefore attach a family and fill the properties
 * before they save.
 */
#include "business/catalogue/SubFamilia.h"

#include "business/catalogue/Articulo.h"
#include "business/core/CamposBD.h"
#include "business/masterdata/Familia.h"
#include "platform/rtl/Exception.h"

TSubFamilia::TSubFamilia() {
    FCaption = "Subfamilia";
    FTipo = "SUBFAM";
    FTabla = "SUBFAMILIA";
    FCamposClave = "SUBFAMILIA_";
    FCodigoNumerico = false;
    FLongitudCodigo = 4;
}

// The vector alone would destroy the articles without calling LiberarAdjuntos, so the list is
// emptied explicitly. The attached family is not touched.
TSubFamilia::~TSubFamilia() { LimpiarArticulos(); }

void TSubFamilia::LimpiarArticulos() {
    for (auto& articulo : Articulos) {
        if (!articulo) continue;
        // Must run while the article still exists, because it works on the article's attached
        // objects; the reset comes after it. Null entries are skipped above.
        TArticulo::LiberarAdjuntos(*articulo);
        articulo.reset();
    }
    Articulos.clear();
}

void TSubFamilia::Limpiar() {
    LimpiarArticulos();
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
    Propiedades.Limpiar();
}

namespace {
// Lets one reader serve two row shapes. In the joined row of Cargar, NOMSF is present and tells
// the subfamily's name apart from the family's; a plain SUBFAMILIA row lacks it, so NOMBRE is read
// instead. When a row has both, the alias wins.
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

int TSubFamilia::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    // The aliases keep columns that both tables share, such as NOMBRE and CTACON, apart in the
    // result. Those of the subfamily must match the names LeerDeDataSet looks up, otherwise it
    // falls back to the plain column.
    q.SQL().Add("SELECT SF.SUBFAMILIA_, SF.NOMBRE AS NOMSF, SF.CTACON AS CTACONSF_VENTAS, "
                "SF.CTACON_COMPRAS AS CTACONSF_COMPRAS, SF.FAMILIA_, F.NOMBRE AS NOMFAM, "
                "F.CTACON AS CTACONF_VENTAS, F.CTACON_COMPRAS AS CTACONF_COMPRAS, SF.FORMULASTOCK");
    q.SQL().Add("FROM SUBFAMILIA SF JOIN FAMILIA F ON SF.FAMILIA_=F.FAMILIA_");
    q.SQL().Add("WHERE SF.subfamilia_ = :subfamilia_");
    q.ParamByName("subfamilia_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    // With no row found, the fields and flags keep their values and the caller sees only the 0.
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// Binds the parameters shared by the INSERT and the UPDATE, so both texts must use exactly these
// names. The family check comes before any binding and before ExecQuery, so a missing family stops
// the save with nothing written.
void TSubFamilia::Vincular(db::Statement& s) {
    if (!Familia) throw rtl::Exception("La subfamilia " + FCodigo + " no tiene familia");
    s.ParamByName("subfamilia_").SetString(FCodigo);
    s.ParamByName("familia_").SetString(Familia->GetCodigo());
    s.ParamByName("nombre").SetString(FNombre);
    s.ParamByName("ctacon_ventas").SetString(FCtaVentas);
    s.ParamByName("formulastock").SetString(FFormulaStock);
    s.ParamByName("ctacon_compras").SetString(FCtaCompras);
}

int TSubFamilia::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO SUBFAMILIA (subfamilia_, familia_, nombre, ctacon, formulastock, ctacon_compras) "
                "VALUES (:subfamilia_, :familia_, :nombre, :ctacon_ventas, :formulastock, :ctacon_compras)");
    Vincular(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // The main row goes in first, then the rows that refer to it by the same code. The result
    // counts only the main row, and an exception here leaves the three flags unchanged.
    InsertarPropiedades(s);
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

namespace {
// Runs one statement without parameters; used for the savepoint commands. It replaces the SQL held
// by the statement, so whatever follows must load its own.
void Ejecutar(db::Statement& s, const std::string& sql) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add(sql);
    s.ExecQuery();
    s.Close();
}
}  // namespace

int TSubFamilia::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE SUBFAMILIA SET nombre = :nombre, ctacon = :ctacon_ventas, ctacon_compras = :ctacon_compras, "
                "familia_ = :familia_, formulastock = :formulastock WHERE subfamilia_ = :subfamilia_");
    Vincular(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();

    // The property rows are deleted and written again; a failure half-way
    // must not leave the subfamily without the rows it had.
    Ejecutar(s, "SAVEPOINT SUBF_PROP_ACTUALIZAR");
    // Only the property rows are covered: the UPDATE above ran before the savepoint and is not
    // undone by the rollback. With an empty property set the old rows are deleted and none are
    // written.
    try {
        EliminarPropiedades(s);
        InsertarPropiedades(s);
    } catch (...) {
        // The exception may have come midway through the delete or the inserts, so the statement
        // is closed before it is reused for the rollback.
        s.Close();
        Ejecutar(s, "ROLLBACK TO SAVEPOINT SUBF_PROP_ACTUALIZAR");
        // Passing the error on also skips the flag changes below, so the object does not appear
        // saved.
        throw;
    }
    Ejecutar(s, "RELEASE SAVEPOINT SUBF_PROP_ACTUALIZAR");

    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// Loads the SQL once and binds it again for every property. The result is the size of the set, not
// a sum of affected rows; an empty set returns before the statement is touched.
int TSubFamilia::InsertarPropiedades(db::Statement& s) {
    int n = Propiedades.GetNumPropiedades();
    if (n == 0) return 0;
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO SUBF_PROP (subfamilia_, propiedad_) VALUES (:subfamilia_, :propiedad_)");
    for (int i = 0; i < n; ++i) {
        s.ParamByName("subfamilia_").SetString(FCodigo);
        s.ParamByName("propiedad_").SetString(Propiedades.GetPropiedad(i)->GetCodigo());
        s.ExecQuery();
    }
    s.Close();
    return n;
}

int TSubFamilia::EliminarPropiedades(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM SUBF_PROP WHERE SUBFAMILIA_ = :SUBFAMILIA_");
    s.ParamByName("SUBFAMILIA_").SetString(FCodigo);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

rtl::Variant TSubFamilia::GetClave() { return rtl::Variant(FCodigo); }
void TSubFamilia::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsString(); }
std::string TSubFamilia::TextoDescripcion() { return FNombre; }
std::string TSubFamilia::TextoSecundario() { return ""; }

TSubFamilia& TSubFamilia::Asignar(const TSubFamilia& otro) {
    if (&otro == this) return *this;
    FCodigo = otro.FCodigo;
    FNombre = otro.FNombre;
    FCtaVentas = otro.FCtaVentas;
    FCtaCompras = otro.FCtaCompras;
    Propiedades.Asignar(otro.Propiedades);
    FFormulaStock = otro.FFormulaStock;
    // Copies into the family object already attached here and never shares the pointer. Anyone
    // else holding that family sees the new data.
    if (Familia && otro.Familia) Familia->Asignar(*otro.Familia);
    FEntero1 = otro.FEntero1;
    FEntero2 = otro.FEntero2;
    return *this;
}
