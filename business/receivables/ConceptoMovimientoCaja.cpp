/*
 * Reads and writes the concepts of cash movements, keyed by number alone. The three writing
 * methods share Ejecutar, which binds and runs their SQL, and then set the state flags whatever
 * the row count. Reading goes through LeerDeFila, which also serves rows where the concept is
 * joined to a cash movement.
 */
#include "business/receivables/ConceptoMovimientoCaja.h"

#include "business/receivables/UCartera.h"

TConceptoMovimientoCaja::TConceptoMovimientoCaja() {
    FTabla = "CONCEPTOMOVIMIENTOCAJA";
    FCamposClave = "CONCEPTO_";
    FCodigoNumerico = true;
}

void TConceptoMovimientoCaja::Limpiar() {
    FCodigo = 0;
    FTipoMovimiento = 0;
    FDescripcion.clear();
    FCtaContable.clear();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// The whole table is searched, since these codes have no kind letter to divide them.
rtl::Variant TConceptoMovimientoCaja::SiguienteCodigo(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT CONCEPTO_ FROM CONCEPTOMOVIMIENTOCAJA ORDER BY CONCEPTO_ ASC;");
    return rtl::Variant(UCartera::PrimerHueco(q, 99999999));
}

// Leaves the state flags alone, because the row may belong to another object. The account column
// is a parameter since a joined cash movement has a CTACONTABLE of its own; TMovimientoCaja passes
// the alias CTACONTABLE_CONCEPTO.
void TConceptoMovimientoCaja::LeerDeFila(db::Query& ds, const std::string& columnaCuenta) {
    FCodigo = ds.FieldByName("Concepto_").AsInteger();
    FTipoMovimiento = ds.FieldByName("TipoMovimiento").AsInteger();
    FDescripcion = ds.FieldByName("DescripcionConcepto").AsString();
    FCtaContable = ds.FieldByName(columnaCuenta).AsString();
}

void TConceptoMovimientoCaja::LeerDeDataSet(db::Query& ds) {
    LeerDeFila(ds, "CTACONTABLE");
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// When no row is found, the fields and flags stay untouched.
int TConceptoMovimientoCaja::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM CONCEPTOMOVIMIENTOCAJA WHERE CONCEPTO_ = :CONCEPTO_ ");
    q.ParamByName("CONCEPTO_").SetInteger(FCodigo);
    q.Open();
    const bool hay = !q.IsEmpty();
    if (hay) {
        q.First();
        LeerDeDataSet(q);
    }
    q.Close();
    return hay ? 1 : 0;
}

// The SQL must contain :CONCEPTO_, which is bound in each case. With conValores it must also
// contain the three value parameters; the DELETE has none of them and passes false.
int TConceptoMovimientoCaja::Ejecutar(db::Statement& s, const std::string& sql, bool conValores) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add(sql);
    s.ParamByName("CONCEPTO_").SetInteger(FCodigo);
    if (conValores) {
        s.ParamByName("TIPOMOVIMIENTO").SetInteger(FTipoMovimiento);
        s.ParamByName("DESCRIPCION").SetString(FDescripcion);
        s.ParamByName("CTACONTABLE").SetString(FCtaContable);
    }
    s.ExecQuery();
    return static_cast<int>(s.RowsAffected());
}

int TConceptoMovimientoCaja::Insertar(db::Statement& s) {
    const int filas = Ejecutar(s,
                               "INSERT INTO CONCEPTOMOVIMIENTOCAJA (CONCEPTO_, TIPOMOVIMIENTO, DESCRIPCIONCONCEPTO, "
                               "CTACONTABLE) VALUES (:CONCEPTO_, :TIPOMOVIMIENTO, :DESCRIPCION, :CTACONTABLE)",
                               true);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TConceptoMovimientoCaja::Actualizar(db::Statement& s) {
    const int filas = Ejecutar(s,
                               "UPDATE CONCEPTOMOVIMIENTOCAJA SET TIPOMOVIMIENTO=:TIPOMOVIMIENTO, "
                               "DESCRIPCIONCONCEPTO=:DESCRIPCION, CTACONTABLE=:CTACONTABLE WHERE CONCEPTO_=:CONCEPTO_",
                               true);
    // An updated concept counts as loaded, whereas Insertar and Eliminar leave that flag false.
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TConceptoMovimientoCaja::Eliminar(db::Statement& s) {
    const int filas = Ejecutar(s, "DELETE FROM CONCEPTOMOVIMIENTOCAJA WHERE CONCEPTO_ = :CONCEPTO_", false);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}
