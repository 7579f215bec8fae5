/*
 * Holds small steps that export jobs run around a record: sending an additional tariff, marking
 * the link row and logging a failure. They keep no state; the caller's query decides which
 * transaction the mark belongs to.
 */
#include "sync/catalogue/PasosExportacionPS.h"

#include "connectors/prestashop/XmlTransform.h"
#include "shopdata/PrestaShopServerData.h"

void TPasosExportacionPS::TarifaAdicional(TPrestaShopServerData& dm, const char* categoria, TArticulo& articulo,
                                          int32_t desglose, db::Query& query, const std::string& error) {
    // An absent setting reads as 0, which leaves the step off.
    if (dm.Ini()->ReadInteger("PrestaShop", "TraspasarTarifaAdicional", 0) <= 0) return;
    try {
        dm.EnviarTarifaAdicional(articulo, desglose, query, TXmlTransform::RellenoTarifaAdicional());
    } catch (const std::exception& e) {
        dm.EscribirLog(0, true, categoria, "-", error + ": " + e.what());
    }
}

void TPasosExportacionPS::Marcar(db::Query& query, const char* tabla, const char* columna, const std::string& id) {
    // The jobs reuse one query for several steps, so it is closed before its text is replaced.
    query.Close();
    // Table and column are this program's own names, never outside input.
    query.SQL().SetText(std::string("UPDATE ") + tabla + " SET PS_SINC = 'S' WHERE " + columna + " = :ID");
    query.ParamByName("ID").SetString(id);
    query.ExecSQL();
}

void TPasosExportacionPS::RegistrarFallo(TPrestaShopServerData& dm, const char* categoria, const std::string& mensaje,
                                         const std::string& aviso404, const std::string& prefijo) {
    // The whole text must match the status line that TRegistroPS::Leer raises for a 404; a message
    // with anything added is logged at level 0.
    if (mensaje == "HTTP/1.1 404 Not Found")
        dm.EscribirLog(1, true, categoria, "-", aviso404);
    else
        dm.EscribirLog(0, true, categoria, "-", prefijo + mensaje);
}
