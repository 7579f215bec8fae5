/*
 * Both entry points throw at once, without using the data module, the stop flag, the order or the
 * query, so a caller never gets a result that looks like finished work.
 */
#include "service/TrabajosNoDisponibles.h"

#include "platform/rtl/Exception.h"

void TTrabajosNoDisponibles::Ejecutar(TTrabajo trabajo, TPrestaShopServerData&, const std::atomic<bool>&) {
    throw rtl::Exception(std::string("El trabajo ") + NombreTrabajo(trabajo) +
                         " no está disponible en esta versión del servicio");
}

TPedidoImportado TTrabajosNoDisponibles::ImportarPedidoPS(pugi::xml_node, db::Query&) {
    throw rtl::Exception("La importación de pedidos de PrestaShop no está disponible en esta versión del servicio");
}
