/*
 * Stores one range of a rebate with its rate, and decides whether a measure falls inside it. The
 * owning rebate sets the code and number before Insertar, and asks Contiene of each tranche in
 * turn to find the rate. Cargar and Eliminar act on a single tranche through those same two key
 * fields.
 */
#include "business/promotions/RapelTramo.h"
#include "business/sales/Usentencias.h"

#include <cmath>

#include "platform/rtl/Exception.h"

void TRapelTramo::Limpiar() {
    FRapel = 0;
    FTramo = 0;
    FUdsInicial = 0;
    FUdsFinal = 0;
    FCuantia = 0;
}

void TRapelTramo::LeerDeDataSet(db::Query& ds) {
    try {
        FRapel = ds.FieldByName("RAPEL_").AsInteger();
        FTramo = ds.FieldByName("TRAMO_").AsInteger();
        FUdsInicial = ds.FieldByName("UDS_INICIAL").AsInteger();
        FUdsFinal = ds.FieldByName("UDS_FINAL").AsInteger();
        FCuantia = ds.FieldByName("CUANTIA").AsFloat();
    } catch (const rtl::Exception&) {
        // the fields read so far keep their new values
    }
}

// For bounds 100 and 200, 100 is outside, 100.5 and 200 are inside. Leaving out the lower bound
// lets consecutive tranches share a limit without both holding it.
bool TRapelTramo::Contiene(double medida) const {
    return FUdsInicial < medida && (medida <= FUdsFinal || FUdsFinal == 0);
}

int TRapelTramo::Insertar(db::Statement& s) {
    Usentencias::Preparar(s, {"INSERT INTO RAPEL_TRAMO (rapel_, tramo_, uds_inicial, uds_final, cuantia) ",
                              "VALUES (:rapel_, :tramo_, :uds_inicial, :uds_final, :cuantia)"});
    s.ParamByName("rapel_").SetInteger(FRapel);
    s.ParamByName("tramo_").SetInteger(FTramo);
    // Fractions are lost in storage: a bound of 99.9 is written as 99 while the object keeps 99.9
    // until it is read again.
    s.ParamByName("uds_inicial").SetInteger(static_cast<int64_t>(std::trunc(FUdsInicial)));
    s.ParamByName("uds_final").SetInteger(static_cast<int64_t>(std::trunc(FUdsFinal)));
    s.ParamByName("cuantia").SetFloat(FCuantia);
    return Usentencias::Ejecutar(s);
}

// Rebate code and tranche number must be set first; when no row matches, the object keeps its
// values and state flags.
int TRapelTramo::Cargar(db::Query& q) {
    Usentencias::Preparar(q, {"SELECT RAPEL_, TRAMO_, UDS_INICIAL, UDS_FINAL, CUANTIA ",
                              "FROM RAPEL_TRAMO WHERE RAPEL_ = :RAPEL_ AND TRAMO_ = :TRAMO_ "});
    q.ParamByName("RAPEL_").SetInteger(FRapel);
    q.ParamByName("TRAMO_").SetInteger(FTramo);
    q.Open();
    int filas = 0;
    if (!q.IsEmpty()) {
        q.First();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
        filas = 1;
    }
    q.Close();
    return filas;
}

int TRapelTramo::Eliminar(db::Statement& s) {
    Usentencias::Preparar(s, {"DELETE FROM RAPEL_TRAMO WHERE rapel_ = :rapel_ AND tramo_ = :tramo_"});
    s.ParamByName("rapel_").SetInteger(FRapel);
    s.ParamByName("tramo_").SetInteger(FTramo);
    return Usentencias::Ejecutar(s);
}
