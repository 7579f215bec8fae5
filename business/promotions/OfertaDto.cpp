/*
 * Loads and stores the part of a discount or fixed-price offer that lives in OFERTA_DTO. The
 * public load, save and delete calls pass straight to the shared steps of TOferta, which come back
 * to the hooks here for the SELECT, the two own columns and the row writes. DTO and PRECIO are
 * kept side by side, and nothing here makes one exclude the other.
 */
#include "business/promotions/OfertaDto.h"

#include "business/core/CamposBD.h"

TOfertaDto::TOfertaDto() {
    FCaption = "Oferta Descuento";
    FTipo = "OFEDTO";
    FTabla = "OFERTA_DTO";
    FTipoOferta = TipoDto;
}

TOfertaDto::~TOfertaDto() = default;

void TOfertaDto::Limpiar() {
    FDto = 0;
    FPrecio = 0;
    FTipoOferta = TipoDto;
    TOferta::Limpiar();
}

void TOfertaDto::LeerDeDataSet(db::Query& ds) { LeerDeDataSetOferta(ds); }

void TOfertaDto::LeerCamposTipo(db::Query& ds) {
    CamposBD::LeerReal(ds, "DTO", FDto);
    CamposBD::LeerReal(ds, "PRECIO", FPrecio);
}

// The outer join still returns the OFERTA row when OFERTA_DTO has none for the offer, with that
// table's columns null.
std::string TOfertaDto::SqlCargar() const {
    return "SELECT * FROM OFERTA O LEFT OUTER JOIN OFERTA_DTO OD ON OD.OFERTA_=O.OFERTA_ WHERE O.OFERTA_=:OFERTA_";
}

int TOfertaDto::Cargar(db::Query& q) { return CargarOferta(q); }
int TOfertaDto::Insertar(db::Statement& s) { return InsertarOferta(s); }
int TOfertaDto::Actualizar(db::Statement& s) { return ActualizarOferta(s); }
int TOfertaDto::Eliminar(db::Statement& s) { return EliminarOferta(s); }

int TOfertaDto::InsertarFilaTipo(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO OFERTA_DTO (OFERTA_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DTO, PRECIO, SINCRONIZADO, "
                "TIPO_, DIASEMANA) VALUES (:OFERTA_, :FECHAINI, :HORAINI, :FECHAFIN, :HORAFIN, :DTO, :PRECIO, "
                ":SINCRONIZADO, :TIPO_, :DIASEMANA)");
    // Binds eight of the ten parameters by name, so the SQL must keep those names; only DTO and
    // PRECIO are left to bind here.
    VincularValidez(s);
    s.ParamByName("DTO").SetFloat(FDto);
    s.ParamByName("PRECIO").SetFloat(FPrecio);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

int TOfertaDto::ActualizarFilaTipo(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE OFERTA_DTO SET TIPO_=:TIPO_, FECHAINI=:FECHAINI, HORAINI=:HORAINI, FECHAFIN=:FECHAFIN, "
                "HORAFIN=:HORAFIN, DTO=:DTO, PRECIO=:PRECIO, SINCRONIZADO=:SINCRONIZADO, DIASEMANA=:DIASEMANA WHERE "
                "OFERTA_=:OFERTA_");
    VincularValidez(s);
    s.ParamByName("DTO").SetFloat(FDto);
    s.ParamByName("PRECIO").SetFloat(FPrecio);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}
