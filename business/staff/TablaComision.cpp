/*
 * Keeps a commission table as a code plus an ordered list of owned lines, and maps it to the
 * COMISIONVENDEDOR rows that share the code. Loading goes from Cargar through LeerDeDataSet to
 * LeerLineas, which hands each accepted row to AgregarLinea. Saving goes through Insertar, which
 * Actualizar calls after deleting the stored rows. Cargar and Actualizar select rows by FCodigo,
 * so the code must be set before either is called.
 */
#include "business/staff/TablaComision.h"

TTablaComision::TTablaComision() {
    FCaption = "Tabla de comisiones";
    FTipo = "TCOMIS";
    FTabla = "COMISIONVENDEDOR";
    FCamposClave = "TABLACOMISION_";
    FCodigoNumerico = true;
}

TTablaComision::~TTablaComision() = default;

void TTablaComision::Limpiar() {
    FCodigo = 0;
    LimpiarLineas();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

int TTablaComision::LimpiarLineas() {
    int n = static_cast<int>(FLineas.size());
    FLineas.clear();
    return n;
}

void TTablaComision::AgregarLinea(std::unique_ptr<TLineaTablaComision> linea) {
    if (!linea) return;
    linea->SetTabla(this);
    FLineas.push_back(std::move(linea));
    // The number is the index after the append, so the third line gets 2. It replaces any number
    // the line brought with it, which closes gaps left by skipped rows.
    FLineas.back()->SetNumLin(static_cast<int32_t>(FLineas.size() - 1));
}

// The copies go through AgregarLinea so that they refer to this table and not to the one they came
// from. The new, modified and loaded flags are not copied.
TTablaComision& TTablaComision::Asignar(const TTablaComision& otro) {
    FCodigo = otro.FCodigo;
    LimpiarLineas();
    for (const auto& suya : otro.FLineas) {
        auto linea = std::make_unique<TLineaTablaComision>();
        linea->Asignar(*suya);
        AgregarLinea(std::move(linea));
    }
    return *this;
}

// The candidate advances once per distinct stored code from the first one:
// a code of 0 or below uses up a candidate without matching it.
rtl::Variant TTablaComision::SiguienteCodigo(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT tablacomision_ FROM COMISIONVENDEDOR GROUP BY tablacomision_ ORDER BY tablacomision_ ASC;");
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int64_t candidato = 1;
    if (!q.IsEmpty()) {
        q.First();
        // Codes come in ascending order, so the first stored code above the candidate reveals a
        // gap: with 1, 2 and 4 stored, the candidate reaches 3, 3 < 4 ends the loop and 3 is
        // returned. With only 1 and 2 stored, the end of the data gives 3. The limit is the
        // largest value the int16_t code can hold.
        while (candidato < 32767) {
            if (q.Eof() || candidato < q.Fields(0).AsLargeInt()) break;
            q.Next();
            ++candidato;
        }
    }
    return rtl::Variant(candidato);
}

int TTablaComision::LeerLineas(db::Query& ds) {
    FCodigo = static_cast<int16_t>(ds.FieldByName("tablacomision_").AsInteger());
    LimpiarLineas();
    int leidas = 0;
    // A row without ARTICULO_ carries only the table's code, so no line is built and the query is
    // not advanced. Otherwise the loop leaves the query at its end, and it does not compare codes
    // between rows.
    if (ds.FindField("ARTICULO_")) {
        while (!ds.Eof()) {
            if (ds.FieldByName("NUM_LIN").AsInteger() >= 0) {
                auto linea = std::make_unique<TLineaTablaComision>();
                linea->LeerDeDataSet(ds);
                AgregarLinea(std::move(linea));
                ++leidas;
            }
            ds.Next();
        }
    }
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return leidas;
}

void TTablaComision::LeerDeDataSet(db::Query& ds) { LeerLineas(ds); }

int TTablaComision::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT T.TABLACOMISION_, T.NUM_LIN, T.ARTICULO_, T.SUBFAMILIA_, T.FAMILIA_, T.COMISION, "
                "A.NOMBRE AS NOMART, F.NOMBRE AS NOMFAM, S.NOMBRE AS NOMSUBF");
    q.SQL().Add("FROM COMISIONVENDEDOR T LEFT OUTER JOIN ARTICULO A ON T.ARTICULO_=A.ARTICULO_ "
                "LEFT OUTER JOIN SUBFAMILIA S ON T.SUBFAMILIA_=S.SUBFAMILIA_ "
                "LEFT OUTER JOIN FAMILIA F ON T.FAMILIA_=F.FAMILIA_");
    q.SQL().Add("WHERE T.TABLACOMISION_=:CODIGO");
    q.SQL().Add("ORDER BY T.TABLACOMISION_ ASC, T.NUM_LIN ASC;");
    q.ParamByName("CODIGO").SetInteger(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = 0;
    if (!q.IsEmpty()) {
        q.First();
        LeerDeDataSet(q);
        // This counts rows, not lines: a table stored only as its marker row returns 1 and holds
        // no lines.
        filas = q.RecordCount();
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

int TTablaComision::Insertar(db::Statement& s) {
    if (!FLineas.empty()) {
        int escritas = 0;
        for (auto& linea : FLineas)
            if (linea->Insertar(s) > 0) ++escritas;
        return escritas;
    }
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN) VALUES (:TABLACOMISION_, :NUM_LIN)");
    s.ParamByName("TABLACOMISION_").SetInteger(FCodigo);
    // LeerLineas accepts only numbers from 0, so -1 can never come back as a line.
    s.ParamByName("NUM_LIN").SetInteger(-1);
    s.ExecQuery();
    s.Close();
    return 1;
}

// The stored rows are deleted here rather than through the protocol's
// delete, which reports its error and carries on: inserting the lines over
// rows that could not be deleted would report success for a table that was
// not saved.
int TTablaComision::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM COMISIONVENDEDOR WHERE TABLACOMISION_ = :codigo");
    s.ParamByName("codigo").SetInteger(FCodigo);
    s.ExecQuery();
    s.Close();
    int filas = Insertar(s);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

rtl::Variant TTablaComision::GetClave() { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
void TTablaComision::SetClave(const rtl::Variant& clave) { FCodigo = static_cast<int16_t>(clave.AsInteger()); }
