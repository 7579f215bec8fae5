/*
 * Manages a price list as a header row plus an ordered list of owned lines. Loading reads a join
 * in which the header repeats on each row and turns the rows into lines until one has no line
 * number. Saving writes the header and then hands over to GuardarLineas, which renumbers, deletes
 * and inserts the lines under the current code. Deleting the header and deleting the lines are
 * separate calls.
 */
#include "business/catalogue/TarifaVenta.h"

TTarifaVenta::TTarifaVenta() {
    FCaption = "Tarifa venta";
    FTipo = "TARVEN";
    FTabla = "TARIFAVENTA";
    FCamposClave = "TARIFA_";
    FCodigoNumerico = true;
    FLongitudCodigo = 0;
}

TTarifaVenta::~TTarifaVenta() { FLineas.clear(); }

void TTarifaVenta::Limpiar() {
    FCodigo = 0;
    FDescripcion.clear();
    LimpiarLineas();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// The count is taken before the list is emptied, since it would be 0 afterwards. Pointers and
// references to the lines are invalid after this call.
int TTarifaVenta::LimpiarLineas() {
    int n = GetNumLineas();
    FLineas.clear();
    return n;
}

// Each line is allocated separately, so the returned reference stays valid when the vector grows,
// until the lines are cleared. The back pointer is set before the caller fills the line.
TLineaTarifaVenta& TTarifaVenta::NuevaLinea() {
    auto linea = std::make_unique<TLineaTarifaVenta>();
    linea->SetTarifa(this);
    FLineas.push_back(std::move(linea));
    return *FLineas.back();
}

void TTarifaVenta::NumerarLineas() {
    for (size_t i = 0; i < FLineas.size(); ++i) FLineas[i]->SetNumLin(static_cast<int32_t>(i));
}

TTarifaVenta& TTarifaVenta::Asignar(const TTarifaVenta& otro) {
    // Without this check, copying a list onto itself would clear the very lines it is about to
    // read.
    if (&otro == this) return *this;
    FCodigo = otro.FCodigo;
    FDescripcion = otro.FDescripcion;
    LimpiarLineas();
    for (const auto& l : otro.FLineas) NuevaLinea().Asignar(*l);
    return *this;
}

void TTarifaVenta::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("TARIFA_").AsInteger();
    FDescripcion = ds.FieldByName("DESCTARIFA").AsString();
    LimpiarLineas();
    // Goes back to the first row so that no line is missed if the caller had moved on. The header
    // was already taken from the row that was current on entry.
    ds.First();
    if (db::Field* numLin = ds.FindField("NUMLIN_")) {
        while (!ds.Eof()) {
            // The outer join in Cargar gives a list without lines one row with NUMLIN_ NULL, which
            // must not become a line. Three stored lines give three rows and three objects; none
            // gives one row and no objects.
            if (numLin->IsNull()) break;
            NuevaLinea().LeerDeDataSet(ds);
            ds.Next();
        }
    }
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

bool TTarifaVenta::Existe(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT TARIFA_");
    q.SQL().Add("FROM TARIFAVENTA");
    q.SQL().Add("WHERE TARIFA_ = :TARIFA_");
    q.ParamByName("TARIFA_").SetInteger(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

int TTarifaVenta::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT T.*,L.*,I.*");
    q.SQL().Add("FROM TARIFAVENTA T LEFT OUTER JOIN TARIFASVENTA L ON T.TARIFA_=L.TARIFA_ LEFT OUTER JOIN IVA I ON "
                "L.IVA_=I.IVA_");
    q.SQL().Add("WHERE T.TARIFA_ = :TARIFA_");
    // Line order in memory comes from the row order, and the next save numbers by that order, so
    // this sort keeps the lines in sequence.
    q.SQL().Add("ORDER BY L.NUMLIN_");
    q.ParamByName("TARIFA_").SetInteger(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
    }
    q.Close();
    return filas;
}

// Numbering comes first because the inserts store those numbers, and the delete precedes the
// inserts so old rows do not remain beside the new ones. With three lines in memory and five
// stored, the table ends with three, numbered 0 to 2.
int TTarifaVenta::GuardarLineas(db::Statement& s) {
    NumerarLineas();
    EliminarLineas(s);
    for (auto& l : FLineas) l->Insertar(s);
    return GetNumLineas();
}

int TTarifaVenta::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO TARIFAVENTA (TARIFA_,DESCTARIFA) VALUES (:TARIFA_,:DESCTARIFA)");
    s.ParamByName("TARIFA_").SetInteger(FCodigo);
    s.ParamByName("DESCTARIFA").SetString(FDescripcion);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // The lines follow the header they belong to. The returned count is the header's alone.
    GuardarLineas(s);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TTarifaVenta::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE TARIFAVENTA SET DESCTARIFA = :DESCTARIFA");
    s.SQL().Add("WHERE TARIFA_ = :TARIFA_");
    s.ParamByName("TARIFA_").SetInteger(FCodigo);
    s.ParamByName("DESCTARIFA").SetString(FDescripcion);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    GuardarLineas(s);
    // Has to come after GuardarLineas, because EliminarLineas, which it calls, clears the loaded
    // flag.
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TTarifaVenta::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM TARIFAVENTA WHERE TARIFA_ = :TARIFA_");
    s.ParamByName("TARIFA_").SetInteger(FCodigo);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// Deletes the stored lines only; those in memory remain, which is what lets GuardarLineas insert
// them afterwards. It also clears all three flags, so callers set the state they want after it.
int TTarifaVenta::EliminarLineas(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM TARIFASVENTA WHERE TARIFA_ = :TARIFA_");
    s.ParamByName("TARIFA_").SetInteger(FCodigo);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}
