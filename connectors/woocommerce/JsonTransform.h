#pragma once
// Conversion between the ERP's business objects and the JSON of a
// WooCommerce shop. Request bodies are one JSON object written compact in
// UTF-8; amounts, ids of other records and flags travel as JSON strings.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/db/Query.h"

class TCliente;
class TPedidoCliente;

class TJsonTransform {
public:
    // A long ERP text (product descriptions) prepared for a JSON string:
    // quotation marks removed, backslashes made slashes, CR LF made LF,
    // bullets (U+2022) removed, tabs made CR LF. Never fails.
    static std::string EscaparTextoJson(const std::string& texto);

    // An amount (price, weight, stock) as the JSON string of its decimal
    // form: "." as separator, no trailing zeros, at most 15 significant
    // digits (12.5 -> "12.5", 10 -> "10").
    static nlohmann::json Importe(double valor);
    // The id of another shop record as the JSON string of its digits.
    static nlohmann::json Id(int64_t id);
    // A flag as the JSON string "true" or "false".
    static nlohmann::json Booleano(bool valor);
    // The body of a request: compact JSON, UTF-8 (a malformed UTF-8 sequence
    // in a text becomes U+FFFD instead of failing).
    static std::string Cuerpo(const nlohmann::json& objeto);

    // --- orders and customers (PedidoWC.cpp, LineasPedidoWC.cpp, ClienteWC.cpp) -------
    // One shop order becomes a stored customer order of the caller's
    // `pedido` (constructed, otherwise untouched): its customer found,
    // linked or created, its header, lines, carriage and advance filled, the
    // order inserted, reloaded, served unless "No servir pedidos" says not
    // to, and recorded in PS_PEDIDO in the same commit. Every refusal is an
    // rtl::Exception with a Spanish message; any failure leaves the query's
    // transaction rolled back (a customer created or linked for the order
    // stays committed, so that the next pass finds it). The caller holds the
    // job lock; PS_PEDIDO's key keeps a second import of the same order from
    // committing even without it.
    static void ImportarPedido(const nlohmann::json& order, db::Query& query, TPedidoCliente& pedido);
    // One shop customer becomes a new, linked ERP customer (update false:
    // the caller's cleared customer; commits) or refreshes the caller's
    // loaded customer (update true; not committed). The customer's role is
    // asked of the shop when "PerfilRE" is set.
    static void ImportarCliente(const nlohmann::json& customer, db::Query& query, TCliente& target, bool update);
    // The ERP VAT percentage for what the shop charged: rounded to one
    // decimal and, for one tax, to the nearer half point (20.96 -> 21,
    // 10.3 -> 10.5, 10.2 -> 10); with several taxes (VAT and surcharge)
    // only to one decimal (26.24 -> 26.2).
    static float PorcentajeIvaTienda(float porcentaje, bool variasTasas);

    // What the product and fee lines of an order left for the save.
    struct TLineasPedido {
        bool aceptado = true;     // every product line linked and up to date
        std::string mensaje;      // the refusal when not
        double litros = 0;        // quantity times the article's litres
    };
    // Carriage with its VAT, product lines and fee lines of the order
    // (nothing written to the database).
    static TLineasPedido ImportarLineasPedido(const nlohmann::json& order, db::Query& query, TPedidoCliente& pedido,
                                              const std::string& artComisiones);
};
