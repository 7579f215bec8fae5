/*
 * Looks up one setting per call in its own short query.
 */
#include "shopdata/ConfigBD.h"

TConfigBD::TConfigBD(db::Database& bd, db::Transaction& tr) : FBD(bd), FTr(tr) {}

std::optional<std::string> TConfigBD::LeerValor(const std::string& seccion, const std::string& nombre) {
    // Calls on this object share one transaction, so the lock keeps one call's commit from falling
    // inside another's read.
    std::lock_guard<std::mutex> lock(FMutex);
    db::Query q(FBD, FTr);
    q.SQL().Add("SELECT OPTIONVALUE FROM CONFIG WHERE SECTION = :SECCION AND OPTIONNAME = :NOMBRE");
    q.ParamByName("SECCION").SetString(seccion);
    q.ParamByName("NOMBRE").SetString(nombre);
    q.Open();
    std::optional<std::string> valor;
    // Copied out before the query closes.
    if (!q.IsEmpty() && !q.Fields(0).IsNull()) valor = q.Fields(0).AsString();
    q.Close();
    FTr.Commit();
    return valor;
}
