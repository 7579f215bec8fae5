/*
 * Loads a province by its own code together with its country's code, and keeps a country object of
 * its own. Cargar runs the query and LeerDeDataSet replaces the contents from the first row. Both
 * codes must be set before Cargar.
 */
#include "business/masterdata/Provincia.h"

// The new country starts with an empty province list, so building a province does not build
// further provinces in turn.
TProvincia::TProvincia() : FPais(std::make_unique<TPais>()) { Limpiar(); }

TProvincia::~TProvincia() = default;

void TProvincia::Limpiar() {
    FCodigo = 0;
    FNombre.clear();
    FNutIII.clear();
    FAutonomia.clear();
    FCodigoAutonomia = 0;
    FPais->Limpiar();
}

void TProvincia::LeerDeDataSet(db::Query& ds) {
    // An error on a later column leaves the object cleared, with only the columns before it
    // filled.
    Limpiar();
    FCodigo = ds.FieldByName("PROVINCIA_").AsInteger();
    FNombre = ds.FieldByName("PROVINCIA").AsString();
    FNutIII = ds.FieldByName("NUT_III").AsString();
    FCodigoAutonomia = ds.FieldByName("AUTONOMIA_").AsInteger();
    FPais->SetCodigo(ds.FieldByName("PAIS_").AsInteger());
    FPais->SetNombre(ds.FieldByName("PAIS").AsString());
    FAutonomia = ds.FieldByName("AUTONOMIA").AsString();
}

int TProvincia::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT PR.PROVINCIA_, PR.PROVINCIA, A.AUTONOMIA_, A.AUTONOMIA, P.PAIS_, P.PAIS, PR.NUT_III");
    q.SQL().Add("FROM PROVINCIA PR LEFT OUTER JOIN AUTONOMIA A ON PR.AUTONOMIA_=A.AUTONOMIA_ LEFT OUTER JOIN PAIS P ON P.PAIS_=A.PAIS_");
    q.SQL().Add("WHERE PR.PROVINCIA_=:PROVINCIA_ AND PR.PAIS_=:PAIS_");
    q.SQL().Add("ORDER BY PR.PROVINCIA_ ASC");
    q.ParamByName("PROVINCIA_").SetInteger(FCodigo);
    // A new or cleared province has the default country, so without another country code the
    // search is for one in country 724.
    q.ParamByName("PAIS_").SetInteger(FPais->GetCodigo());
    if (!q.Prepared()) q.Prepare();
    q.OpenReference();
    int filas = q.RecordCount();
    if (filas == 0) {
        // Limpiar is not used here because it would also reset the country, which is half of the
        // key just searched for.
        FCodigo = 0;
        FNombre.clear();
        FNutIII.clear();
        FAutonomia.clear();
        FCodigoAutonomia = 0;
    } else {
        q.First();
        LeerDeDataSet(q);
    }
    q.Close();
    return filas;
}

TProvincia& TProvincia::Asignar(const TProvincia& otro) {
    FCodigo = otro.FCodigo;
    FNombre = otro.FNombre;
    FCodigoAutonomia = otro.FCodigoAutonomia;
    FNutIII = otro.FNutIII;
    FAutonomia = otro.FAutonomia;
    return *this;
}
