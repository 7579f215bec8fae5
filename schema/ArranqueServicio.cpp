#include "schema/ArranqueServicio.h"

#include "schema/ActualizacionBD.h"

TAmpliacionesServerData TArranqueServicio::Ampliaciones() {
    TAmpliacionesServerData a;
    a.AlAbrirAlmacenDB = [](TPrestaShopServerData& dm) {
        TActualizacionBD(TEntornoActualizacion::DeServerData(dm)).AsegurarTablaVersion();
    };
    a.TrasAbrirAlmacenDB = [this](TPrestaShopServerData& dm, bool abierta) {
        // A database that could not be opened (locked by another program, its
        // server away) says nothing about its version: the service tries
        // again, and checks the version once it opens.
        if (!abierta) return;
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

bool TArranqueServicio::ERPDisponible(TPrestaShopServerData& dm) {
    db::Database& erp = dm.AlmacenDB;
    return erp.DatabaseName().empty() || erp.Connected();
}

void TArranqueServicio::ReabrirERPPerdida(TPrestaShopServerData& dm) {
    db::Database& erp = dm.AlmacenDB;
    if (!erp.DatabaseName().empty() && !erp.Connected()) erp.Open();
}
