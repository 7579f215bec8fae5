#pragma once
// What the service asks of its jobs. The host runs them one at a time under
// its job lock; the job classes (pending orders of each shop, product,
// combination and variation export) implement this interface.
#include <atomic>
#include <string>

#include <pugixml.hpp>

#include "platform/db/Query.h"

class TPrestaShopServerData;

enum class TTrabajo {
    PedidosPS,        // pending PrestaShop orders
    PedidosWC,        // pending WooCommerce orders
    ProductosPS,      // PrestaShop product export
    CombinacionesPS,  // PrestaShop combination export
    ProductosWC,      // WooCommerce product export
    VariacionesWC,    // WooCommerce variation export
};

const char* NombreTrabajo(TTrabajo trabajo);

// The ERP order that an import created.
struct TPedidoImportado {
    int serie = 0;
    int numero = 0;
};

class TTrabajos {
public:
    virtual ~TTrabajos() = default;

    // Runs one pass of the job on the data module. `parada` is set when the
    // service is asked to stop: the job ends after the element it is
    // handling, leaving nothing half-written. Errors of one element are the
    // job's to log; an error that ends the pass is raised to the caller.
    virtual void Ejecutar(TTrabajo trabajo, TPrestaShopServerData& dm, const std::atomic<bool>& parada) = 0;

    // One catalogue cycle of the service: the product pass, then (unless
    // stopped) the combination or variation pass of the same shop. An
    // implementation may let both passes share what they read of the shop
    // in the cycle; this one runs them as two independent jobs.
    virtual void EjecutarCatalogo(bool prestaShop, TPrestaShopServerData& dm, const std::atomic<bool>& parada);

    // Imports one PrestaShop order (the "order" element as the web service
    // sends it) on the caller's query and its transaction; the order and its
    // link row are committed together. Raises on any failure.
    virtual TPedidoImportado ImportarPedidoPS(pugi::xml_node pedido, db::Query& query) = 0;
};
