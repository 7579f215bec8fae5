#pragma once
// The jobs of a build that does not carry them yet: each call fails with a
// plain message, which the caller logs as any failure of a job.
#include "sync/Trabajos.h"

class TTrabajosNoDisponibles : public TTrabajos {
public:
    void Ejecutar(TTrabajo trabajo, TPrestaShopServerData& dm, const std::atomic<bool>& parada) override;
    TPedidoImportado ImportarPedidoPS(pugi::xml_node pedido, db::Query& query) override;
};
