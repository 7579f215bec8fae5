#pragma once
// Shop-neutral steps of a shop order import on the ERP customer side, for
// the PrestaShop and WooCommerce imports alike: finding an ERP customer for
// a shop customer without taking another shop customer's one, writing the
// customer link (PS_CLIENTE), and the payment-method question that decides
// an advance. Unlike the logging look-ups of the data module, every
// database error here reaches the caller: an import must fail rather than
// create a second customer or skip an advance because a query failed.
#include <cstdint>
#include <string>

#include "platform/db/Query.h"

class TClienteTienda {
public:
    // An active ERP customer for the shop customer `idClienteTienda`: the
    // lowest code whose e-mail equals `email` in any letter case, failing
    // that whose NIF equals `nif` upper-cased. A candidate already linked to
    // another shop customer is passed over and named in `aviso` (the caller
    // logs it); 0 when no free candidate is left.
    static int32_t BuscarLibre(db::Query& query, const std::string& idClienteTienda, const std::string& email,
                               const std::string& nif, std::string& aviso);
    // Links the shop customer to the ERP customer (ENLAZADO "S") in the
    // query's transaction, without commit. A customer linked to another
    // shop customer, or a shop customer linked already, is a database error
    // (unique keys): links are never taken over.
    static void Enlazar(db::Query& query, int32_t idClienteTienda, int32_t cliente);
    // Whether the payment method is marked as an advance (PS_FORMAPAGO
    // ANTICIPO "S").
    static bool FormaPagoEsAnticipo(db::Query& query, int32_t formaPago);
};
