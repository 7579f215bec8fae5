#include "service/ShopBridgeSessionData.h"

#include "platform/db/Error.h"
#include "service/TextoLog.h"
#include "shopdata/PrestaShopServerData.h"

TShopBridgeSessionData::TShopBridgeSessionData(TPrestaShopServerData& dm)
    : IBTransaction(AlmacenDB, {"read_committed", "rec_version", "nowait"}), IBQuery(AlmacenDB, IBTransaction), FDm(dm) {}

TShopBridgeSessionData::~TShopBridgeSessionData() {
    try {
        IBQuery.Close();
        if (IBTransaction.InTransaction()) IBTransaction.Rollback();
        AlmacenDB.Close();
    } catch (...) {
    }
}

bool TShopBridgeSessionData::AbrirBaseDatos() {
    try {
        AlmacenDB.Close();
        AlmacenDB.SetDatabaseName(FDm.AlmacenDB.DatabaseName());
        AlmacenDB.SetUser(FDm.AlmacenDB.User());
        AlmacenDB.SetPassword(FDm.LeerCredencial("PrestaShop", TPrestaShopServerData::kClavePasswordBD));
        AlmacenDB.Open();
        return true;
    } catch (const db::Error& e) {
        FDm.EscribirLogUsuario(0, "Sistema", "-", "Error abriendo BD: " + TextoLog::Limpio(e.Message()));
        return false;
    }
}
