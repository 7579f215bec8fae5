#include "schema/ArranqueServicio.h"

#include "schema/ActualizacionBD.h"

TAmpliacionesServerData TArranqueServicio::Ampliaciones() {
    TAmpliacionesServerData a;
    a.AlAbrirAlmacenDB = [](TPrestaShopServerData& dm) {
        TActualizacionBD(TEntornoActualizacion::DeServerData(dm)).AsegurarTablaVersion();
    };
    a.TrasAbrirAlmacenDB = [this](TPrestaShopServerData& dm, bool) {
        TEntornoActualizacion entorno = TEntornoActualizacion::DeServerData(dm);
        if (FCompletar) FCompletar(entorno, dm);
        TActualizacionBD act(std::move(entorno));
        if (!act.ComprobarVersionBDERP()) {
            FTerminar = true;
            return;
        }
        act.LeerVersionBD();
        act.ActualizarBaseDatos();
    };
    return a;
}

std::unique_ptr<TPrestaShopServerData> TArranqueServicio::CrearServerData() {
    FTerminar = false;
    return std::make_unique<TPrestaShopServerData>(TTipoPrograma::Servicio, Ampliaciones());
}

void TArranqueServicio::ReabrirERPPerdida(TPrestaShopServerData& dm) {
    db::Database& erp = dm.AlmacenDB;
    if (!erp.DatabaseName().empty() && !erp.Connected()) erp.Open();
}
