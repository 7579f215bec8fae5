// Combinations: a variant exported as a shop combination, and a shop
// combination imported as a variant of the linked article.
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/catalogue/Desglose.h"
#include "business/core/Ustringsutils.h"
#include "business/masterdata/Iva.h"
#include "connectors/prestashop/NodosXml.h"
#include "connectors/prestashop/XmlTransform.h"
#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PreciosTienda.h"

using namespace NodosXml;
using Ustringsutils::Redondear;

namespace {

// Resolves a variant number to an object inside the article's own variant set, throwing when it is
// absent, so the caller can use the reference without a null check. The reference is good only
// while the set keeps that variant.
TDesglose& Desglose(TArticulo& articulo, int32_t numero) {
    const int indice = articulo.GetDesgloses().BuscarPorNumero(numero);
    if (indice < 0)
        throw rtl::Exception("El desglose " + std::to_string(numero) + " no existe en el artículo " +
                             articulo.GetCodigo());
    return *articulo.GetDesgloses().GetDesglose(indice);
}

// The shop id of the variant's value at a position; refused when the value
// is not linked.
int32_t IdValor(db::Query& query, TArticulo& articulo, const TDesglose& d, int posicion) {
    // Positions count from 0 while the message counts from 1: a variant with one value asked for
    // position 1 fails here and is reported as lacking property 2. The check also keeps GetValor
    // below from being called out of range.
    if (d.GetNumValores() <= posicion)
        throw rtl::Exception("El desglose " + std::to_string(d.GetDesglose()) + " del artículo " +
                             articulo.GetCodigo() + " no tiene valor para la propiedad " +
                             std::to_string(posicion + 1));
    const TValorPropiedad& v = *d.GetValor(posicion);
    // A value without its property object is looked up under an empty property code. A present
    // code is trimmed, because codes can carry the blanks that pad their column.
    const std::string propiedad = v.Propiedad ? rtl::TrimRight(v.Propiedad->GetCodigo()) : std::string();
    const int32_t id = DM().ObtenerIdValorPropiedad(query, propiedad, v.GetValor());
    if (id <= 0)
        throw rtl::Exception("La propiedad - valor " + propiedad + " - " + v.GetValor() +
                             " no está enlazada a la tienda online de PrestaShop.");
    return id;
}

// Frees the objects attached to an article that this unit created.
struct TAdjuntos {
    TArticulo& articulo;
    // Runs on every way out of the scope, including the many throws of the import, so no error
    // path has to free the attachments itself.
    ~TAdjuntos() { TArticulo::LiberarAdjuntos(articulo); }
};

}  // namespace

// Adds one combination node under raiz and returns raiz. Creation writes the product id, the
// minimal quantity and the option values; an update leaves those out and sends just the price, the
// image and the barcode. Only the barcodes are loaded here, so the article is expected with its
// variants, properties, tariffs and VAT already in place.
pugi::xml_node TXmlTransform::ExportarCombinacion(pugi::xml_node raiz, db::Query& query, TArticulo& articulo,
                                                  int32_t desglose, bool actualizar) {
    TPrestaShopServerData& dm = DM();
    const int imagenes = Ajuste("Imagenes Combinaciones", 1);
    const int tarifa = Ajuste("Tarifa exportar", 0);
    const int exportarCB = Ajuste("ExportarCB", 0);

    TDesglose& W = Desglose(articulo, desglose);
    W.CargarCodigosBarras(query);
    // Article and variant are read at the same tariff, since the shop stores a combination's price
    // as a difference from the product's price and the two figures must be comparable.
    const double A = PreciosTienda::TarifaOPrimera(articulo, tarifa);
    const double D = PreciosTienda::TarifaOPrimera(W, tarifa);
    pugi::xml_node K = Nodo(raiz, "combination");

    // Stays an empty handle on an update. The second option value further down uses it under the
    // same creation condition, so the two conditions have to change together.
    pugi::xml_node L;
    if (!actualizar) {
        const int32_t I1 = IdValor(query, articulo, W, 0);
        L = Nodo(Nodo(K, "associations"), "product_option_values");
        dm.SetNodoTexto("id_product", dm.ObtenerIdProducto(query, articulo.GetCodigo()), K);
        dm.SetNodoTexto("minimal_quantity", "1", K);
        dm.SetNodoEntero("id", I1, Nodo(L, "product_option_value"));
    }

    // A variant price of 0 counts as having no price of its own and exports no difference. With an
    // article at 10 and a variant at 12.42 the difference is 2.42; with the variant at 0 it is 0,
    // not -10.
    const double d = D == 0 ? 0 : Redondear(D - A, 2);
    const double r = articulo.Iva ? articulo.Iva->GetIva() : 0;
    const int N = dm.NDecimales();
    // When the ERP prices include VAT, the tax is taken out of the difference: 2.42 at 21% gives
    // 2.42 / 1.21 = 2.00. An article without a VAT object uses 0% and so divides by 1.
    dm.SetNodoReal("price", dm.IvaIncluidoEnPrecios(query) ? Redondear(d / (1 + r / 100), N) : Redondear(d, N), K);

    if (imagenes != 0 && !W.GetImagen().empty()) {
        const int32_t imagen = dm.ObtenerIdImagen(query, W.GetImagen(), articulo.GetCodigo());
        // An image with no shop id (-1) is not an error: the combination simply goes out without
        // one.
        if (imagen != -1) dm.SetNodoEntero("id", imagen, Nodo(Nodo(Nodo(K, "associations"), "images"), "image"));
    }

    if (!actualizar) {
        const int n = articulo.GetPropiedades().GetNumPropiedades();
        // The limit is tested only on creation, because an update sends no option values. An
        // article with one property is already complete with the value written above.
        if (n > 2)
            throw rtl::Exception("El desglose " + std::to_string(desglose) + " del artículo " + articulo.GetCodigo() +
                                 " posee más de 2 propiedades.");
        if (n == 2) {
            const int32_t I2 = IdValor(query, articulo, W, 1);
            // The second value goes in front of the first, so ids 7 and 9 are sent as 9, 7.
            // Nothing may therefore take the order of the nodes for the order of the article's
            // properties.
            L.prepend_child("product_option_value").append_child("id").text().set(std::to_string(I2).c_str());
        }
    }

    if (exportarCB >= 1 && W.GetNumCodigosBarras() > 0) dm.SetNodoTexto("ean13", W.GetCodigoBarras(0)->GetCodigo(), K);
    return raiz;
}

// Works in stages: check the combination, ask the shop for the groups of its values, load the
// article, add missing properties if the article is still bare, find the matching variant, set its
// price and stock, save, and finally write the link. A combination that is already linked is
// refused, so this only creates links and does not refresh them.
void TXmlTransform::ImportarCombinacion(pugi::xml_node combinacion, db::Query& query, net::HttpClient& cliente) {
    TPrestaShopServerData& dm = DM();
    const std::string almacen = AjusteTexto("Almacen PrestaShop", "");
    const int tarifa = Ajuste("Tarifa importar", 1);
    db::Statement st(query.GetDatabase(), query.GetTransaction());

    const std::string id = Texto(combinacion, "id");
    if (dm.ExisteIdCombinacion(query, id)) throw rtl::Exception("La combinación " + id + " ya existe en Quilto ERP.");

    std::vector<std::string> valores;
    // Only element nodes count, so text or comments between the tags cannot be taken for a value
    // and upset the limit of two.
    for (pugi::xml_node v : combinacion.child("associations").child("product_option_values").children())
        if (v.type() == pugi::node_element) valores.push_back(Texto(v, "id"));
    if (valores.size() > 2)
        throw rtl::Exception("La combinación " + id + " tiene más de dos valores de propiedad y no se puede importar.");
    if (valores.empty())
        throw rtl::Exception("La combinación " + id + " no tiene valores de propiedad y no se puede importar.");
    for (const std::string& v : valores)
        if (!dm.ExisteIdValorPropiedad(query, v))
            throw rtl::Exception("El valor de propiedad " + v + " de la combinación " + id +
                                 " no está asociado con Quilto ERP.");
    const bool dos = valores.size() == 2;

    // What the import needs is checked before anything is asked or written.
    const int32_t idCombinacion = Entero(combinacion, "id");
    const double p = Numero(combinacion, "price");
    const std::string codigo = dm.ObtenerArticulo(query, Texto(combinacion, "id_product"));
    if (codigo.empty())
        throw rtl::Exception("Error al importar la combinación " + id + ": el producto " +
                             Texto(combinacion, "id_product") + " no está enlazado a ningún artículo de Quilto ERP.");
    if (almacen.empty())
        throw rtl::Exception("Error al importar la combinación " + id +
                             ": no se ha indicado el almacén de PrestaShop (\"Almacen PrestaShop\").");

    // The groups of the values, each paired with its value by id (the shop
    // lists them in its own order).
    std::string filtro = net::UrlEncode(valores[0]);
    if (dos) filtro += "|" + net::UrlEncode(valores[1]);
    pugi::xml_document doc;
    rtl::ProcessMessages();
    Leer(cliente, "product_option_values/?display=full&filter[id]=[" + filtro + "]", doc, true);
    rtl::ProcessMessages();
    // Runs parallel to valores, as do propiedades and textos later: index i means the same value
    // in all four. A value the shop does not return leaves its entry empty, which the next loop
    // reports.
    std::vector<std::string> grupos(valores.size());
    for (pugi::xml_node v : doc.child("prestashop").child("product_option_values").children("product_option_value"))
        for (size_t i = 0; i < valores.size(); ++i)
            if (Texto(v, "id") == valores[i]) grupos[i] = Texto(v, "id_attribute_group");
    std::vector<std::string> propiedades;
    for (size_t i = 0; i < valores.size(); ++i) {
        if (grupos[i].empty())
            throw rtl::Exception("Error al importar la combinación " + id +
                                 ": la tienda no devuelve el valor de propiedad " + valores[i] + ".");
        propiedades.push_back(dm.ObtenerPropiedad(query, grupos[i]));
        if (propiedades.back().empty())
            throw rtl::Exception("Error al importar la combinación " + id + ": la propiedad " + grupos[i] +
                                 " no está enlazada a Quilto ERP.");
    }

    std::unique_ptr<TArticulo> articulo = TArticulo::CrearConAdjuntos();
    // Declared after the unique_ptr and so destroyed before it: the attachments are released while
    // the article still exists. Swapping the two declarations would leave the destructor with a
    // dead reference.
    TAdjuntos adjuntos{*articulo};
    TArticulo& art = *articulo;
    art.SetCodigo(codigo);
    if (art.Cargar(query) < 1)
        throw rtl::Exception("Error al importar la combinación " + id + ": no existe el artículo " + codigo +
                             " en Quilto ERP.");
    art.CargarAlmacenes(query);
    art.CargarPropiedades(query);
    TConjuntoPropiedades& props = art.GetPropiedades();
    for (int i = 0; i < props.GetNumPropiedades(); ++i) props.GetPropiedad(i)->Cargar(query);

    // Searches the set afresh on each call, so it also sees properties added further down. Returns
    // -1 when the article lacks the property.
    auto posicion = [&](const std::string& propiedad) {
        for (int i = 0; i < props.GetNumPropiedades(); ++i)
            // Codes compared without the blanks that pad them in their column.
            if (rtl::TrimRight(props.GetPropiedad(i)->GetCodigo()) == rtl::TrimRight(propiedad)) return i;
        return -1;
    };
    const int pos1 = posicion(propiedades[0]);
    const int pos2 = dos ? posicion(propiedades[1]) : -1;
    const bool presentes = dos ? pos1 >= 0 && pos2 >= 0 : pos1 >= 0;
    // True when the shop lists the two values in the opposite order to the article's properties.
    // If both are missing, both positions are -1 and this is false, which fits, because the
    // properties are then appended in the shop's order.
    const bool cambiados = dos && pos2 < pos1;
    const bool casoC = !dos && presentes;
    const bool casoD = !dos && !presentes;

    // Properties are added only to an article that has none, and that has no variant values or
    // movements either. The query returns one row per count and the loop sums them, so a single
    // movement (0 + 0 + 1) is enough to refuse.
    if (!presentes) {
        Sentencia(query,
                  {"SELECT COUNT(*) AS TOTAL FROM DESG_PROP_VAL D WHERE D.ARTICULO_=:ARTICULO_", "UNION ALL",
                   "SELECT COUNT(*) AS TOTAL FROM ART_PROP AP WHERE AP.ARTICULO_=:ARTICULO_", "UNION ALL",
                   "SELECT COUNT(DISTINCT M.ART) AS TOTAL", "FROM VIEW_MOVIMIENTOS_ES M WHERE M.ART=:ARTICULO_"});
        query.ParamByName("ARTICULO_").SetString(codigo);
        query.Open();
        int64_t total = 0;
        for (query.First(); !query.Eof(); query.Next()) total += query.FieldByName("TOTAL").AsLargeInt();
        query.Close();
        if (total > 0)
            throw rtl::Exception("El artículo " + codigo +
                                 " ya posee propiedades/desgloses/movimientos, por lo que no se pueden añadir las "
                                 "propiedades de la combinación " +
                                 id);
        for (size_t i = 0; i < propiedades.size(); ++i) {
            // Looks at the current set rather than at pos1 and pos2, so two values of the same
            // property add it only once.
            if (posicion(propiedades[i]) >= 0) continue;
            auto propiedad = std::make_unique<TPropiedad>();
            propiedad->SetCodigo(propiedades[i]);
            propiedad->Cargar(query);
            props.Agregar(std::move(propiedad));
            art.ActualizarCompleto(st, query, false);
        }
        // Has to follow the additions: the search below goes through the variants the set holds
        // after this call.
        art.GetDesgloses().GenerarCombinaciones();
    }

    std::vector<std::string> textos;
    for (const std::string& v : valores) textos.push_back(dm.ObtenerValorPropiedad(query, v));
    TDesglose* W = nullptr;
    TConjuntoDesgloses& desgloses = art.GetDesgloses();
    for (int i = 0; i < desgloses.GetNumDesgloses() && !W; ++i) {
        TDesglose* d = desgloses.GetDesglose(i);
        // Guards the GetValor calls below: a variant with fewer values than the combination cannot
        // match it.
        if (d->GetNumValores() < static_cast<int>(valores.size())) continue;
        bool coincide;
        if (dos) {
            const std::string& a = d->GetValor(0)->GetValor();
            const std::string& b = d->GetValor(1)->GetValor();
            // With article properties Talla, Color and shop values Rojo, M, the positions are 1
            // and 0, so cambiados is true: a (M) is compared with textos[1] and b (Rojo) with
            // textos[0].
            coincide = cambiados ? a == textos[1] && b == textos[0] : a == textos[0] && b == textos[1];
        } else {
            coincide = d->GetValor(0)->GetValor() == textos[0];
        }
        if (coincide) W = d;
    }
    if (!W) {
        if (casoD)
            throw rtl::Exception(
                "Error al importar combinación " + id +
                " : el valor de la propiedad existe en la tabla de enlace pero no existe en Quilto ERP.");
        throw rtl::Exception("Error al importar la combinación " + id +
                             ". No se encuentran los valores de la misma en los desgloses del artículo.");
    }
    const int32_t numero = W->GetDesglose();

    // A variant linked to another combination keeps its link.
    Sentencia(query, {"SELECT ID_COMBINACION FROM PS_COMBINACION WHERE ARTICULO_=:ARTICULO_ AND DESGLOSE_=:DESGLOSE_",
                      "AND ID_COMBINACION IS NOT NULL AND ID_COMBINACION <> :ID"});
    // A row whose combination id is NULL, or is this same id, does not block the import; only a
    // different id does.
    query.ParamByName("ARTICULO_").SetString(codigo);
    query.ParamByName("DESGLOSE_").SetInteger(numero);
    query.ParamByName("ID").SetInteger(idCombinacion);
    query.Open();
    query.First();
    if (!query.IsEmpty()) {
        // Taken out before Close, because the message still needs it once the result set is gone.
        const std::string otra = query.Fields(0).AsString();
        query.Close();
        throw rtl::Exception("Error al importar la combinación " + id + ": el desglose " + std::to_string(numero) +
                             " del artículo " + codigo + " ya está enlazado con la combinación " + otra + ".");
    }
    query.Close();

    // Price: the shop's impact over the article's price.
    const bool ivaIncluido = dm.IvaIncluidoEnPrecios(query);
    const double v = art.Iva ? art.Iva->GetIva() : 0;
    // The reverse of the export: the shop's difference comes without VAT, so 2.00 at 21% becomes
    // 2.42 when the ERP prices include it. In that case the factors pass through single precision,
    // which keeps about seven significant digits.
    const double importe = ivaIncluido ? (1 + static_cast<double>(static_cast<float>(v)) / 100) *
                                             static_cast<double>(static_cast<float>(p))
                                       : p;
    // With one property the article already had, only tariff 1 is set: 10 plus 2.42 gives 12.42.
    // Otherwise tariff 1 is set only when prices include VAT, and the configured import tariff
    // only when the article has a price in it.
    if (casoC) {
        W->SetTarifa1(importe + art.GetTarifa1());
    } else {
        if (ivaIncluido) W->SetTarifa1(importe + art.GetTarifa1());
        if (auto precio = PreciosTienda::Tarifa(art, tarifa))
            PreciosTienda::AsignarTarifa(*W, tarifa, *precio + importe);
    }

    // Stock: the shop's quantity in the import warehouse replaces what the
    // variant held there, so that the article's stock stays the sum of its
    // variants'.
    double cantidad;
    // For a property that has just been added the quantity is the one in the combination's own
    // XML; in the other cases it is obtained by combination id, and an empty answer counts as 0.
    if (casoD) {
        cantidad = Numero(combinacion, "quantity");
    } else {
        const std::string texto = rtl::Trim(dm.ObtenerStockCombinacion(id));
        cantidad = texto.empty() ? 0 : static_cast<double>(static_cast<float>(rtl::StrToFloat(texto)));
    }
    // Tells a variant that was already stored from one generated in this run. It decides both
    // whether there is stock to load now and whether the stored quantity needs its own update
    // after the save.
    const bool guardado = !W->GetNuevo() && !W->NuevaCombinacion;
    if (guardado) W->CargarStock(query);
    TAlmacen buscado;
    buscado.SetCodigo(almacen);
    const int fila = W->BuscarStock(buscado);
    if (fila >= 0) {
        // Replaces the quantity instead of adding to it: 5 held and 8 in the shop leave 8.
        W->GetStock(fila)->SetStock(cantidad);
    } else {
        auto stock = std::make_unique<TStock>();
        stock->GetAlmacen().SetCodigo(almacen);
        stock->SetStock(cantidad);
        stock->SetFechaAlta(rtl::Now());
        W->AgregarStock(std::move(stock));
    }

    W->SetModificado(true);
    // Must come after the variant's new quantity is set and before the save, so that the article
    // is stored with a total that includes it.
    art.CalcularStockDesdeDesgloses();
    const int filas = art.ActualizarCompleto(st, query, true);
    if (filas < 1) throw rtl::Exception("No se actualizado correctamente la combinación en el artículo.");
    if (guardado) {
        // The variant's update keeps stored quantities; this one is the shop's.
        st.Close();
        // This statement was lent to ActualizarCompleto, so its previous text is cleared before
        // the new one is added.
        st.SQL().Clear();
        st.SQL().Add("UPDATE DESG_ALMACEN SET STOCK = :STOCK");
        st.SQL().Add("WHERE ARTICULO_ = :ARTICULO_ AND DESGLOSE_ = :DESGLOSE_ AND ALMACEN_ = :ALMACEN_");
        st.ParamByName("STOCK").SetFloat(cantidad);
        st.ParamByName("ARTICULO_").SetString(codigo);
        st.ParamByName("DESGLOSE_").SetInteger(numero);
        st.ParamByName("ALMACEN_").SetString(almacen);
        st.ExecQuery();
        st.Close();
    }
    // The link must name a stored variant.
    Sentencia(query, {"SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_=:ARTICULO_ AND DESGLOSE_=:DESGLOSE_"});
    query.ParamByName("ARTICULO_").SetString(codigo);
    query.ParamByName("DESGLOSE_").SetInteger(numero);
    query.Open();
    query.First();
    // COUNT(*) returns one row even when nothing matches, so the field can be read without testing
    // for an empty result.
    const bool escrito = query.Fields(0).AsInteger() > 0;
    query.Close();
    if (!escrito)
        throw rtl::Exception("Error al importar la combinación " + id + ": el desglose " + std::to_string(numero) +
                             " no se ha guardado en el artículo " + codigo + ".");
    // When properties were added, the article is committed before the link is tried, so a failing
    // link does not undo them. When they were already there, nothing is committed yet and the save
    // shares the commit of the link below.
    if (!presentes) query.GetTransaction().Commit();

    try {
        // Matches on article and variant, so a row the variant already has, for instance one with
        // a NULL combination id, is rewritten instead of duplicated.
        Sentencia(query, {"UPDATE OR INSERT INTO PS_COMBINACION (ID_COMBINACION,ARTICULO_,DESGLOSE_, PS_SINC)",
                          "VALUES (:idCombinacion,:codArticulo,:codDesglose,:sincronizado)",
                          "MATCHING (ARTICULO_,DESGLOSE_)"});
        query.ParamByName("idCombinacion").SetInteger(idCombinacion);
        query.ParamByName("codArticulo").SetString(codigo);
        query.ParamByName("codDesglose").SetInteger(numero);
        query.ParamByName("sincronizado").SetString("S");
        query.ExecSQL();
        query.GetTransaction().Commit();
    } catch (const std::exception&) {
        if (casoD) throw rtl::Exception("Error al añadir la combinación " + id + " a la tabla de enlace");
        // With two properties already present, the article's changes are still uncommitted and are
        // undone together with the failed link. The test avoids rolling back a transaction that
        // has already ended.
        if (presentes && dos && query.GetTransaction().InTransaction()) query.GetTransaction().Rollback();
        throw;
    }
}
