#pragma once
// Shop-neutral end of a shop order import, for the PrestaShop and
// WooCommerce imports alike: the advance of an order paid in the shop, and
// the save that stores the order, its link to the shop order and, unless
// told not to, its delivery note in one commit. Either everything is
// committed or nothing is: a failure rolls the transaction back, so an
// order is never left without its link (which would import it twice) nor
// a link without its order.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/db/Query.h"

class TPedidoCliente;

class TPedidoTienda {
public:
    // Adds an advance (customer advance due date, portfolio concept
    // `concepto`, the order's date and customer) for an order paid in the
    // shop. Its amount is what the shop says was paid; the order's ANTICIPO
    // and ANTICIPOTOTAL take it up to the order's total (a document cannot
    // take more than its total). When the shop's amount differs from the
    // ERP total by a cent or more, a warning text is returned for the
    // caller's log; "" otherwise. The order's totals must be computed.
    static std::string AgregarAnticipo(TPedidoCliente& pedido, double pagadoTienda, int32_t concepto);

    // Inserts and reloads the order, runs `enlazar` (the caller's link row,
    // written on the same transaction) and, with `servir`, serves the order
    // into a delivery note; then commits the query's transaction once. Any
    // failure rolls that transaction back and reaches the caller.
    static void Guardar(TPedidoCliente& pedido, db::Query& query, db::Statement& sentencia, bool servir,
                        const std::function<void()>& enlazar);
};
