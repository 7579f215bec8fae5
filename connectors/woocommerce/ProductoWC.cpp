// Product export: the body of a product created or updated from an ERP
// article, and the additional tariff that products and variations carry.
#include "business/catalogue/Articulo.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/SubFamilia.h"
#include "business/catalogue/Tasa.h"
#include "business/core/Ustringsutils.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Marca.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "platform/rtl/Exception.h"
#include "shopdata/PreciosTienda.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

// The filled tariff and the empty one go out under this one key, so an export with the tariff
// switched off addresses the same entry that an earlier export filled.
const char* const kClaveTarifaRol = "_role_based_pricing_rules";

// An article without Iva counts as code 0 at 0 percent. ExportarProducto still asks IvaEnlazado
// about code 0, so such an article is refused unless that code is linked.
int32_t CodigoIva(const TArticulo& articulo) { return articulo.Iva ? articulo.Iva->GetCodigo() : 0; }
float PorcentajeIva(const TArticulo& articulo) {
    return articulo.Iva ? static_cast<float>(articulo.Iva->GetIva()) : 0.0f;
}

}  // namespace

// The ERP and the shop may each keep prices with or without tax: both settings go to HaciaTienda
// with the rate, and rounding to the shop's decimals comes last. The product price and the
// additional tariff both pass through here, so they follow one rule.
double TJsonTransform::PrecioHaciaTienda(db::Query& query, double precio, float porcentajeIva) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    const bool ivaTienda = dm.Ini()->ReadInteger("Woocommerce", "PreciosIvaIncl", 0) != 0;
    const bool ivaERP = dm.IvaIncluidoEnPrecios(query);
    return Ustringsutils::Redondear(PreciosTienda::HaciaTienda(precio, ivaERP, ivaTienda, porcentajeIva),
                                    dm.NDecimales());
}

// A tariff that cannot be built is logged and the product goes out without it. The entry is
// complete before objeto is touched, so a failure leaves no half-made meta_data; a success
// replaces the whole list.
void TJsonTransform::AgregarMetaTarifa(Objeto& objeto, db::Query& query, const TArticulo& articulo,
                                       int32_t desglose) {
    try {
        Objeto entrada = MetaTarifaAdicional(query, articulo, desglose);
        objeto["meta_data"] = Objeto::array({std::move(entrada)});
    } catch (const std::exception& e) {
        PrestaShopServerData->EscribirLog(0, true, "Sistema", "-",
                                          "Error al traspasar la tarifa adicional del artículo " +
                                              articulo.GetCodigo() + ": " + e.what());
    }
}

// Gives an empty list when the transfer is off, raises when the role or the price will not do, and
// otherwise returns one flat price for the configured role.
TJsonTransform::Objeto TJsonTransform::MetaTarifaAdicional(db::Query& query, const TArticulo& articulo,
                                                           int32_t desglose) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    const auto ini = dm.Ini();
    Objeto entrada = {{"key", kClaveTarifaRol}};
    if (ini->ReadInteger("PrestaShop", "TraspasarTarifaAdicional", 0) == 0) {
        entrada["value"] = Objeto::array();
        return entrada;
    }
    const std::string rol = ini->ReadString("PrestaShop", "GrupoClienteTarifaAdicional", "");
    // The role becomes a key in the JSON value below, hence the refusal of an empty one or one
    // with a blank.
    if (rol.empty() || rol.find(' ') != std::string::npos)
        throw rtl::Exception(
            "El rol de usuarios para el precio específico está vacío o contiene espacios; se debe de introducir "
            "correctamente en configuración si se desean traspasar las tarifas adicionales.");
    const int columna = ini->ReadInteger("PrestaShop", "TarifaAdicional", 0);
    double precio = PreciosTienda::TarifaOPrimera(articulo, columna);
    const int indice = articulo.GetDesgloses().BuscarPorNumero(desglose);
    // The article's tariff is the starting value and a variation found by its number replaces it
    // with its own; with no match the article's price stands.
    if (indice >= 0) precio = PreciosTienda::TarifaOPrimera(*articulo.GetDesgloses().GetDesglose(indice), columna);
    if (precio == 0)
        throw rtl::Exception(
            "Para exportar el artículo es necesario especificar una tarifa mayor que 0 en la tarifa seleccionada "
            "como adicional");
    const double valor = PrecioHaciaTienda(query, precio, PorcentajeIva(articulo));
    entrada["value"] = Objeto{{rol, Objeto{{"pricing_type", "flat"}, {"regular_price", Importe(valor)}}}};
    return entrada;
}

TJsonTransform::Objeto TJsonTransform::ExportarProducto(TArticulo& articulo, db::Query& query, bool actualizar,
                                                        float stock) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    const auto ini = dm.Ini();
    // A new product always gets its texts and category. An update sends them only when the setting
    // is on, so that texts edited in the shop are otherwise kept.
    const bool descripciones = !actualizar || ini->ReadInteger("PrestaShop", "Actualizar descripciones", 0) != 0;
    const bool categoria = !actualizar || ini->ReadInteger("PrestaShop", "Actualizar categoria", 0) != 0;
    const int32_t iva = CodigoIva(articulo);

    if (!dm.IvaEnlazado(query, iva))
        throw rtl::Exception("Error al exportar. El IVA " + std::to_string(iva) + " no esta asociado a WooCommerce.");

    Objeto p = Objeto::object();
    if (descripciones) p["name"] = articulo.GetNombre();
    // Stays empty without a subfamily code, and then neither visibility nor category is sent. The
    // look-up runs even on an update that keeps its category, because visibility depends on it
    // too.
    std::string idCategoria;
    if (articulo.SubFamilia && !articulo.SubFamilia->GetCodigo().empty())
        dm.ObtenerIdCategoria(query, articulo.SubFamilia->GetCodigo(), idCategoria);
    if (!idCategoria.empty() && ini->ReadInteger("PrestaShop", "Productos Visibles", 0) == 1)
        p["catalog_visibility"] = "visible";
    if (descripciones) p["slug"] = articulo.GetNombre();
    p["tax_status"] = "taxable";
    p["tax_class"] = dm.ObtenerClaseImpuesto(query, iva);
    // An update leaves the type out, so the shop keeps the one it holds.
    if (!actualizar) p["type"] = "simple";
    if (categoria && !idCategoria.empty()) p["categories"] = Objeto::array({Objeto{{"id", idCategoria}}});

    const TTasa* tasa = articulo.GetTasa();
    // A charge above zero, by percentage or by amount, is accepted only when the price already
    // includes it, since the body has no field to carry it separately.
    if (tasa && (tasa->GetPorcentaje() > 0 || tasa->GetImporte() > 0) && !tasa->GetTasaIncluida())
        throw rtl::Exception("No es posible exportar el artículo " + articulo.GetCodigo() +
                             ". La tasa no tiene importe incluido en precio.");
    const double precio = PrecioHaciaTienda(
        query, PreciosTienda::TarifaOPrimera(articulo, ini->ReadInteger("PrestaShop", "Tarifa exportar", 0)),
        PorcentajeIva(articulo));
    p["price"] = Importe(precio);
    p["regular_price"] = Importe(precio);
    if (descripciones) {
        p["description"] = EscaparTextoJson(articulo.GetTextoAmpliado());
        p["short_description"] = EscaparTextoJson(articulo.GetTexto());
    }
    p["weight"] = Importe(articulo.GetPeso());

    const std::string& marca = articulo.GetMarca().GetCodigo();
    if (!marca.empty()) {
        // Zero or less means no id. An unknown brand is exported on the spot, and if that yields
        // no id either, the product goes out without brands instead of failing.
        int32_t idMarca = dm.ObtenerIdMarca(query, marca);
        if (idMarca <= 0) idMarca = dm.ExportarMarcaWC(marca, query);
        if (idMarca > 0) p["brands"] = Objeto::array({idMarca});
    }

    if (ini->ReadInteger("PrestaShop", "ExportarCB", 0) >= 1 && articulo.GetNumCodigosBarras() > 0) {
        const std::string sku = articulo.GetCodigoBarras(0)->GetCodigo();
        p["sku"] = sku;
        // On unless the setting turns it off, and only for new products: on an update the shop's
        // own copy of the product may already carry this SKU.
        if (!actualizar && ini->ReadInteger("PrestaShop", "EvitarArticulosDuplicados", 1) != 0) {
            switch (dm.ExisteSkuEnTienda(sku)) {
                case TExistenciaTienda::Existe:
                    throw rtl::Exception(
                        "No es posible exportar el producto ya que existe uno con el mismo SKU (código de barras) en "
                        "WooCommerce. Se debe de realizar una asociación para evitar duplicados en la tienda online.");
                case TExistenciaTienda::SinRespuesta:
                    // Creating it anyway could leave a duplicate in the shop.
                    throw rtl::Exception("No es posible exportar el producto: no se ha podido comprobar si existe uno "
                                         "con el mismo SKU (" + sku + ") en WooCommerce.");
                case TExistenciaTienda::NoExiste:
                    break;
            }
        }
    }

    p["manage_stock"] = Booleano(true);
    p["stock_quantity"] = ImporteSimple(stock);
    AgregarMetaTarifa(p, query, articulo, -1);
    return p;
}
