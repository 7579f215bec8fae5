#pragma once
// The steps of an order import that do not depend on the shop: linking a
// shop customer to an existing ERP customer by e-mail, the advance of a paid
// order, and saving, serving and linking the order. Both shops' mappings
// (PrestaShop and WooCommerce) build their orders and customers and then
// hand them to these steps.
//
// The guard against importing a shop order twice is its PS_PEDIDO row: its
// key is the shop's order id, and it is written in the very transaction that
// commits the order (and its delivery note, when it is served). Two imports
// of the same order at the same time cannot both commit; an import that
// fails leaves no row, so the next pass imports the order again.
#include <cstdint>
#include <string>

#include "platform/db/Query.h"

class TPedidoCliente;
class TProvincia;

class TImportacionPedidoTienda {
public:
    // The first n characters (not bytes) of a UTF-8 text.
    static std::string PrimerosCaracteres(const std::string& texto, size_t n);

    // Loads into `provincia` the ERP province of a Spanish postcode (its
    // first two digits), within Spain; false, leaving it as it was, when
    // the ERP has no such province.
    static bool ProvinciaDeCodigoPostal(db::Query& query, const std::string& codigoPostal, TProvincia& provincia);

    // Links the shop customer to the first active ERP customer with that
    // e-mail (any letter case) and commits the query's transaction; answers
    // the ERP customer's code, or 0 when none was linked. An ERP customer
    // already linked to another shop customer is not taken over: a warning
    // is logged and 0 answered, so that the caller creates a new customer.
    // An empty e-mail matches nobody.
    static int32_t EnlazarClientePorEmail(db::Query& query, int64_t idClienteTienda, const std::string& email);

    // Adds the advance of a paid order: the amount that the shop says was
    // paid, dated with the order, with the portfolio concept. The ERP's own
    // total can differ (the customer's discount, rounding of the shop); then
    // a warning names both amounts. A document takes no advance above its
    // total, so a payment above the ERP total is recorded up to that total.
    // Call after the order's totals are computed.
    static void AgregarAnticipo(TPedidoCliente& pedido, double pagado, int32_t conceptoCartera,
                                const std::string& idPedido);

    // Inserts the order through the statement, reloads it, writes its
    // PS_PEDIDO row (ID_ORDER = idPedido, empty REFERENCIA) and, with
    // `servir`, serves it into a delivery note; everything in one commit of
    // the query's transaction (the statement's too). Logs whether the order
    // was served. A failure is raised with nothing committed; the caller
    // rolls back.
    static void GuardarServirEnlazar(db::Query& query, db::Statement& sentencia, TPedidoCliente& pedido,
                                     int64_t idPedido, bool servir);
};
