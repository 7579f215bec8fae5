// Variation export: the body of a variation created or updated from one
// variant of an ERP article. A creation first makes the parent product a
// variable product that offers the variant's options.
#include "business/catalogue/Articulo.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Propiedad.h"
#include "business/core/Ustringsutils.h"
#include "business/masterdata/Iva.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PreciosTienda.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"

namespace {

// A shop term of one of the variant's values.
struct TTermino {
    // Kept as text because AgregarOpcion compares it with the id of the parent's attributes, also
    // read as text.
    std::string idAtributo;
    std::string nombre;  // empty when the shop's term has no name
};

// The value's own property decides. Without one, the article's property at the same position is
// used, which relies on a variant's values following the order of the article's properties. A
// position past the last property gives an empty code.
std::string CodigoPropiedad(const TArticulo& articulo, const TDesglose& desglose, int i) {
    const TValorPropiedad* valor = desglose.GetValor(i);
    if (valor->Propiedad) return rtl::Trim(valor->Propiedad->GetCodigo());
    const TConjuntoPropiedades& props = articulo.GetPropiedades();
    return i < props.GetNumPropiedades() ? rtl::Trim(props.GetPropiedad(i)->GetCodigo()) : std::string();
}

// Reads the term of the variant's i-th value from the shop.
TTermino LeerTermino(net::HttpClient& cliente, const RestWC::TAjustes& a, const RestWC::TPeticion& peticion,
                     db::Query& query, const TArticulo& articulo, const TDesglose& desglose, int i) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    const std::string propiedad = CodigoPropiedad(articulo, desglose, i);
    const std::string& valor = desglose.GetValor(i)->GetValor();
    // A link row without a shop id counts as no link: there is no term to read.
    const int32_t idTermino = dm.ObtenerIdValorPropiedad(query, propiedad, valor);
    // The property is looked up only when the term is linked; otherwise -1 leads to the same
    // refusal below.
    const int32_t idAtributo = idTermino > 0 ? dm.ObtenerIdPropiedad(query, propiedad) : -1;
    // Both ids are needed because the address is built from them: attribute 3 with term 12 gives
    // products/attributes/3/terms/12.
    if (idTermino <= 0 || idAtributo <= 0)
        throw rtl::Exception("La propiedad - valor " + propiedad + " - " + valor +
                             " no está enlazada a la tienda online.");
    const std::string direccion =
        RestWC::Direccion(a,
                          "products/attributes/" + std::to_string(idAtributo) + "/terms/" + std::to_string(idTermino),
                          a.urlWebservice == 1);
    const nlohmann::json termino = RestWC::LeerJson(RestWC::Enviar(cliente, peticion, net::Method::Get, direccion).body);
    // The name starts empty and stays so if the shop's reply has none. The export later leaves
    // such a term out of both the variation and the parent.
    TTermino t{std::to_string(idAtributo), {}};
    if (termino.is_object() && termino.contains("name")) t.nombre = RestWC::Texto(termino, "name");
    return t;
}

// Adds the term's name to the parent's attribute of its id, or the
// attribute itself.
void AgregarOpcion(nlohmann::ordered_json& padre, const TTermino& t) {
    // A missing attribute list, or one that is not an array, is replaced by an empty one so that
    // the loop and the push below can work.
    if (!padre.contains("attributes") || !padre["attributes"].is_array())
        padre["attributes"] = nlohmann::ordered_json::array();
    bool encontrado = false;
    for (auto& atributo : padre["attributes"]) {
        if (RestWC::Texto(atributo, "id") != t.idAtributo) continue;
        encontrado = true;
        if (!atributo.contains("options") || !atributo["options"].is_array())
            atributo["options"] = nlohmann::ordered_json::array();
        bool esta = false;
        // The comparison is exact, upper and lower case included. With the options S and M, adding
        // M changes nothing and adding L gives three.
        for (const auto& o : atributo["options"]) esta = esta || (o.is_string() && o.get<std::string>() == t.nombre);
        if (!esta) atributo["options"].push_back(t.nombre);
    }
    if (!encontrado)
        padre["attributes"].push_back({{"id", t.idAtributo},
                                       {"visible", "true"},
                                       {"variation", "true"},
                                       {"options", nlohmann::ordered_json::array({t.nombre})}});
}

}  // namespace

// Builds the body for the caller to send; the variation itself is not sent from here. On a
// creation, though, the parent product has already been read, changed and written back when this
// returns. An update does not use cliente and leaves the parent alone.
TJsonTransform::Objeto TJsonTransform::ExportarCombinacion(net::HttpClient& cliente, db::Query& query,
                                                           TArticulo& articulo, int32_t desglose, bool actualizar,
                                                           float stock) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    const auto ini = dm.Ini();
    const TConjuntoDesgloses& desgloses = articulo.GetDesgloses();
    // desglose is the variant's number, not its position in the list, so it has to be translated
    // before GetDesglose.
    const int indice = desgloses.BuscarPorNumero(desglose);
    if (indice < 0)
        throw rtl::Exception("El desglose " + std::to_string(desglose) + " del artículo " + articulo.GetCodigo() +
                             " no existe.");
    TDesglose& d = *desgloses.GetDesglose(indice);
    // The bar codes must be loaded before the sku is chosen at the end.
    d.CargarCodigosBarras(query);

    const int columna = ini->ReadInteger("PrestaShop", "Tarifa exportar", 0);
    const double general = PreciosTienda::TarifaOPrimera(articulo, columna);
    double base = PreciosTienda::TarifaOPrimera(d, columna);
    // A variant price of 0 means it has none of its own, and the article's price is used
    // unrounded. A variant's own price is rounded to two decimals only for a creation: 12.347 goes
    // on as 12.35, while an update passes on 12.347.
    if (base == 0)
        base = general;
    else if (!actualizar)
        base = Ustringsutils::Redondear(base, 2);
    const double precio =
        PrecioHaciaTienda(query, base, articulo.Iva ? static_cast<float>(articulo.Iva->GetIva()) : 0.0f);

    Objeto imagen;
    // The image stays null when the setting is off, the variant has no image or the image has no
    // shop id (-1). No image key is then sent at all.
    if (ini->ReadInteger("PrestaShop", "Imagenes Combinaciones", 1) != 0 && !d.GetImagen().empty()) {
        const int32_t idImagen = dm.ObtenerIdImagen(query, d.GetImagen(), articulo.GetCodigo());
        if (idImagen != -1) imagen = Objeto{{"id", Id(idImagen)}};
    }

    Objeto v = Objeto::object();
    if (actualizar) {
        v["price"] = Importe(precio);
        v["regular_price"] = Importe(precio);
        if (!imagen.is_null()) v["image"] = imagen;
    } else {
        if (!imagen.is_null()) v["image"] = imagen;
        // This guard must precede the reading of the first term, which takes value 0 without
        // checking that it exists.
        if (d.GetNumValores() == 0)
            throw rtl::Exception("El desglose " + std::to_string(desglose) + " del artículo " + articulo.GetCodigo() +
                                 " no tiene valores de propiedad y no se puede crear como variación.");
        const RestWC::TAjustes a = RestWC::LeerAjustes(dm);
        // One prepared request serves the term reads and the read of the parent, and is the base
        // of the write further down.
        const RestWC::TPeticion lectura =
            RestWC::PrepararLectura(dm, cliente, a, RestWC::TCredenciales::ClaveSecreto, false);
        std::vector<TTermino> terminos{LeerTermino(cliente, a, lectura, query, articulo, d, 0)};
        const int numPropiedades = articulo.GetPropiedades().GetNumPropiedades();
        // Refused before the parent is read or changed, so a variant with too many properties
        // leaves the shop's product untouched.
        if (numPropiedades > 2)
            throw rtl::Exception("El desglose " + std::to_string(desglose) + " del artículo " + articulo.GetCodigo() +
                                 " posee más de 2 propiedades y por el momento no es compatible.");
        // The second term needs both a second property on the article and a second value on the
        // variant; with either missing, the variation is exported with one attribute.
        if (numPropiedades == 2 && d.GetNumValores() > 1)
            terminos.push_back(LeerTermino(cliente, a, lectura, query, articulo, d, 1));
        Objeto atributos = Objeto::array();
        for (const TTermino& t : terminos)
            if (!t.nombre.empty()) atributos.push_back({{"id", t.idAtributo}, {"option", t.nombre}});
        v["attributes"] = atributos;
        v["price"] = Importe(precio);
        v["regular_price"] = Importe(precio);

        const std::string idPadre = dm.ObtenerIdProducto(query, articulo.GetCodigo());
        if (idPadre.empty())
            throw rtl::Exception("El artículo " + articulo.GetCodigo() + " no está enlazado con la tienda online.");
        const std::string direccionPadre = RestWC::Direccion(a, "products/" + idPadre, a.urlWebservice == 1);
        // Parsing runs with exceptions off: a body that is not JSON yields a discarded value,
        // which is not an object and so ends in the clear message below.
        Objeto padre = Objeto::parse(RestWC::Enviar(cliente, lectura, net::Method::Get, direccionPadre).body,
                                     nullptr, false);
        if (!padre.is_object())
            throw rtl::Exception("La respuesta de la tienda al leer el producto " + idPadre + " no es un producto.");
        // WooCommerce offers variations only for products of type variable, so a simple product is
        // converted before its first variation is sent.
        if (RestWC::Texto(padre, "type") != "variable") padre["type"] = "variable";
        padre.erase("yoast_head");
        padre.erase("yoast_head_json");
        for (const TTermino& t : terminos)
            if (!t.nombre.empty()) AgregarOpcion(padre, t);
        // The parent goes back as it was read, with changes only in type and attributes.
        // WooCommerce leaves fields missing from an update as they are, so dropping these keys
        // keeps the shop's texts, images and categories from being rewritten.
        for (const char* clave : {"description", "short_description", "price_html", "name", "images", "categories",
                                  "meta_data", "_links", "brands"})
            padre.erase(clave);
        // A copy, so the content type is set for the write only and lectura stays a plain read.
        RestWC::TPeticion escritura = lectura;
        escritura.contentType = "application/json";
        // The parent is written before the variation's body is handed back, since its attributes
        // must list an option before a variation can use it.
        RestWC::Enviar(cliente, escritura, net::Method::Put, direccionPadre, Cuerpo(padre));
    }

    // WooCommerce takes a variation's own quantity into account only when stock management is on
    // for it, so the two keys go together.
    v["manage_stock"] = Booleano(true);
    v["stock_quantity"] = ImporteSimple(stock);
    // The first bar code serves as the sku. The setting is off by default, and without a bar code
    // the key is left out instead of being sent empty.
    if (ini->ReadInteger("PrestaShop", "ExportarCB", 0) >= 1 && d.GetNumCodigosBarras() > 0)
        v["sku"] = d.GetCodigoBarras(0)->GetCodigo();
    AgregarMetaTarifa(v, query, articulo, desglose);
    return v;
}
