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

class TCliente;
class TProvincia;

class TClienteTienda {
public:
    // The first matching ERP customer that was passed over because it is
    // linked to another shop customer (`cliente` 0 when none was).
    struct TOcupado {
        int32_t cliente = 0;
        int32_t idClienteTienda = 0;
    };

    // An active ERP customer for the shop customer `idClienteTienda`: the
    // lowest code whose e-mail equals `email` in any letter case, failing
    // that whose NIF equals `nif` upper-cased (an empty e-mail or NIF
    // matches nobody). A candidate already linked to another shop customer
    // is passed over and the first such one is told in `ocupado` (the
    // caller words its warning); 0 when no free candidate is left.
    static int32_t BuscarLibre(db::Query& query, const std::string& idClienteTienda, const std::string& email,
                               const std::string& nif, TOcupado& ocupado);
    // Links the shop customer to the ERP customer (ENLAZADO "S") in the
    // query's transaction, without commit. A customer linked to another
    // shop customer, or a shop customer linked already, is a database error
    // (unique keys): links are never taken over.
    static void Enlazar(db::Query& query, int32_t idClienteTienda, int32_t cliente);
    // Whether the payment method is marked as an advance (PS_FORMAPAGO
    // ANTICIPO "S").
    static bool FormaPagoEsAnticipo(db::Query& query, int32_t formaPago);
    // Loads into `provincia` the ERP province of a Spanish postcode (its
    // first two digits), within Spain; false, leaving it as it was, when
    // the ERP has no such province.
    static bool ProvinciaDeCodigoPostal(db::Query& query, const std::string& codigoPostal, TProvincia& provincia);
    // The texts a shop gives a customer it creates or refreshes (its name,
    // tax id, address, phones, e-mail, remarks and its delivery addresses)
    // made storable in the ERP's columns (see TTextosERP): each character
    // that a column's character set has no place for becomes "?", every
    // other character stays exactly as it is, so that the customer, and
    // the order that brings it, are not refused on every pass. Answers
    // whether a text changed; the caller logs it (TextoAjustado) once the
    // customer is stored.
    static bool AjustarTextos(TCliente& cliente, db::Query& query);
    static std::string TextoAjustado(int32_t cliente);
};
