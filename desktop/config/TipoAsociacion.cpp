#include "desktop/config/TipoAsociacion.h"

std::string TTipoAsociacion::SentenciaSelect(const std::string& orden, bool ascendente) const {
    std::string sql = "WITH T1 AS ( \n";
    for (const std::string& l : Select) sql += l + "\n";
    sql += ") \nSELECT * FROM T1 \n";
    for (const std::string& l : FiltroFijo) sql += l + "\n";
    // Only a field of the kind's columns is ever put into the text.
    std::string columna = OrdenDefecto;
    for (const TColumnaRejilla& c : Columnas)
        if (!orden.empty() && c.Campo == orden) columna = orden;
    sql += "ORDER BY " + columna + (ascendente ? " ASC" : " DESC");
    return sql;
}
