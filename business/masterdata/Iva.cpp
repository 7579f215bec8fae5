/*
 * Holds a VAT type and does two separate jobs with it: stepping through a navigation dataset
 * shared through FDataSet, and reading or writing the row of table iva through a query or
 * statement passed in. Most navigation steps take over only the code, so the percentages still
 * belong to the previous type until Cargar or a reader fills them. The readers for plain and
 * joined rows all end in Leer, which also marks the object as loaded.
 */
#include "business/masterdata/Iva.h"

#include <charconv>

#include "business/core/CamposBD.h"
#include "business/core/Ustringsutils.h"
#include "platform/rtl/Exception.h"

namespace {

// Turns a navigation dataset that was never assigned into an exception with a message, instead of
// a null dereference in the methods below.
db::Query& Navegacion(db::Query* ds) {
    if (!ds) throw rtl::Exception("No hay un conjunto de datos de navegación asignado");
    return *ds;
}

}  // namespace

TIva::TIva() {
    FCaption = "Tipo de Iva";
    FTipo = "TIVA";
    FTabla = "IVA";
    FCamposClave = "IVA_";
    FCodigoNumerico = true;
}

// ------------------------------------------------------------- navigation

void TIva::TomarCodigo(db::Query& ds) { FCodigo = ds.FieldByName("iva_").AsInteger(); }

void TIva::Localizar() { Navegacion(FDataSet).Locate("iva_", rtl::Variant(std::to_string(FCodigo))); }

// Unlike Primero, this reads the whole row, percentages and flags included. An empty dataset gives
// false and leaves the object as it was.
bool TIva::BuscarPrimero() {
    db::Query& ds = Navegacion(FDataSet);
    ds.First();
    if (ds.IsEmpty()) return false;
    LeerDeDataSet(ds);
    return true;
}

// The cursor is first put back on the object's own code, because it may have been moved since the
// last step. With rows in the order 1, 2, 4 and code 2, the step ends on 4. The order is that of
// the dataset, not necessarily that of the codes.
bool TIva::Siguiente() {
    db::Query& ds = Navegacion(FDataSet);
    Localizar();
    ds.Next();
    TomarCodigo(ds);
    return true;
}

bool TIva::Anterior() {
    db::Query& ds = Navegacion(FDataSet);
    Localizar();
    ds.Prior();
    TomarCodigo(ds);
    return true;
}

// Takes only the code of the first row; the percentages and flags are left alone.
bool TIva::Primero() {
    db::Query& ds = Navegacion(FDataSet);
    if (ds.IsEmpty()) return false;
    ds.First();
    TomarCodigo(ds);
    return true;
}

bool TIva::Ultimo() {
    db::Query& ds = Navegacion(FDataSet);
    if (ds.IsEmpty()) return false;
    ds.Last();
    TomarCodigo(ds);
    return true;
}

// ------------------------------------------------------------------ state

void TIva::Limpiar() {
    FCodigo = 0;
    FIva = 0;
    FRecargo = 0;
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// The column names are parameters because one joined row can carry several VAT types side by side,
// so the query has to give each type its own aliases. The code is fetched directly, whereas the
// percentages go through the helper for optional columns.
void TIva::Leer(db::Query& ds, const char* codigo, const char* iva, const char* recargo) {
    FCodigo = ds.FieldByName(codigo).AsInteger();
    CamposBD::LeerReal(ds, iva, FIva);
    CamposBD::LeerReal(ds, recargo, FRecargo);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

void TIva::LeerDeDataSet(db::Query& ds) { Leer(ds, "iva_", "iva", "rec"); }
void TIva::LeerIvaCompra(db::Query& ds) { Leer(ds, "ivacompra_", "iva1", "rec1"); }
void TIva::LeerIvaCompraTasa(db::Query& ds) { Leer(ds, "ivacompra_tasa_", "iva2", "rec2"); }
void TIva::LeerIvaVentaTasa(db::Query& ds) { Leer(ds, "ivaventa_tasa_", "iva3", "rec3"); }

TIva& TIva::Asignar(const TIva& otro) {
    FCodigo = otro.FCodigo;
    FIva = otro.FIva;
    FRecargo = otro.FRecargo;
    return *this;
}

// Exactly two decimals are written first, so a decimal point is there to stop the removal of
// zeros: 10.5 becomes "10.50" and then "10.5", while 10 becomes "10.00", then "10." and finally
// "10", keeping its own zero.
std::string TIva::TextoDescripcion() {
    double v = Ustringsutils::Redondear(FIva, 2);
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    std::string t(buf, r.ptr);
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
    // A tiny negative value that rounds to zero can still print its sign: "-0.00" has been cut to
    // "-0" by now.
    if (t == "-0") t = "0";
    return t + "%";
}

// --------------------------------------------------------------- database

rtl::Variant TIva::SiguienteCodigo(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT iva_ FROM iva WHERE iva_>0 ORDER BY iva_ ASC");
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int64_t i = 1;
    q.First();
    // Relies on the ascending order: the counter and the cursor advance together until they
    // differ, which marks the first gap. Codes 1, 2 and 4 stop at 3, since the third row holds 4;
    // an empty table gives 1.
    while (i < 99 && !q.Eof() && q.Fields(0).AsLargeInt() == i) {
        ++i;
        q.Next();
    }
    q.Close();
    return rtl::Variant(i);
}

// Returns the number of rows found; with 0 the object keeps its values and flags.
int TIva::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM iva WHERE iva_ = :iva_");
    q.ParamByName("iva_").SetInteger(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.OpenReference();
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
    }
    q.Close();
    return filas;
}

int TIva::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    // No columns are named, so the values go in by position: the table must have exactly code, VAT
    // and surcharge, in this order. Adding a column to it means changing this statement.
    s.SQL().Add("INSERT INTO iva VALUES (:iva_, :iva, :rec)");
    s.ParamByName("iva_").SetInteger(FCodigo);
    s.ParamByName("iva").SetFloat(FIva);
    s.ParamByName("rec").SetFloat(FRecargo);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TIva::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE iva SET iva = :iva, rec = :rec WHERE iva_ = :iva_");
    s.ParamByName("iva_").SetInteger(FCodigo);
    s.ParamByName("iva").SetFloat(FIva);
    s.ParamByName("rec").SetFloat(FRecargo);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(true);
    return filas;
}

// The object keeps its code and percentages after the delete; just the three flags are cleared.
int TIva::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM iva WHERE iva_ = :iva_");
    s.ParamByName("iva_").SetInteger(FCodigo);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}
