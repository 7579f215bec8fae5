// The shop's `specific_price` records the ERP fills: a discount or
// fixed-price offer for one article, and the additional tariff of a product
// or of one combination.
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/core/Ustringsutils.h"
#include "business/masterdata/ConfigAlmacen.h"
#include "business/masterdata/Iva.h"
#include "business/promotions/OfertaDto.h"
#include "connectors/prestashop/NodosXml.h"
#include "connectors/prestashop/XmlTransform.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "shopdata/PreciosTienda.h"

using namespace NodosXml;
using Ustringsutils::Redondear;

namespace {

// Fills `specific_price` nodes from ERP data and hands back the root it was given, leaving the
// sending to the caller. Offers and additional tariffs share CamposFijos for the common fields;
// both tariff methods then finish in PrecioFijo, while an offer writes its own price, reduction
// and dates. Article links, settings and VAT come from the shared DM() module and the query passed
// in. A missing link, group or tariff ends in an exception, so a returned root has passed those
// checks. RellenoTarifaAdicional wraps the two tariff methods in one callable.
const char* const kSinLimite = "0000-00-00 00:00:00";

// Whether the ERP's sale prices include VAT, as the store settings hold it.
bool IvaIncluidoTienda() {
    // Without a store configuration the prices count as VAT-included, so they are divided by the
    // VAT factor before export.
    const TConfigAlmacen* config = DM().ConfigAlmacen();
    return !config || config->FIvaIncPrecios;
}

// The fields every specific price of the connector carries.
void CamposFijos(TPrestaShopServerData& dm, pugi::xml_node S, int32_t grupo) {
    // In PrestaShop a 0 in these fields means no restriction: the price holds for any shop, cart,
    // currency, country and customer.
    for (const char* campo : {"id_shop_group", "id_shop", "id_cart", "id_currency", "id_country", "id_customer"})
        dm.SetNodoEntero(campo, 0, S);
    dm.SetNodoEntero("id_group", grupo, S);
    // From one unit upwards, so the price applies to every quantity. The next field tells the shop
    // that a reduction is meant with tax included.
    dm.SetNodoEntero("from_quantity", 1, S);
    dm.SetNodoEntero("reduction_tax", 1, S);
}

// A setting that is missing or not a number becomes 0 and is refused like any value below 1. Group
// 0 would otherwise offer the additional tariff to every customer group.
int32_t GrupoTarifaAdicional() {
    const int32_t grupo = rtl::TryStrToInt(rtl::Trim(AjusteTexto("GrupoClienteTarifaAdicional", "0"))).value_or(0);
    if (grupo < 1)
        throw rtl::Exception(
            "No es posible exportar tarifa adicional, no se ha especificado grupo de cliente en configuración.");
    return grupo;
}

// Any answer that does not parse as an integer is reported as an article not linked to the shop.
int32_t IdProducto(db::Query& query, const std::string& articulo) {
    const std::string id = DM().ObtenerIdProducto(query, articulo);
    if (auto v = rtl::TryStrToInt(id)) return *v;
    throw rtl::Exception("No es posible exportar la tarifa adicional: el artículo " + articulo +
                         " no está enlazado a PrestaShop");
}

// The shop wants the price without VAT: 12.10 at 21% is written as 12.10 / 1.21 = 10, to 6
// decimals. A price already without VAT goes out unrounded. The zero reduction makes it a plain
// fixed price, and both dates are left open.
void PrecioFijo(TPrestaShopServerData& dm, pugi::xml_node S, double precio, double iva) {
    dm.SetNodoReal("price", IvaIncluidoTienda() ? Redondear(precio / (1 + iva / 100), 6) : precio, S);
    dm.SetNodoReal("reduction", 0, S);
    dm.SetNodoTexto("reduction_type", "amount", S);
    dm.SetNodoTexto("from", kSinLimite, S);
    dm.SetNodoTexto("to", kSinLimite, S);
}

}  // namespace

pugi::xml_node TXmlTransform::ExportarPrecioEspecifico(pugi::xml_node raiz, db::Query& query, const TOfertaDto& oferta,
                                                       const std::string& articulo) {
    TPrestaShopServerData& dm = DM();
    // Offer entries without an article object are skipped. The result is only judged after the
    // link check, so an article failing both is reported as not linked.
    bool enAmbito = false;
    for (const auto& a : oferta.GetArticulos())
        if (a.Elemento && a.Elemento->GetCodigo() == articulo) enAmbito = true;
    pugi::xml_node S = Nodo(raiz, "specific_price");
    const std::string producto = dm.ObtenerIdProducto(query, articulo);
    if (producto.empty())
        throw rtl::Exception("No es posible exportar oferta: El artículo " + articulo +
                             " no está enlazado a PrestaShop");
    if (!enAmbito)
        throw rtl::Exception("No es posible exportar la oferta: No se encuentra el artículo " + articulo +
                             " en los artículos de la oferta.");

    std::unique_ptr<TArticulo> art = TArticulo::CrearConAdjuntos();
    // Releases the article's attachments on every way out, exceptions included. Declared after
    // `art`, it is destroyed first, while the article still exists.
    struct TLiberar {
        TArticulo& a;
        ~TLiberar() { TArticulo::LiberarAdjuntos(a); }
    } liberar{*art};
    art->SetCodigo(articulo);
    art->CargarPorCodigo(query, true);
    const double r = art->Iva ? art->Iva->GetIva() : 0;

    // The id is written only when this offer and article already have a specific price in the
    // shop; otherwise the node describes a new one.
    const int32_t enlazado = dm.ObtenerIdPrecioEspecifico(query, oferta.GetCodigo(), articulo);
    if (enlazado > 0) dm.SetNodoEntero("id", enlazado, S);
    // Group 0 opens the offer to all customer groups, unlike the additional tariff.
    CamposFijos(dm, S, 0);
    dm.SetNodoEntero("id_product", rtl::StrToInt(producto), S);

    const int N = dm.NDecimales();
    // A fixed price wins over a percentage when the offer has both. It is rounded to the module's
    // decimals, not to the 6 of PrecioFijo.
    if (oferta.GetPrecio() > 0) {
        dm.SetNodoReal(
            "price",
            IvaIncluidoTienda() ? Redondear(oferta.GetPrecio() / (1 + r / 100), N) : Redondear(oferta.GetPrecio(), N),
            S);
        dm.SetNodoReal("reduction", 0, S);
        dm.SetNodoTexto("reduction_type", "amount", S);
    } else if (oferta.GetDto() > 0) {
        // For PrestaShop a price of -1 keeps the product's own price, and the reduction is a
        // fraction: a 15% discount goes out as 0.15.
        dm.SetNodoReal("price", -1, S);
        dm.SetNodoReal("reduction", oferta.GetDto() / 100, S);
        dm.SetNodoTexto("reduction_type", "percentage", S);
    }
    dm.SetNodoTexto("from", FechaHora(oferta.GetFechaIni(), oferta.GetHoraIni()), S);
    dm.SetNodoTexto("to", FechaHora(oferta.GetFechaFin(), oferta.GetHoraFin()), S);
    return raiz;
}

pugi::xml_node TXmlTransform::ExportarTarifaAdicionalProducto(pugi::xml_node raiz, db::Query& query,
                                                              TArticulo& articulo) {
    TPrestaShopServerData& dm = DM();
    // Group and product link are resolved before the node is touched, so a missing setting or link
    // leaves the document as it came.
    const int32_t grupo = GrupoTarifaAdicional();
    const int columna = Ajuste("TarifaAdicional", 0);
    const int32_t producto = IdProducto(query, articulo.GetCodigo());
    pugi::xml_node S = Nodo(raiz, "specific_price");
    CamposFijos(dm, S, grupo);
    dm.SetNodoEntero("id_product", producto, S);
    const double P = PreciosTienda::TarifaOPrimera(articulo, columna);
    if (P == 0) throw rtl::Exception("No se exporta la tarifa adicional: la tarifa indicada es 0");
    PrecioFijo(dm, S, P, articulo.Iva ? articulo.Iva->GetIva() : 0);
    return raiz;
}

pugi::xml_node TXmlTransform::ExportarTarifaAdicionalCombinacion(pugi::xml_node raiz, db::Query& query,
                                                                 TArticulo& articulo, int32_t desglose) {
    TPrestaShopServerData& dm = DM();
    const int32_t grupo = GrupoTarifaAdicional();
    const int columna = Ajuste("TarifaAdicional", 0);
    const int32_t producto = IdProducto(query, articulo.GetCodigo());
    // The combination is looked up in the article's loaded list, so the caller must pass an
    // article whose `desgloses` are already read.
    const int indice = articulo.GetDesgloses().BuscarPorNumero(desglose);
    if (indice < 0)
        throw rtl::Exception("El desglose " + std::to_string(desglose) + " no existe en el artículo " +
                             articulo.GetCodigo());
    const TDesglose& W = *articulo.GetDesgloses().GetDesglose(indice);
    pugi::xml_node S = Nodo(raiz, "specific_price");
    CamposFijos(dm, S, grupo);
    dm.SetNodoEntero("id_product", producto, S);
    // This field narrows the price to one combination; without it the record would cover the whole
    // product.
    dm.SetNodoEntero("id_product_attribute", dm.ObtenerIdCombinacion(query, desglose, articulo.GetCodigo()), S);
    const double D = PreciosTienda::TarifaOPrimera(W, columna);
    const double A = PreciosTienda::TarifaOPrimera(articulo, columna);
    if (D == 0 && A == 0) throw rtl::Exception("La tarifa indicada es 0.");
    // The combination's own tariff comes first and the article's fills in for a zero: D = 0 and A
    // = 12.10 export 12.10. VAT is the article's in both cases.
    PrecioFijo(dm, S, D != 0 ? D : A, articulo.Iva ? articulo.Iva->GetIva() : 0);
    return raiz;
}

TRellenoTarifaAdicional TXmlTransform::RellenoTarifaAdicional() {
    // A negative `desglose` stands for the product as a whole; 0 and above are looked up as
    // combination numbers.
    return [](pugi::xml_node raiz, db::Query& query, TArticulo& articulo, int32_t desglose) {
        return desglose < 0 ? ExportarTarifaAdicionalProducto(raiz, query, articulo)
                            : ExportarTarifaAdicionalCombinacion(raiz, query, articulo, desglose);
    };
}
