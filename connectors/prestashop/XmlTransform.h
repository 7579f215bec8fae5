#pragma once
// Conversion between the ERP's business objects and the XML documents of a
// PrestaShop web service, without state.
//
// Exports fill, in place, the resource element under the document element
// "prestashop" that the caller fetched (the blank template of a new record,
// "?schema=blank", or the shop's current record) and return that document
// element; the caller serialises and sends it. Fields are reached by name:
// a missing one is created empty at the end of its parent. Multilingual
// fields are written only in the language "Id lang" (section "PrestaShop",
// "1" by default); the other languages stay as they are.
//
// Imports read a resource element of a shop answer and write the business
// objects and their link rows (PS_*) through the caller's query, its
// database and its transaction; where an import commits, it says so. The
// query's SQL text is replaced by every call.
//
// Every refusal or failure is an exception with a Spanish message that the
// callers log per element before going on with the next one.
#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"
#include "shopdata/PrestaShopServerData.h"

class TArticulo;
class TSubFamilia;
class TPropiedad;
class TValorPropiedad;
class TOfertaDto;
class TCliente;
class TPedidoCliente;
struct TImportacionPedidoPS;

class TXmlTransform {
public:
    // ------------------------------------------------------------- exports

    // The "product" of a new product (actualizar false) or of the update of
    // a linked one. The article comes loaded with its VAT, subfamily, brand
    // and special tax, and with its own barcodes. A new product is refused
    // when the shop already has its reference or cannot say whether it has
    // it (with "EvitarArticulosDuplicados"); the manufacturer of a brand
    // not yet in the shop is created there (ExportarMarca).
    static pugi::xml_node ExportarProducto(pugi::xml_node raiz, TArticulo& articulo, db::Query& query, bool actualizar);
    // The "product_option" of a new option: names in the configured
    // language, group type "select".
    static pugi::xml_node ExportarPropiedad(pugi::xml_node raiz, const TPropiedad& propiedad);
    // The "product_option_value" of a new value of a linked property.
    static pugi::xml_node ExportarValorPropiedad(pugi::xml_node raiz, const TValorPropiedad& valor, db::Query& query);
    // The "combination" of one variant: price impact over the article,
    // image and barcode; a new combination also gets its product and its
    // option values (at most two properties). The article comes loaded with
    // its VAT, properties and variants.
    static pugi::xml_node ExportarCombinacion(pugi::xml_node raiz, db::Query& query, TArticulo& articulo,
                                              int32_t desglose, bool actualizar);
    // The "specific_price" of a discount or fixed-price offer for one of
    // the articles of its scope.
    static pugi::xml_node ExportarPrecioEspecifico(pugi::xml_node raiz, db::Query& query, const TOfertaDto& oferta,
                                                   const std::string& articulo);
    // The "specific_price" of the additional tariff ("TarifaAdicional") for
    // the customer group "GrupoClienteTarifaAdicional", without time limits,
    // of the product or of one combination.
    static pugi::xml_node ExportarTarifaAdicionalProducto(pugi::xml_node raiz, db::Query& query, TArticulo& articulo);
    static pugi::xml_node ExportarTarifaAdicionalCombinacion(pugi::xml_node raiz, db::Query& query, TArticulo& articulo,
                                                             int32_t desglose);
    // The filling that TPrestaShopServerData::EnviarTarifaAdicional takes:
    // the product's for a variant number below 0, the combination's else.
    static TRellenoTarifaAdicional RellenoTarifaAdicional();

    // ------------------------------------------------------------- imports

    // A new article from a shop "product" that no article is linked to,
    // linked in PS_ARTICULO and committed; with "Importar Stock" its stock
    // in "Almacen PrestaShop" too (a second commit). Requests the product's
    // manufacturer and stock with the caller's client. The caller's article
    // is new and leaves holding the inserted article; it must have its
    // subfamily (with its family) and sales VAT objects attached.
    static void ImportarProducto(pugi::xml_node producto, db::Query& query, net::HttpClient& cliente,
                                 TArticulo& articulo);
    // A subfamily of the family "Prestashop" (created on first use) from a
    // shop "category", linked in PS_CATEGORIA and committed. A category
    // already linked is not created again: the subfamily leaves holding the
    // linked one. The subfamily's family object is the caller's to free.
    static void ImportarCategoria(pugi::xml_node categoria, db::Query& query, TSubFamilia& subfamilia);
    // A property from a shop "product_option", linked in PS_PROPIEDAD and
    // committed.
    static void ImportarPropiedad(pugi::xml_node opcion, db::Query& query, TPropiedad& propiedad);
    // A value of a linked property from a shop "product_option_value",
    // linked in PS_VALOR_PROP and committed. The caller's value leaves
    // filled and pointing to the property loaded here, which is returned
    // to the caller (its value list holds a copy of the new value); each
    // object has one owner.
    [[nodiscard]] static std::unique_ptr<TPropiedad> ImportarValorPropiedad(pugi::xml_node valorShop, db::Query& query,
                                                                            TValorPropiedad& valor);
    // One variant of the linked article from a shop "combination", with its
    // price, its stock in "Almacen PrestaShop" and its link in
    // PS_COMBINACION. Requests the groups of its option values with the
    // caller's client and its stock with the data module's.
    static void ImportarCombinacion(pugi::xml_node combinacion, db::Query& query, net::HttpClient& cliente);

    // ------------------------------------------------------------- orders

    // One shop "order" into a customer order (kind 9) for the ERP customer
    // linked, matched or created for its shop customer, with its lines, an
    // advance when its payment method is one, served into a delivery note
    // unless "No servir pedidos", and its link in PS_PEDIDO. The customer,
    // the order, its advance, its delivery note and both links are written
    // in the query's transaction and committed together at the end; any
    // failure rolls all of it back, so a rerun imports the order once. The
    // caller's order is new; on return it holds the saved order. Run it
    // under the caller's one-job-at-a-time lock; two imports of the same
    // order at once still import it once (the PS_PEDIDO key decides).
    // `comprobado`: the caller has just found the order not linked, in the
    // query's transaction, so it is not looked up again.
    static void ImportarPedido(pugi::xml_node pedido, db::Query& query, TPedidoCliente& pedidoCliente,
                               bool comprobado = false);
    // The phases after the header, on the import's working record.
    static void ImportarLineasPedido(TImportacionPedidoPS& imp);
    static void GuardarPedidoImportado(TImportacionPedidoPS& imp);

    // The VAT rate that a row's prices with (I) and without (E) tax show:
    // to two decimals and then to the nearest half, or for Amazon orders to
    // one decimal cut. A row priced 0 without tax and not with it has no
    // rate: refused with a message naming the order and the product.
    static float PorcentajeIvaFila(float sinIva, float conIva, bool amazon, const std::string& idPedido,
                                   const std::string& idProducto);

    // ------------------------------------------------------------- customers

    // A new ERP customer from a shop "customer" with every address the
    // shop holds for it (the first its own, the others shipping
    // addresses), linked in PS_CLIENTE and committed. A shop customer
    // already linked is refused and nothing is written.
    static void ImportarCliente(pugi::xml_node clienteShop, net::HttpClient& cliente, db::Query& query,
                                TCliente& erp);
    // The loaded ERP customer's name, address, phone, tax id, town,
    // province and country from a shop "address"; not committed. Answers
    // whether a text had characters the ERP cannot hold ("?" stored in
    // their place; TClienteTienda::TextoAjustado says it).
    static bool ActualizarCliente(pugi::xml_node direccion, db::Query& query, TCliente& erp);

    // Look-ups that never fail towards the caller (failures are logged):
    // the tax id of the order's invoice address, and every customer message
    // of the order, each followed by "\n".
    static std::string ObtenerNIFDireccionFactura(pugi::xml_node pedido);
    static std::string ObtenerObservacionesPedido(int32_t idPedido);
    // ImportarCliente without the commit: the order import commits the
    // customer with its order, or rolls both back. Answers whether a text
    // had characters the ERP cannot hold, as ActualizarCliente.
    static bool InsertarClienteTienda(pugi::xml_node clienteShop, net::HttpClient& cliente, db::Query& query,
                                      TCliente& erp);
};
