/*
 * Loads a country and its provinces from one joined result. Cargar builds the query and hands the
 * open cursor to LeerDeDataSet, which takes the country from the first row and a province from
 * each row that has one.
 */
#include "business/masterdata/Pais.h"

#include <stdexcept>

#include "business/core/CamposBD.h"
#include "business/masterdata/Provincia.h"

TPais::TPais() { Limpiar(); }

// Defined here because the header only forward-declares TProvincia, and deleting the owned
// provinces needs the complete type.
TPais::~TPais() = default;

void TPais::Defecto() {
    FCodigo = CodigoPorDefecto;
    FNombre = "España";
    FISO3166_2 = "ES";
    FISO3166_3 = "ESP";
}

void TPais::Limpiar() {
    Defecto();
    FProvincias.clear();
}

void TPais::LeerDeDataSet(db::Query& ds) {
    // Starting from the default country means that a missing column leaves the value for Spain,
    // for example code 724.
    Limpiar();
    CamposBD::LeerEntero(ds, "pais_", FCodigo);
    CamposBD::LeerTexto(ds, "pais", FNombre);
    CamposBD::LeerTexto(ds, "iso3166_2", FISO3166_2);
    CamposBD::LeerTexto(ds, "iso3166_3", FISO3166_3);
    db::Field* codigo = ds.FindField("pais_");
    if (!codigo) return;
    db::Field* provincia = ds.FindField("PROVINCIA_");
    // FCodigo was read from this same row, so the first pass matches; the loop stops at the first
    // row with another code.
    while (!ds.Eof() && codigo->AsInteger() == FCodigo) {
        if (provincia && !provincia->IsNull()) {
            FProvincias.push_back(std::make_unique<TProvincia>());
            FProvincias.back()->LeerDeDataSet(ds);
        }
        ds.Next();
    }
}

int TPais::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT P.PAIS_, P.ISO3166_3, P.ISO3166_2, PAIS, R.PROVINCIA_, R.PROVINCIA, R.AUTONOMIA_, R.NUT_III, A.AUTONOMIA");
    q.SQL().Add("FROM PAIS P ");
    // The outer join keeps a country without provinces: it gives one row whose PROVINCIA_ is null.
    q.SQL().Add("LEFT OUTER JOIN PROVINCIA R ON P.PAIS_=R.PAIS_");
    q.SQL().Add("LEFT OUTER JOIN AUTONOMIA A ON A.AUTONOMIA_=R.AUTONOMIA_");
    q.SQL().Add("WHERE P.PAIS_=:PAIS_");
    q.SQL().Add("ORDER BY P.PAIS ASC, R.PROVINCIA_ ASC");
    q.ParamByName("PAIS_").SetInteger(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.OpenReference();
    int filas = q.RecordCount();
    if (filas == 0) {
        Defecto();
    } else {
        q.First();
        LeerDeDataSet(q);
    }
    q.Close();
    return filas;
}

TPais& TPais::Asignar(const TPais& otro) {
    FCodigo = otro.FCodigo;
    FISO3166_3 = otro.FISO3166_3;
    FISO3166_2 = otro.FISO3166_2;
    FNombre = otro.FNombre;
    return *this;
}

TProvincia& TPais::GetProvincia(int indice) const {
    // With three provinces the valid indexes are 0 to 2.
    if (indice < 0 || static_cast<size_t>(indice) >= FProvincias.size())
        throw std::out_of_range("Índice de provincia fuera de rango");
    return *FProvincias[static_cast<size_t>(indice)];
}
