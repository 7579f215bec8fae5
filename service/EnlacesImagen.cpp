/*
 * Keeps the rows of PS_IMAGEN_ARTICULO that tie a product and an image file name to the image's id
 * in the shop (DECLINATION) and the file's date. Both look-ups run the same select through Filas,
 * which closes whatever the caller's query had open; the save replaces the rows that they read.
 */
#include "service/EnlacesImagen.h"

#include <cmath>
#include <filesystem>

#include "shopdata/PrestaShopServerData.h"

namespace {

void Filas(db::Query& query, int32_t idProducto, const std::string& nombre) {
    query.Close();
    query.SQL().SetText(
        "SELECT DECLINATION, FECHA_ARCHIVO FROM PS_IMAGEN_ARTICULO "
        "WHERE ID_PRODUCT = :ID AND NOMBRE_IMAGEN = :NOMBRE ORDER BY DECLINATION");
    query.ParamByName("ID").SetInteger(idProducto);
    query.ParamByName("NOMBRE").SetString(nombre);
    query.Open();
}

}  // namespace

// Rows come in ascending DECLINATION and the last one read wins: with 12 and 15 stored, the result
// is 15. Without rows it stays kSinEnlace.
int32_t TEnlacesImagen::BuscarEnlaceImagen(db::Query& query, int32_t idProducto, const std::string& nombre) {
    Filas(query, idProducto, nombre);
    int32_t id = kSinEnlace;
    for (; !query.Eof(); query.Next()) id = query.FieldByName("DECLINATION").AsInteger();
    return id;
}

// A row without a date counts as sent whatever `fecha` is; no row gives false. Dates are in days:
// a gap of 0.4 seconds rounds to 0 and matches, 0.6 rounds to 1 and does not.
bool TEnlacesImagen::Enviada(db::Query& query, int32_t idProducto, const std::string& nombre, rtl::TDateTime fecha) {
    Filas(query, idProducto, nombre);
    bool enviada = false;
    for (; !query.Eof(); query.Next()) {
        const db::Field& f = query.FieldByName("FECHA_ARCHIVO");
        // Dates are compared to the second: the column keeps no more.
        enviada = enviada || f.IsNull() || std::llround((f.AsDateTime() - fecha) * 86400.0) == 0;
    }
    query.Close();
    return enviada;
}

void TEnlacesImagen::GuardarEnlaceImagen(TPrestaShopServerData& dm, db::Query& query, int32_t idProducto,
                                         rtl::TDateTime fecha, const std::string& ruta, int32_t idImagen) {
    try {
        const std::string nombre = std::filesystem::path(ruta).filename().string();
        query.Close();
        // The MATCHING below goes by image id, so without this delete a file uploaded again under
        // a new id would keep its old row as well.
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
