#pragma once
// Conversion between the ERP's business objects and the JSON of a
// WooCommerce shop. Request bodies are one JSON object written compact in
// UTF-8; amounts, ids of other records and flags travel as JSON strings.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"

class TArticulo;
class TCliente;
class TPedidoCliente;
class TPropiedad;
class TValorPropiedad;
class TSubFamilia;

// The members are split by role: JsonTransform.cpp (conventions),
// ProductoWC.cpp (product export and the additional tariff),
// PropiedadWC.cpp (attribute and term export), CombinacionWC.cpp (variation
// export), ImportarProductoWC.cpp, ImportarMaestrosWC.cpp (categories,
// attributes, terms), ImportarCombinacionWC.cpp; orders and customers in
// PedidoWC.cpp, LineasPedidoWC.cpp and ClienteWC.cpp.
//
// Every refusal is an rtl::Exception with a Spanish message for the
// operator; failures of the database and of the shop pass unchanged.
class TJsonTransform {
public:
    using Objeto = nlohmann::ordered_json;

    // --- catalogue export ---------------------------------------------------------
    // The body that creates (actualizar false) or updates the product of an
    // article loaded with its VAT, subfamily, brand, special tax and own
    // barcodes. Looks up links through `query` and may create the brand in
    // the shop and ask the shop whether the SKU exists.
    static Objeto ExportarProducto(TArticulo& articulo, db::Query& query, bool actualizar, float stock);
    // One "meta_data" entry with the additional tariff of the article
    // (desglose -1) or of one of its variants, for the shop's role-based
    // pricing extension.
    static Objeto MetaTarifaAdicional(db::Query& query, const TArticulo& articulo, int32_t desglose);
    // The body that creates an attribute of a property.
    static Objeto ExportarPropiedad(const TPropiedad& propiedad);
    // The body that creates a term of a property value; refused when the
    // property is not linked to a shop attribute. Leaves the caller's
    // transaction as it found it.
    static Objeto ExportarValorPropiedad(const TValorPropiedad& valor, db::Query& query);
    // The body that creates or updates the variation of one variant of an
    // article loaded with its VAT, properties and variants. A creation also
    // reads the terms and turns the parent product into a variable product
    // holding the variant's options, through `cliente`.
    static Objeto ExportarCombinacion(net::HttpClient& cliente, db::Query& query, TArticulo& articulo,
                                      int32_t desglose, bool actualizar, float stock);

    // --- catalogue import ---------------------------------------------------------
    // A shop product becomes a new, linked article (the caller's cleared
    // article with its attached objects); commits the query's transaction.
    static void ImportarProducto(const nlohmann::json& producto, db::Query& query, net::HttpClient& cliente,
                                 TArticulo& articulo, float porcentajeIva);
    // A shop category becomes a linked subfamily of the family "Ecommerce".
    static void ImportarCategoria(const nlohmann::json& categoria, db::Query& query, TSubFamilia& subfamilia);
    // A shop attribute becomes a linked property.
    static void ImportarPropiedad(const nlohmann::json& atributo, db::Query& query, TPropiedad& propiedad);
    // A term of a linked attribute becomes a linked value of its property.
    static void ImportarValorPropiedad(const nlohmann::json& termino, db::Query& query, TValorPropiedad& valor,
                                       const std::string& idAtributo);
    // A variation of a linked product becomes the matching, linked variant
    // of its article, with the variation's price and stock.
    static void ImportarCombinacion(const nlohmann::json& variacion, db::Query& query, net::HttpClient& cliente,
                                    const std::string& idProducto);

    // --- conventions ----------------------------------------------------------------
    // A long ERP text (product descriptions) prepared for a JSON string:
    // quotation marks removed, backslashes made slashes, CR LF made LF,
    // bullets (U+2022) removed, tabs made CR LF. Never fails.
    static std::string EscaparTextoJson(const std::string& texto);

    // An amount (price, weight, stock) as the JSON string of its decimal
    // form: "." as separator, no trailing zeros, at most 15 significant
    // digits (12.5 -> "12.5", 10 -> "10").
    static nlohmann::json Importe(double valor);
    // A single-precision quantity (stock) by its own shortest decimal form:
    // 3.3f is "3.3", not the digits of its binary value.
    static nlohmann::json ImporteSimple(float valor);
    // The id of another shop record as the JSON string of its digits.
    static nlohmann::json Id(int64_t id);
    // A flag as the JSON string "true" or "false".
    static nlohmann::json Booleano(bool valor);
    // The body of a request: compact JSON, UTF-8 (a malformed UTF-8 sequence
    // in a text becomes U+FFFD instead of failing).
    // Objects keep the order of their members.
    static std::string Cuerpo(const Objeto& objeto);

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
    // `comprobado`: the caller has just found the order not linked, in the
    // query's transaction, so it is not looked up again.
    static void ImportarPedido(const nlohmann::json& order, db::Query& query, TPedidoCliente& pedido,
                               bool comprobado = false);
    // One shop customer becomes a new, linked ERP customer (update false:
    // the caller's cleared customer; commits) or refreshes the caller's
    // loaded customer (update true; not committed). The customer's role is
    // asked of the shop when "PerfilRE" is set. Answers whether a text had
    // characters the ERP cannot hold ("?" stored in their place;
    // TClienteTienda::TextoAjustado says it).
    static bool ImportarCliente(const nlohmann::json& customer, db::Query& query, TCliente& target, bool update);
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

private:
    // The first n characters (not bytes) of a UTF-8 text.
    static std::string Izquierda(const std::string& texto, size_t n);
    // A shop value as a number; 0 when it is empty or not a number.
    static double Numero(const nlohmann::json& objeto, const char* clave);
    // An ERP price moved to the shop's side of VAT ("PreciosIvaIncl"
    // against the ERP's "IvaIncPrecios") and rounded to the ERP's decimals.
    static double PrecioHaciaTienda(db::Query& query, double precio, float porcentajeIva);
    // Appends "meta_data" with the additional tariff; its failures are
    // logged and leave the object without it.
    static void AgregarMetaTarifa(Objeto& objeto, db::Query& query, const TArticulo& articulo, int32_t desglose);
};
