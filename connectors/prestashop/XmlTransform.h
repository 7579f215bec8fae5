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
};
