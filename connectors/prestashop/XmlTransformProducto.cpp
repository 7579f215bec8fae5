// Products: the export of an article as a shop product and the import of a
// shop product as a new article.
#include <optional>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/SubFamilia.h"
#include "business/catalogue/Tasa.h"
#include "business/core/Ustringsutils.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Marca.h"
#include "connectors/prestashop/NodosXml.h"
#include "connectors/prestashop/XmlTransform.h"
#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"
#include "shopdata/PreciosTienda.h"

using namespace NodosXml;
using Ustringsutils::Redondear;

namespace {

// Converts between ERP articles and shop products in both directions. ExportarProducto fills a
// `product` node for a creation or an update, with PrecioProducto splitting the ERP price into the
// shop's net price and eco-tax. ImportarProducto does the reverse: it checks the shop's product,
// resolves category, code, brand, taxes and price, and inserts the article with its link row.
// Export may also create a missing brand in the shop, and import a missing brand or tax in the
// ERP. Import commits the article first and takes the stock in a second commit.
struct TPrecioProducto {
    double precio = 0;
    std::optional<double> ecotasa;  // written only when the article has an extra tax
};

// The shop price (without VAT) and eco-tax of price P, with f = 1 + VAT/100.
TPrecioProducto PrecioProducto(const TArticulo& articulo, double P, double f, bool ivaIncluido, int N) {
    TPrecioProducto r;
    // An article without a tax, or with one whose percentage and amount are both zero, takes the
    // plain branch below and leaves the eco-tax unset.
    const TTasa* T = articulo.GetTasa();
    const double p = T ? T->GetPorcentaje() : 0;
    const double a = T ? T->GetImporte() : 0;
    if (T && (p > 0 || a > 0)) {
        // The sums below take the tax out of the price, which only works when the price already
        // contains it.
        if (!T->GetTasaIncluida())
            throw rtl::Exception("No es posible exportar el artículo " + articulo.GetCodigo() +
                                 ". La tasa no tiene importe incluido en precio.");
        // A fixed amount takes precedence over a percentage. With f = 1.21 and a = 1.21, a
        // VAT-included P of 13.31 gives 12.10 / 1.21 = 10; a net P of 11 is first raised to 13.31
        // and gives the same 10.
        if (a != 0) {
            r.ecotasa = a;
            r.precio = ivaIncluido ? Redondear((P - a) / f, 6) : Redondear((P * f - a) / f, N);
        } else {
            // Q is the price with VAT whichever way the ERP stores it: at 21%, a net 100 becomes
            // 121.
            const double Q = ivaIncluido ? P : P * f;
            const double e = Redondear(p / 100 * (Q - Q * p / 100) / f, N);
            r.ecotasa = e;
            r.precio = Redondear((Q - e) / f, 6);
        }
    } else {
        // Only a price that had VAT taken out needs rounding; a net price is passed on as it is.
        r.precio = ivaIncluido ? Redondear(P / f, N) : P;
    }
    return r;
}

}  // namespace

// `actualizar` separates an update from a creation. A creation writes all the fields, while an
// update leaves texts, reference and categories alone unless their settings ask for them. Failed
// checks throw, so the caller must not send `raiz` after an exception.
pugi::xml_node TXmlTransform::ExportarProducto(pugi::xml_node raiz, TArticulo& articulo, db::Query& query,
                                               bool actualizar) {
    TPrestaShopServerData& dm = DM();
    const int actualizarDescripciones = Ajuste("Actualizar descripciones", 0);
    const int actualizarCategoria = Ajuste("Actualizar categoria", 0);
    const int evitarDuplicados = Ajuste("EvitarArticulosDuplicados", 1);
    const int visibles = Ajuste("Productos Visibles", 0);
    const int tarifa = Ajuste("Tarifa exportar", 0);
    const int version = Ajuste("Version PrestaShop", 0);
    const int exportarCB = Ajuste("ExportarCB", 0);
    // Governs the name, the reference and both descriptions, so that texts edited in the shop
    // survive an update unless the setting allows overwriting them.
    const bool descripciones = !actualizar || actualizarDescripciones != 0;
    const std::string& codigo = articulo.GetCodigo();

    pugi::xml_node R = Nodo(raiz, "product");

    // Only a creation can make a duplicate; on an update the shop is expected to hold this
    // reference already.
    if (!actualizar && evitarDuplicados != 0) {
        switch (dm.ExisteReferenciaEnTienda(codigo)) {
            case TExistenciaTienda::Existe:
                throw rtl::Exception(
                    "No es posible exportar el producto ya que existe uno con la misma referencia (código) en "
                    "PrestaShop. Se debe de realizar una asociación para evitar duplicados.");
            case TExistenciaTienda::SinRespuesta:
                // Creating it without knowing could make a duplicate; the
                // next pass asks again.
                throw rtl::Exception("No es posible exportar el producto " + codigo +
                                     ": no se ha podido comprobar si existe uno con la misma referencia (código) "
                                     "en PrestaShop.");
            case TExistenciaTienda::NoExiste: break;
        }
    }

    // An article without VAT is looked up as -1, and the message shows that number when no link is
    // found.
    const int32_t iva = articulo.Iva ? articulo.Iva->GetCodigo() : -1;
    if (!dm.IvaEnlazado(query, iva))
        throw rtl::Exception("Error al exportar. El IVA " + std::to_string(iva) + " no esta asociado a PrestaShop.");
    const int32_t grupo = dm.ObtenerGrupoImpuestos(query, iva);

    if (descripciones) dm.SetNodoIdioma("name", articulo.GetNombre(), R);

    // Stays empty when the article has no subfamily or no category is found for it. Both the
    // visibility fields and the category step below then do nothing.
    std::string categoria;
    if (articulo.SubFamilia && !articulo.SubFamilia->GetCodigo().empty())
        dm.ObtenerIdCategoria(query, articulo.SubFamilia->GetCodigo(), categoria);
    // A product is made visible only once it has a category. In any other case the flags are not
    // touched, rather than set to 0.
    if (!categoria.empty() && visibles == 1) {
        dm.SetNodoTexto("active", "1", R);
        dm.SetNodoTexto("show_price", "1", R);
        dm.SetNodoTexto("available_for_order", "1", R);
    }

    if (actualizar) {
        // PrestaShop returns these fields when a product is read but refuses them when it is
        // written back, so an update must drop them.
        Quitar(R, "manufacturer_name");
        Quitar(R, "quantity");
    }
    Quitar(R, "position_in_category");

    const double P = PreciosTienda::TarifaOPrimera(articulo, tarifa);
    // The VAT factor: 21% gives 1.21, and an article without VAT gives 1, which leaves prices
    // unchanged.
    const double f = 1 + (articulo.Iva ? articulo.Iva->GetIva() : 0) / 100;

    if (descripciones) dm.SetNodoTexto("reference", codigo, R);

    const TPrecioProducto precio = PrecioProducto(articulo, P, f, dm.IvaIncluidoEnPrecios(query), dm.NDecimales());
    if (precio.ecotasa) dm.SetNodoReal("ecotax", *precio.ecotasa, R);
    dm.SetNodoReal("price", precio.precio, R);

    // Starting values for a new product only; an update keeps what the shop holds. In PrestaShop,
    // state 1 marks a product as saved rather than as an unfinished draft.
    if (!actualizar) {
        if (version > 0) {
            dm.SetNodoTexto("state", "1", R);
            Quitar(Nodo(R, "associations"), "tags");
        }
        dm.SetNodoTexto("minimal_quantity", "1", R);
    }

    if ((!actualizar || actualizarCategoria != 0) && !categoria.empty()) {
        try {
            dm.MantenerCategoriasProducto(R, categoria);
        } catch (const std::exception& e) {
            // The article code is added here because the inner error need not say which product
            // failed.
            throw rtl::Exception("Error al insertar categoria del artículo " + codigo + ": " + e.what());
        }
    }

    dm.SetNodoEntero("id_tax_rules_group", grupo, R);

    if (descripciones) {
        dm.SetNodoIdioma("description", articulo.GetTextoAmpliado(), R);
        dm.SetNodoIdioma("description_short", articulo.GetTexto(), R);
    }

    dm.SetNodoReal("weight", articulo.GetPeso(), R);

    const std::string& marca = articulo.GetMarca().GetCodigo();
    if (!marca.empty()) {
        int32_t fabricante = dm.ObtenerIdMarca(query, marca);
        // A brand with no shop id is exported on the spot, so filling this node can itself create
        // a manufacturer. If that yields no id either, the manufacturer field is left as it was.
        if (fabricante < 1) fabricante = dm.ExportarMarca(marca, query);
        if (fabricante > 0) dm.SetNodoEntero("id_manufacturer", fabricante, R);
    }

    // The shop field holds one barcode, so only the article's first is sent; the count is checked
    // before index 0 is read.
    if (exportarCB >= 1 && articulo.GetNumCodigosBarras() > 0)
        dm.SetNodoTexto("ean13", articulo.GetCodigoBarras(0)->GetCodigo(), R);

    return raiz;
}

// The caller passes an article with subfamily, family and VAT objects in place, and gets it back
// filled in. The method commits by itself but never rolls back, so after an exception the open
// transaction is the caller's to end.
void TXmlTransform::ImportarProducto(pugi::xml_node producto, db::Query& query, net::HttpClient& cliente,
                                     TArticulo& articulo) {
    TPrestaShopServerData& dm = DM();
    const int tarifa = Ajuste("Tarifa importar", 1);
    const std::string almacen = AjusteTexto("Almacen PrestaShop", "");
    const int importarStock = Ajuste("Importar Stock", 0);
    // These objects are dereferenced further down without another check. The article's own
    // `Familia` is optional and is tested where it is used.
    if (!articulo.SubFamilia || !articulo.SubFamilia->Familia || !articulo.Iva)
        throw rtl::Exception("Error al importar el producto: el artículo no tiene subfamilia, familia o IVA");

    const std::string id = Texto(producto, "id");
    if (dm.ExisteIdProducto(query, id))
        throw rtl::Exception("Error al importar el producto: el producto ya existe en Quilto ERP.");
    const std::string grupoTexto = Texto(producto, "id_tax_rules_group");
    if (!dm.ExisteCodIva(query, grupoTexto))
        throw rtl::Exception("Error al importar el producto: el IVA no está asociado a un IVA de Quilto ERP.");

    // Every number is read before anything is written.
    const int32_t idProducto = Entero(producto, "id");
    const int32_t grupo = Entero(producto, "id_tax_rules_group");
    const double precio = Numero(producto, "price");
    const double ecotasa = Numero(producto, "ecotax");
    const double peso = Numero(producto, "weight");
    const std::string categoria = Texto(producto, "id_category_default");
    const std::string fabricante = Texto(producto, "id_manufacturer");

    // Works in the query's transaction, so rows written through either of them are committed
    // together.
    db::Statement st(query.GetDatabase(), query.GetTransaction());

    // The shop gives 0 for no category. Without a linked subfamily the article keeps the one the
    // caller gave it.
    if (!categoria.empty() && categoria != "0") {
        const std::string subfamilia = dm.ObtenerSubfamilia(query, Entero(producto, "id_category_default"));
        if (!subfamilia.empty()) {
            const std::string familia = dm.ObtenerFamiliaDeSubfamilia(query, subfamilia);
            // The family is set in up to two places, under the subfamily and on the article
            // itself, so that the two agree.
            articulo.SubFamilia->SetCodigo(subfamilia);
            articulo.SubFamilia->Familia->SetCodigo(familia);
            if (articulo.Familia) articulo.Familia->SetCodigo(familia);
        }
    }

    // A reference that is already an ERP code gives way to the next free
    // code; the article keeps the subfamily and family just given.
    const std::string referencia = Corto(Texto(producto, "reference"), 14);
    // The shortened reference is the one tested: two references that share their first 14
    // characters give the same code, and the second product gets a new one.
    bool libre = !referencia.empty();
    if (libre) {
        // A separate object does the look-up, so the article being built is not involved.
        TArticulo existente;
        existente.SetCodigo(referencia);
        libre = !existente.Existe(query);
    }
    articulo.SetCodigo(libre ? referencia : std::string());
    if (!libre) articulo.SetCodigo(articulo.SiguienteCodigo(query).AsString());

    articulo.SetNombre(Corto(dm.GetNodoIdioma("name", producto), 60));
    articulo.SetArtWeb(true);
    articulo.SetPeso(peso);

    if (!fabricante.empty() && fabricante != "0") {
        const std::string marca = dm.ObtenerMarca(query, fabricante);
        if (!marca.empty()) {
            articulo.GetMarca().SetCodigo(marca);
        } else {
            const int32_t idFabricante = Entero(producto, "id_manufacturer");
            pugi::xml_document doc;
            Leer(cliente, "manufacturers/" + net::UrlEncode(fabricante), doc);
            const pugi::xml_node m = doc.child("prestashop").child("manufacturer");
            // The manufacturer is unknown to the ERP, so a brand is created from the shop's
            // record. Its link row and its use in the article depend on the insert; if no row goes
            // in, the import continues without a brand.
            TMarca nueva;
            nueva.SetCodigo(nueva.SiguienteCodigo(query).AsString());
            nueva.SetMarca(Corto(Texto(m, "name"), 300));
            nueva.SetDescripcion(Corto(dm.GetNodoIdioma("description", m), 300));
            if (nueva.Insertar(st) > 0) {
                Sentencia(query, {"INSERT INTO PS_MARCA(ID_MANUFACTURER,MARCA_) VALUES (:ID,:CODIGO)"});
                query.ParamByName("ID").SetInteger(idFabricante);
                query.ParamByName("CODIGO").SetString(nueva.GetCodigo());
                query.ExecSQL();
                articulo.GetMarca().SetCodigo(nueva.GetCodigo());
            }
        }
    }

    // The same pairing as the export: `description` with the extended text, `description_short`
    // with the text. Each is shortened to its own limit.
    articulo.SetTextoAmpliado(Corto(dm.GetNodoIdioma("description", producto), 250));
    articulo.SetTexto(Corto(dm.GetNodoIdioma("description_short", producto), 500));

    const int32_t iva = dm.ObtenerIvaDeGrupoImpuestos(query, grupo);
    const double R = dm.ObtenerPorcentajeIva(query, iva);
    if (ecotasa != 0) {
        auto tasa = std::make_unique<TTasa>();
        // A tax of the same amount is reused; otherwise a new one is created, and it is assigned
        // only if its insert succeeded.
        const int32_t existente = dm.ObtenerTasaPorImporte(query, ecotasa);
        bool asignar = true;
        if (existente >= 1) {
            tasa->SetCodigo(existente);
        } else {
            tasa->SetCodigo(tasa->SiguienteCodigo(query).AsInteger());
            tasa->SetImporte(ecotasa);
            tasa->SetNombre("Ecotasa PrestaShop");
            // Marked as included in the price, since PrecioProducto refuses to export an article
            // whose tax is not.
            tasa->SetTasaIncluida(true);
            asignar = tasa->Insertar(st) > 0;
        }
        if (asignar) {
            // A reused tax has only its code so far, so the row is loaded before its amount is
            // copied. The amount has to be read before the move, which leaves `tasa` empty.
            tasa->Cargar(query);
            articulo.SetImpTasa(tasa->GetImporte());
            articulo.SetTasa(std::move(tasa));
        }
    }

    const bool ivaIncluido = dm.IvaIncluidoEnPrecios(query);
    // Reverses the fixed-amount case of PrecioProducto. A shop price of 10 with eco-tax 1.21 at
    // 21% becomes 12.10 + 1.21 = 13.31 when ERP prices include VAT, and 10 + 1.21 / 1.21 = 11 when
    // they do not.
    const double valor = ivaIncluido ? precio * (1 + R / 100) + ecotasa : precio + ecotasa / (1 + R / 100);
    PreciosTienda::AsignarTarifa(articulo, tarifa, valor);

    articulo.Iva->SetCodigo(iva);
    articulo.GetIvaCompra().SetCodigo(dm.ObtenerIvaAltaArticulo(query));

    if (articulo.Insertar(st) < 1)
        throw rtl::Exception("No se ha podido insertar correctamente el artículo en Quilto ERP");
    // The link row takes the article's final code and shares its transaction, so neither is stored
    // without the other.
    Sentencia(query,
              {"INSERT INTO PS_ARTICULO(ID_PRODUCT,ARTICULO_,ENLAZADO,PS_SINC) VALUES (:ID,:CODIGO,:ENLAZADO,'S')"});
    query.ParamByName("ID").SetInteger(idProducto);
    query.ParamByName("CODIGO").SetString(articulo.GetCodigo());
    query.ParamByName("ENLAZADO").SetString("S");
    query.ExecSQL();
    // Committed before the shop is asked for stock, so a failure from here on leaves the article
    // and its link in place.
    query.GetTransaction().Commit();

    if (importarStock == 0) return;
    pugi::xml_document doc;
    Leer(cliente, "stock_availables/?display=full&filter[id_product]=" + net::UrlEncode(id), doc);
    std::vector<pugi::xml_node> filas;
    for (pugi::xml_node s : doc.child("prestashop").child("stock_availables").children())
        if (s.type() == pugi::node_element) filas.push_back(s);
    // Several rows: a product with combinations, whose stock comes with
    // them. No row: nothing to take.
    if (filas.size() != 1) return;
    const double cantidad = Numero(filas[0], "quantity");
    TAlmacen a;
    a.SetCodAlmacen(almacen);
    // Points at the caller's article instead of a copy, so the stock goes to the code just
    // inserted.
    a.Articulo = &articulo;
    // A warehouse setting that is empty or names no existing warehouse shows up here, after the
    // article has been stored.
    if (a.Cargar(query) < 1)
        throw rtl::Exception("Error al importar el stock del producto " + id + ": no existe el almacén '" + almacen +
                             "' (\"Almacen PrestaShop\")");
    a.SetStock(cantidad);
    a.InsertarStockArticulo(st);
    query.GetTransaction().Commit();
}
