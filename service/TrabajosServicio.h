#pragma once
// The jobs that this build of the service carries; a job not built yet
// fails as TTrabajosNoDisponibles says.
#include "sync/Trabajos.h"
#include "service/TrabajosNoDisponibles.h"

class TTrabajosServicio : public TTrabajos {
public:
    void Ejecutar(TTrabajo trabajo, TPrestaShopServerData& dm, const std::atomic<bool>& parada) override;
    // Both passes answer their readiness checks from one reading of the
    // shop's pending orders: the list is read once per cycle.
    void EjecutarCatalogo(bool prestaShop, TPrestaShopServerData& dm, const std::atomic<bool>& parada) override;
    TPedidoImportado ImportarPedidoPS(pugi::xml_node pedido, db::Query& query) override;

private:
    TTrabajosNoDisponibles FNoDisponibles;
};
