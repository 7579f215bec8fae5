/*
 * Loads and stores the part of a volume offer that lives in OFERTA_VOL: the two quantity bounds,
 * the discount and the fixed price. TOferta runs each load, save and delete, and calls back the
 * hooks here for the SELECT, the own columns and the row writes. The bounds are only carried
 * between object and table; no quantity is compared with them in this code.
 */
#include "business/promotions/OfertaVol.h"

#include "business/core/CamposBD.h"

TOfertaVol::TOfertaVol() {
    FCaption = "Oferta Volumen";
    FTipo = "OFEVOL";
    FTabla = "OFERTA_VOL";
    FTipoOferta = TipoVol;
}

TOfertaVol::~TOfertaVol() = default;

// With both bounds at 0 a cleared offer has no upper limit, since a maximum of 0 means unbounded.
void TOfertaVol::Limpiar() {
    FVolVentaMin = 0;
    FVolVentaMax = 0;
    FDto = 0;
    FPrecio = 0;
    FTipoOferta = TipoVol;
    TOferta::Limpiar();
}

void TOfertaVol::LeerDeDataSet(db::Query& ds) { LeerDeDataSetOferta(ds); }

void TOfertaVol::LeerCamposTipo(db::Query& ds) {
    CamposBD::LeerReal(ds, "VOLVENTAMIN", FVolVentaMin);
    CamposBD::LeerReal(ds, "VOLVENTAMAX", FVolVentaMax);
    CamposBD::LeerReal(ds, "DTO", FDto);
    CamposBD::LeerReal(ds, "PRECIO", FPrecio);
}

std::string TOfertaVol::SqlCargar() const {
    return "SELECT * FROM OFERTA O LEFT OUTER JOIN OFERTA_VOL OV ON OV.OFERTA_=O.OFERTA_ WHERE O.OFERTA_=:OFERTA_";
}

int TOfertaVol::Cargar(db::Query& q) { return CargarOferta(q); }
int TOfertaVol::Insertar(db::Statement& s) { return InsertarOferta(s); }
int TOfertaVol::Actualizar(db::Statement& s) { return ActualizarOferta(s); }
int TOfertaVol::Eliminar(db::Statement& s) { return EliminarOferta(s); }

// The caller's statement is reused, so it is closed and its old text cleared before the new SQL
// goes in. A new column has to be added to the column list, the VALUES list and the bindings here,
// and likewise to the update.
int TOfertaVol::InsertarFilaTipo(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO OFERTA_VOL (OFERTA_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, VOLVENTAMIN, VOLVENTAMAX, "
                "DTO, PRECIO, SINCRONIZADO, TIPO_, DIASEMANA) VALUES (:OFERTA_, :FECHAINI, :HORAINI, :FECHAFIN, "
                ":HORAFIN, :VOLVENTAMIN, :VOLVENTAMAX, :DTO, :PRECIO, :SINCRONIZADO, :TIPO_, :DIASEMANA)");
    VincularValidez(s);
    s.ParamByName("VOLVENTAMIN").SetFloat(FVolVentaMin);
    s.ParamByName("VOLVENTAMAX").SetFloat(FVolVentaMax);
    s.ParamByName("DTO").SetFloat(FDto);
    s.ParamByName("PRECIO").SetFloat(FPrecio);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

int TOfertaVol::ActualizarFilaTipo(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE OFERTA_VOL SET TIPO_=:TIPO_, FECHAINI=:FECHAINI, HORAINI=:HORAINI, FECHAFIN=:FECHAFIN, "
                "HORAFIN=:HORAFIN, VOLVENTAMIN=:VOLVENTAMIN, VOLVENTAMAX=:VOLVENTAMAX, DTO=:DTO, PRECIO=:PRECIO, "
                "SINCRONIZADO=:SINCRONIZADO, DIASEMANA=:DIASEMANA WHERE OFERTA_=:OFERTA_");
    // Also binds OFERTA_, which here selects the row instead of filling a column; the result is 0
    // when the offer has no row in OFERTA_VOL.
    VincularValidez(s);
    s.ParamByName("VOLVENTAMIN").SetFloat(FVolVentaMin);
    s.ParamByName("VOLVENTAMAX").SetFloat(FVolVentaMax);
    s.ParamByName("DTO").SetFloat(FDto);
    s.ParamByName("PRECIO").SetFloat(FPrecio);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}
