#include "sync/pictures/EnlacesImagen.h"

#include <cmath>
#include <filesystem>

#include "shopdata/PrestaShopServerData.h"

namespace {

// The file's link rows, or with `pendientes` its pending uploads.
void Filas(db::Query& query, int32_t idProducto, const std::string& nombre, bool pendientes = false) {
    query.Close();
    query.SQL().SetText(std::string("SELECT DECLINATION, FECHA_ARCHIVO FROM PS_IMAGEN_ARTICULO "
                                    "WHERE ID_PRODUCT = :ID AND NOMBRE_IMAGEN = :NOMBRE AND DECLINATION ") +
                        (pendientes ? "< 0" : ">= 0") + " ORDER BY DECLINATION");
    query.ParamByName("ID").SetInteger(idProducto);
    query.ParamByName("NOMBRE").SetString(nombre);
    query.Open();
}

// Dates are compared to the second: the column keeps no more.
bool MismaFecha(rtl::TDateTime a, rtl::TDateTime b) { return std::llround((a - b) * 86400.0) == 0; }

}  // namespace

int32_t TEnlacesImagen::BuscarEnlaceImagen(db::Query& query, int32_t idProducto, const std::string& nombre) {
    Filas(query, idProducto, nombre);
    int32_t id = kSinEnlace;
    for (; !query.Eof(); query.Next()) id = query.FieldByName("DECLINATION").AsInteger();
    return id;
}

bool TEnlacesImagen::Enviada(db::Query& query, int32_t idProducto, const std::string& nombre, rtl::TDateTime fecha) {
    Filas(query, idProducto, nombre);
    bool enviada = false;
    for (; !query.Eof(); query.Next()) {
        const db::Field& f = query.FieldByName("FECHA_ARCHIVO");
        enviada = enviada || f.IsNull() || MismaFecha(f.AsDateTime(), fecha);
    }
    query.Close();
    return enviada;
}

int32_t TEnlacesImagen::SubidaPendiente(db::Query& query, int32_t idProducto, const std::string& nombre,
                                        rtl::TDateTime fecha) {
    Filas(query, idProducto, nombre, true);
    int32_t id = kSinEnlace;
    for (; !query.Eof(); query.Next()) {
        const db::Field& f = query.FieldByName("FECHA_ARCHIVO");
        if (!f.IsNull() && MismaFecha(f.AsDateTime(), fecha)) id = -query.FieldByName("DECLINATION").AsInteger();
    }
    query.Close();
    return id;
}

void TEnlacesImagen::GuardarSubidaPendiente(db::Database& bd, int32_t idProducto, const std::string& nombre,
                                            rtl::TDateTime fecha, int32_t idMedio) {
    // Committed at once whatever the caller's transaction does; nowait, so
    // a row the caller holds fails here instead of waiting for it.
    db::Transaction propia(bd, {"read_committed", "rec_version", "nowait"});
    db::Query q(bd, propia);
    q.SQL().SetText("DELETE FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = :ID AND NOMBRE_IMAGEN = :NOMBRE "
                    "AND DECLINATION < 0");
    q.ParamByName("ID").SetInteger(idProducto);
    q.ParamByName("NOMBRE").SetString(nombre);
    q.ExecSQL();
    if (idMedio > 0) {
        q.SQL().SetText("INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN, FECHA_ARCHIVO) "
                        "VALUES (:ID, :PENDIENTE, :NOMBRE, :FECHA)");
        q.ParamByName("ID").SetInteger(idProducto);
        q.ParamByName("PENDIENTE").SetInteger(-idMedio);
        q.ParamByName("NOMBRE").SetString(nombre);
        q.ParamByName("FECHA").SetDateTime(fecha);
        q.ExecSQL();
    }
    propia.Commit();
}

void TEnlacesImagen::GuardarEnlaceImagen(TPrestaShopServerData& dm, db::Query& query, int32_t idProducto,
                                         rtl::TDateTime fecha, const std::string& ruta, int32_t idImagen) {
    try {
        const std::string nombre = std::filesystem::path(ruta).filename().string();
        query.Close();
        query.SQL().SetText("DELETE FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = :ID AND NOMBRE_IMAGEN = :NOMBRE");
        query.ParamByName("ID").SetInteger(idProducto);
        query.ParamByName("NOMBRE").SetString(nombre);
        query.ExecSQL();
        query.SQL().SetText(
            "UPDATE OR INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN, FECHA_ARCHIVO) "
            "VALUES (:ID, :IMAGEN, :NOMBRE, :FECHA) MATCHING (ID_PRODUCT, DECLINATION)");
        query.ParamByName("ID").SetInteger(idProducto);
        query.ParamByName("IMAGEN").SetInteger(idImagen);
        query.ParamByName("NOMBRE").SetString(nombre);
        query.ParamByName("FECHA").SetDateTime(fecha);
        query.ExecSQL();
    } catch (const std::exception& e) {
        dm.EscribirLog(0, true, "Sistema", "-",
                       std::string("Ha ocurrido un error al añadir la imagen en la tabla de enlace: ") + e.what());
    }
}
