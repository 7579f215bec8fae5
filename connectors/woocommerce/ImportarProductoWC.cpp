// Product import: a shop product becomes a new ERP article, linked to it,
// with its stock in the import warehouse when the settings ask for it.
#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/SubFamilia.h"
#include "business/core/Ustringsutils.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "connectors/woocommerce/FamiliaPrestada.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "shopdata/CodigoTienda.h"
#include "shopdata/PreciosTienda.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"

namespace {

// Closes the query before and after, so the caller can go on using it for the next statement.
bool ExisteArticulo(db::Query& query, const std::string& codigo) {
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("SELECT ARTICULO_ FROM ARTICULO WHERE ARTICULO_ = :ARTICULO");
    query.ParamByName("ARTICULO").SetString(codigo);
    query.Open();
    const bool existe = !query.IsEmpty();
    query.Close();
    return existe;
}

}  // namespace

// Runs in three stages: checks and lookups, which refuse the product before anything is written;
// then the article and its link row in one commit; then, if configured, the stock in a second
// commit.
void TJsonTransform::ImportarProducto(const nlohmann::json& producto, db::Query& query, net::HttpClient& /*cliente*/,
                                      TArticulo& articulo, float porcentajeIva) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    const auto ini = dm.Ini();
    db::Statement statement(query.GetDatabase(), query.GetTransaction());

    const std::string id = RestWC::Texto(producto, "id");
    const auto idNumero = rtl::TryStrToInt(id);
    if (!idNumero || *idNumero <= 0)
        throw rtl::Exception("Error al importar el producto: la tienda no ha indicado un ID de producto válido (" +
                             id + ").");
    if (dm.ExisteIdProducto(query, id))
        throw rtl::Exception("Error al importar el producto con ID " + id + ": el producto ya existe en Quilto ERP.");
    std::string clase = RestWC::Texto(producto, "tax_class");
    // WooCommerce sends an empty tax class for its standard rate, so the link is looked up under
    // "standard" instead.
    if (clase.empty()) clase = "standard";
    if (!dm.ExisteCodIva(query, clase))
        throw rtl::Exception("Error al importar el producto: el impuesto " + clase +
                             " no está asociado a un IVA de Quilto ERP.");

    // Category: the first one only.
    std::string subfamilia, familia;
    // Products may come without categories. Then, or when the first category is not linked, both
    // codes stay empty and are set that way on the article.
    if (producto.contains("categories") && producto["categories"].is_array() && !producto["categories"].empty()) {
        const auto idCategoria = rtl::TryStrToInt(RestWC::Texto(producto["categories"][0], "id"));
        if (idCategoria) subfamilia = dm.ObtenerSubfamilia(query, *idCategoria);
        if (!subfamilia.empty()) familia = dm.ObtenerFamiliaDeSubfamilia(query, subfamilia);
    }
    // Declared at function level, so it remains in force through the inserts and the stock step
    // until the function returns.
    TFamiliaPrestada prestada(articulo.SubFamilia);
    if (articulo.SubFamilia) {
        articulo.SubFamilia->SetCodigo(subfamilia);
        articulo.SubFamilia->Familia->SetCodigo(familia);
    }
    if (articulo.Familia) articulo.Familia->SetCodigo(familia);

    // Code: the SKU when it can be one and is free, else the next free code.
    const std::string sku = Izquierda(RestWC::Texto(producto, "sku"), 14);
    std::string codigo = sku;
    if (!codigo.empty() && (!TCodigoTienda::CodigoArticuloValido(codigo) || ExisteArticulo(query, codigo)))
        codigo.clear();
    if (codigo.empty()) {
        // Reached for an empty, invalid or already used SKU, none of which stops the import.
        articulo.SetCodigo("");
        codigo = articulo.SiguienteCodigo(query).AsString();
    }
    articulo.SetCodigo(codigo);

    articulo.SetNombre(Izquierda(RestWC::Texto(producto, "name"), 60));
    articulo.SetArtWeb(true);
    articulo.SetPeso(Numero(producto, "weight"));
    articulo.SetTextoAmpliado(Izquierda(RestWC::Texto(producto, "description"), 8000));
    articulo.SetTexto(Izquierda(RestWC::Texto(producto, "short_description"), 500));

    const bool ivaTienda = ini->ReadInteger("Woocommerce", "PreciosIvaIncl", 0) != 0;
    // The shop and the ERP may each keep prices with or without VAT, so both settings go into the
    // conversion. Rounding comes last, on the converted price. A missing or non-numeric price
    // counts as 0.
    const double precio = Ustringsutils::Redondear(
        PreciosTienda::DesdeTienda(Numero(producto, "price"), dm.IvaIncluidoEnPrecios(query), ivaTienda,
                                    porcentajeIva),
        dm.NDecimales());
    // The price goes to the tariff chosen in the settings, or to tariff 1 when none is given.
    PreciosTienda::AsignarTarifa(articulo, ini->ReadInteger("PrestaShop", "Tarifa importar", 1), precio);

    // Cannot fail for lack of a link at this point, because the tax class was checked with
    // ExisteCodIva above.
    if (articulo.Iva) articulo.Iva->SetCodigo(dm.ObtenerIvaDeClaseImpuesto(query, clase));
    articulo.GetIvaCompra().SetCodigo(dm.ObtenerIvaAltaArticulo(query));

    try {
        if (articulo.Insertar(statement) < 1)
            throw rtl::Exception("No se ha podido insertar correctamente el artículo en Quilto ERP");
        query.Close();
        query.SQL().Clear();
        // Shares the article's transaction: if the link row is rejected, for example as a
        // duplicate, the article is rolled back with it.
        query.SQL().Add("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC)");
        query.SQL().Add("VALUES (:ID_PRODUCT, :ARTICULO, 'S', 'S')");
        query.ParamByName("ID_PRODUCT").SetInteger(*idNumero);
        query.ParamByName("ARTICULO").SetString(codigo);
        query.ExecSQL();
        query.GetTransaction().Commit();
    } catch (...) {
        // Nothing of the product stays half written in the caller's work.
        if (query.GetTransaction().InTransaction()) query.GetTransaction().Rollback();
        throw;
    }

    // Runs after the article is committed, so a failure from here on leaves it imported and linked
    // but without stock, as the message about the warehouse says. Products whose stock the shop
    // does not manage are skipped.
    if (ini->ReadInteger("PrestaShop", "Importar Stock", 0) != 0 && RestWC::Texto(producto, "manage_stock") == "true") {
        const double cantidad = rtl::StrToFloat(RestWC::Texto(producto, "stock_quantity"));
        const std::string codigoAlmacen = ini->ReadString("PrestaShop", "Almacen PrestaShop", "");
        if (codigoAlmacen.empty())
            throw rtl::Exception("El artículo " + codigo + " se ha importado sin stock: no se ha indicado el almacén "
                                 "(\"Almacen PrestaShop\") en la configuración.");
        TAlmacen almacen;
        almacen.SetCodAlmacen(codigoAlmacen);
        almacen.Cargar(query);
        // A plain pointer to the caller's article, set before the insert so that the stock row can
        // refer to it; almacen goes out of scope before the article does.
        almacen.Articulo = &articulo;
        almacen.SetStock(cantidad);
        almacen.InsertarStockArticulo(statement);
        // The stock needs its own commit, since the article's has already ended the previous
        // transaction.
        query.GetTransaction().Commit();
    }
}
