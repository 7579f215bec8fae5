#include "service/ActualizacionServicio.h"

#include "platform/db/Query.h"
#include "shopdata/PrestaShopServerData.h"
#include "sync/pictures/EnlacesImagen.h"

void TActualizacionServicio::Completar(TEntornoActualizacion& entorno, TPrestaShopServerData& dm) {
    entorno.MarcarTodasImagenesSincronizadas = [&dm] {
        // On the ERP connection and transaction that the update runs its
        // scripts on; the marking commits them.
        db::Query query(dm.AlmacenDB, dm.TranSIS);
        TEnlacesImagen::MarcarTodasImagenesSincronizadas(dm, query);
    };
}

TEntornoActualizacion TActualizacionServicio::Entorno(TPrestaShopServerData& dm) {
    TEntornoActualizacion e = TEntornoActualizacion::DeServerData(dm);
    Completar(e, dm);
    return e;
}
