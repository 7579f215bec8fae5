/*
 * Keeps the table PS_IMAGEN_ARTICULO, which tells the picture files of a product that the shop
 * already has. The sign of DECLINATION and the date tell its rows apart: a positive number is the
 * shop's image id, a dated negative one is an upload still to be linked, and an undated row marks
 * a file taken as already in the shop. GuardarSubidaPendiente records an upload in its own
 * transaction, SubidaPendiente gives it back, and GuardarEnlaceImagen replaces it with the final
 * link.
 */
#include "sync/pictures/EnlacesImagen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "shopdata/PrestaShopServerData.h"
#include "sync/pictures/ImagenesArticulo.h"

namespace {

// The file's link rows, or with `pendientes` its pending uploads.
void Filas(db::Query& query, int32_t idProducto, const std::string& nombre, bool pendientes = false) {
    query.Close();
    // A pending upload carries its date; a row without a date (a picture
    // recorded as already in the shop) is a link whatever its number.
    query.SQL().SetText(std::string("SELECT DECLINATION, FECHA_ARCHIVO FROM PS_IMAGEN_ARTICULO "
                                    "WHERE ID_PRODUCT = :ID AND NOMBRE_IMAGEN = :NOMBRE AND ") +
                        (pendientes ? "DECLINATION < 0 AND FECHA_ARCHIVO IS NOT NULL"
                                    : "(DECLINATION >= 0 OR FECHA_ARCHIVO IS NULL)") +
                        " ORDER BY DECLINATION");
    query.ParamByName("ID").SetInteger(idProducto);
    query.ParamByName("NOMBRE").SetString(nombre);
    query.Open();
}

// Dates are compared to the second: the column keeps no more.
bool MismaFecha(rtl::TDateTime a, rtl::TDateTime b) { return std::llround((a - b) * 86400.0) == 0; }

}  // namespace

// The rows come in rising order and the last one read wins, so an image id of the shop is
// preferred to an undated mark: -3 and 812 give 812, while -3 alone is returned as it is. Without
// rows the result is kSinEnlace.
int32_t TEnlacesImagen::BuscarEnlaceImagen(db::Query& query, int32_t idProducto, const std::string& nombre) {
    Filas(query, idProducto, nombre);
    int32_t id = kSinEnlace;
    for (; !query.Eof(); query.Next()) id = query.FieldByName("DECLINATION").AsInteger();
    return id;
}

// A changed file has another date and no longer matches its dated row, but an undated row counts
// as sent whatever the file's date, as with the rows of MarcarTodasImagenesSincronizadas.
bool TEnlacesImagen::Enviada(db::Query& query, int32_t idProducto, const std::string& nombre, rtl::TDateTime fecha) {
    Filas(query, idProducto, nombre);
    bool enviada = false;
    for (; !query.Eof(); query.Next()) {
        const db::Field& f = query.FieldByName("FECHA_ARCHIVO");
        // A difference of 0.4 seconds rounds to 0 and is the same date; 0.6 rounds to 1 and is
        // not.
        enviada = enviada || f.IsNull() || MismaFecha(f.AsDateTime(), fecha);
    }
    query.Close();
    return enviada;
}

// Only an upload of this very date is given back: if the file has changed since, the result is
// kSinEnlace and the old upload is not used for the new content.
int32_t TEnlacesImagen::SubidaPendiente(db::Query& query, int32_t idProducto, const std::string& nombre,
                                        rtl::TDateTime fecha) {
    Filas(query, idProducto, nombre, true);
    int32_t id = kSinEnlace;
    for (; !query.Eof(); query.Next()) {
        const db::Field& f = query.FieldByName("FECHA_ARCHIVO");
        // The id was stored negated: -345 gives back 345.
        if (!f.IsNull() && MismaFecha(f.AsDateTime(), fecha)) id = -query.FieldByName("DECLINATION").AsInteger();
    }
    query.Close();
    return id;
}

// Leaves at most one pending upload for the file, as the earlier one goes and the new one comes in
// the same transaction. With idMedio 0 or below the earlier one is only removed.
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
        // The negative number and the date together make the row a pending upload; without the
        // date Filas would take it for a link.
        q.ParamByName("PENDIENTE").SetInteger(-idMedio);
        q.ParamByName("NOMBRE").SetString(nombre);
        q.ParamByName("FECHA").SetDateTime(fecha);
        q.ExecSQL();
    }
    propia.Commit();
}

// Marks the pictures in the folders of the linked articles as already in the shop, without asking
// the shop. A file or article that fails is logged and the walk goes on; one commit at the end, on
// the caller's transaction, keeps the rest.
void TEnlacesImagen::MarcarTodasImagenesSincronizadas(TPrestaShopServerData& dm, db::Query& query) {
    db::Query insercion(query.GetDatabase(), query.GetTransaction());
    const std::string ruta = TImagenesArticulo::RutaDocumentos(query);
    if (ruta.empty()) return;
    struct TEnlace {
        std::string articulo;
        int32_t producto;
    };
    std::vector<TEnlace> enlaces;
    query.Close();
    query.SQL().SetText("SELECT ARTICULO_, ID_PRODUCT FROM PS_ARTICULO WHERE ID_PRODUCT IS NOT NULL");
    query.Open();
    for (; !query.Eof(); query.Next())
        enlaces.push_back({query.FieldByName("ARTICULO_").AsString(), query.FieldByName("ID_PRODUCT").AsInteger()});
    query.Close();

    for (const TEnlace& e : enlaces) {
        try {
            const std::string carpeta = TImagenesArticulo::Carpeta(dm, ruta, e.articulo);
            if (carpeta.empty()) continue;
            const std::vector<TImagenesArticulo::TFichero> ficheros = TImagenesArticulo::Listar(carpeta);
            for (size_t i = 0; i < ficheros.size(); ++i) {
                std::string ext = std::filesystem::path(ficheros[i].nombre).extension().string();
                std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
                // Other files are skipped but still use up a position: a.jpg, b.txt and c.png give
                // 0 and -2.
                if (ext != ".jpg" && ext != ".jpeg" && ext != ".png" && ext != ".bmp") continue;
                try {
                    insercion.Close();
                    insercion.SQL().SetText("INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) "
                                            "VALUES (:ID, :POSICION, :NOMBRE)");
                    insercion.ParamByName("ID").SetInteger(e.producto);
                    // Zero or negative, so it cannot be mistaken for an image id of the shop.
                    insercion.ParamByName("POSICION").SetInteger(-static_cast<int32_t>(i));
                    insercion.ParamByName("NOMBRE").SetString(ficheros[i].nombre);
                    insercion.ExecSQL();
                } catch (const std::exception& x) {
                    dm.EscribirLog(0, true, "Sistema", "-",
                                   std::string("Error insertando imagen en la tabla de enlace:") + x.what());
                }
            }
        } catch (const std::exception& x) {
            dm.EscribirLog(0, true, "Sistema", "-", std::string("Error en MarcarTodasImagenesSincronizadas: ") + x.what());
        }
    }
    query.GetTransaction().Commit();
}

// Makes idImagen the file's only row and returns the shop ids of the images it replaces; their
// rows are deleted here, so the caller must use the result or lose them. A pending -345 and an
// earlier 812, with a new 901, leave 901 and return 812. Nothing is committed: that is left to the
// caller's transaction.
std::vector<int32_t> TEnlacesImagen::GuardarEnlaceImagen(TPrestaShopServerData& dm, db::Query& query,
                                                         int32_t idProducto, rtl::TDateTime fecha,
                                                         const std::string& ruta, int32_t idImagen,
                                                         std::string* error) {
    std::vector<int32_t> anteriores;
    try {
        const std::string nombre = std::filesystem::path(ruta).filename().string();
        // The shop's images of earlier copies of the file (a row recorded
        // without an id of the shop, 0 or below, names none).
        query.Close();
        query.SQL().SetText("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = :ID AND "
                            "NOMBRE_IMAGEN = :NOMBRE AND DECLINATION > 0 AND DECLINATION <> :IMAGEN "
                            "AND FECHA_ARCHIVO IS NOT NULL");
        query.ParamByName("ID").SetInteger(idProducto);
        query.ParamByName("NOMBRE").SetString(nombre);
        query.ParamByName("IMAGEN").SetInteger(idImagen);
        query.Open();
        for (; !query.Eof(); query.Next()) anteriores.push_back(query.FieldByName("DECLINATION").AsInteger());
        query.Close();
        // The new row first: a write that fails leaves the earlier rows
        // (and the pending upload) as they were.
        query.SQL().SetText(
            "UPDATE OR INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN, FECHA_ARCHIVO) "
            "VALUES (:ID, :IMAGEN, :NOMBRE, :FECHA) MATCHING (ID_PRODUCT, DECLINATION)");
        query.ParamByName("ID").SetInteger(idProducto);
        query.ParamByName("IMAGEN").SetInteger(idImagen);
        query.ParamByName("NOMBRE").SetString(nombre);
        query.ParamByName("FECHA").SetDateTime(fecha);
        query.ExecSQL();
        // The pending upload and the undated marks of the file go as well.
        query.SQL().SetText("DELETE FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = :ID AND NOMBRE_IMAGEN = :NOMBRE "
                            "AND DECLINATION <> :IMAGEN");
        query.ParamByName("ID").SetInteger(idProducto);
        query.ParamByName("NOMBRE").SetString(nombre);
        query.ParamByName("IMAGEN").SetInteger(idImagen);
        query.ExecSQL();
    } catch (const std::exception& e) {
        dm.EscribirLog(0, true, "Sistema", "-",
                       std::string("Ha ocurrido un error al añadir la imagen en la tabla de enlace: ") + e.what());
        if (error) *error = e.what();
        // An empty list also means that nothing was replaced; only error tells the two apart.
        return {};
    }
    return anteriores;
}
