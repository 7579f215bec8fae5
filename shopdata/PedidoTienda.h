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
    // What the shop says was paid and the order's ERP total, both rounded
    // to cents, and the amount the order takes as its advance (ANTICIPO,
    // ANTICIPOTOTAL): the paid amount up to the total. Each caller words its
    // own warning when they differ.
    struct TAnticipo {
        double pagado = 0;
        double total = 0;
        double aplicado = 0;
        bool Difiere() const;
    };

    // Adds an advance (customer advance due date, portfolio concept
    // `concepto`, the order's date and customer) for an order paid in the
    // shop. The due date records what the shop says was paid or, with
    // `limitarAlTotal`, that amount up to the order's total; nothing is
    // added when that amount is not above zero. A document cannot take
    // more than its total, so the order's ANTICIPO and ANTICIPOTOTAL take
    // the paid amount up to the total. The order's totals must be computed.
    static TAnticipo AgregarAnticipo(TPedidoCliente& pedido, double pagadoTienda, int32_t concepto,
                                     bool limitarAlTotal);

    // Computes the order's totals so that its TOTAL is what the shop
    // charged. The shop rounds its taxes its own way (on each line or on the
    // order, from prices with or without VAT); the ERP rounds each line's
    // base and the order's VAT once, so the two can part by a cent per
    // line. When they part by no more than that, the net unit price of one
    // line (the largest that reaches the amount) is moved by the fraction
    // of a cent that makes the ERP's total the charged one. A wider gap is
    // left as the ERP computes it. The callers do not call it for an order
    // priced with the customer's tariff or discount, which differs on
    // purpose. Answers whether the totals agree afterwards.
    static bool AjustarTotal(TPedidoCliente& pedido, double cobrado);

    // The texts the shop gave the order (its remarks, its delivery address,
    // the buyer's data kept on the order, its lines' concepts and comments)
    // made storable in the ERP's columns (see TTextosERP): each character
    // that a column's character set has no place for becomes "?", every
    // other character stays exactly as it is. Answers whether a text
    // changed; the caller logs it (TextoAjustado) once the order is stored.
    static bool AjustarTextos(TPedidoCliente& pedido, db::Query& query);
    static std::string TextoAjustado(const std::string& idPedido);

    // Inserts and reloads the order, runs `enlazar` (the caller's link row,
    // written on the same transaction) and, with `servir`, serves the order
    // into a delivery note; then commits the query's transaction once. Any
    // failure rolls that transaction back and reaches the caller.
    // `clienteCargado`: the order's customer object is the stored customer
    // as TCliente::Cargar read it in the query's transaction, changed by
    // nothing since; the reload keeps it instead of reading it again
    // (TAlbaranVenta::ClienteYaCargado). A caller that changed it (a guest
    // order's buyer written over the default customer) passes false.
    static void Guardar(TPedidoCliente& pedido, db::Query& query, db::Statement& sentencia, bool servir,
                        const std::function<void()>& enlazar, bool clienteCargado);

    // The log line telling whether the order was served into a delivery
    // note.
    static std::string TextoServido(bool servido);

    // Writes the order's link to the shop order `idPedido` (its PS_PEDIDO
    // row, empty REFERENCIA) in the query's transaction, without commit.
    // The row's key is the shop order, so a second link of the same order
    // fails with the database's unique-key error.
    static void Enlazar(db::Query& query, const TPedidoCliente& pedido, int64_t idPedido);
};
