// Variation import: a variation of a linked product becomes the matching
// variant of the product's article (adding the properties first when the
// article has none), with the shop's price and stock, linked to it.
#include <memory>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"
#include "business/catalogue/Almacen.h"
#include "business/core/Ustringsutils.h"
#include "business/masterdata/Iva.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PreciosTienda.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"

namespace {

// One attribute of the variation and what it maps to in the ERP.
struct TAtributo {
    // The id and the option come from the shop and are filled while the variation is checked; the
    // ERP fields follow in step 2 and presente in step 4. The order of the steps matters because
    // each relies on the fields of the one before.
    std::string id;
    std::string opcion;
    // Stays empty when the shop returns no term for the option.
    std::string valorERP;
    std::string propiedadERP;
    // True when the article already has this property.
    bool presente = false;
};

// The path fixes how properties, price and saving are handled. With two attributes both must be on
// the article for PropiedadesExistentes; one missing is enough for PropiedadesNuevas.
// PropiedadExistente is the case of a single attribute the article has.
enum class TCamino { PropiedadesExistentes, PropiedadesNuevas, PropiedadExistente };

// The article with the objects its creator attaches, freed together.
struct TArticuloImportado {
    std::unique_ptr<TArticulo> articulo = TArticulo::CrearConAdjuntos();
    TArticuloImportado() = default;
    TArticuloImportado(const TArticuloImportado&) = delete;
    TArticuloImportado& operator=(const TArticuloImportado&) = delete;
    // A destructor's body runs before the members are destroyed, so the attached objects are
    // released while the article still exists. This covers every exit from the import, exceptions
    // included. Copying is disabled because two holders would release the same objects twice.
    ~TArticuloImportado() { TArticulo::LiberarAdjuntos(*articulo); }
};

// The SQL must have an ARTICULO parameter and return its count in the first column. The shared
// query is closed and its text replaced, so a caller cannot have a result open on it.
int Contar(db::Query& query, const std::string& sql, const std::string& articulo) {
    query.Close();
    query.SQL().Clear();
    query.SQL().Add(sql);
    query.ParamByName("ARTICULO").SetString(articulo);
    query.Open();
    const int n = query.Fields(0).AsInteger();
    query.Close();
    return n;
}

// Properties, variant values or stock movements the article already has.
int DatosPrevios(db::Query& query, const std::string& articulo) {
    // The caller only asks whether the sum is above 0. Counting ART_PROP means that an article
    // with just one of two needed properties is also turned away.
    return Contar(query, "SELECT COUNT(*) FROM DESG_PROP_VAL WHERE ARTICULO_ = :ARTICULO", articulo) +
           Contar(query, "SELECT COUNT(*) FROM ART_PROP WHERE ARTICULO_ = :ARTICULO", articulo) +
           (Contar(query, "SELECT COUNT(*) FROM VIEW_MOVIMIENTOS_ES WHERE ART = :ARTICULO", articulo) > 0 ? 1 : 0);
}

// Codes are compared trimmed on both sides, so padding does not hide a match. Gives the position
// in the article's property list, or -1.
int IndicePropiedad(const TArticulo& articulo, const std::string& codigo) {
    const TConjuntoPropiedades& props = articulo.GetPropiedades();
    for (int i = 0; i < props.GetNumPropiedades(); ++i)
        if (rtl::Trim(props.GetPropiedad(i)->GetCodigo()) == rtl::Trim(codigo)) return i;
    return -1;
}

// Compares the first one or two values of the variant with the attributes. With cruzado the
// attributes are taken in reverse: if the article's order is size, colour and the variation lists
// colour Rojo, size M, value 0 is compared with M and value 1 with Rojo.
bool Coincide(const TDesglose& d, const std::vector<TAtributo>& atributos, bool cruzado) {
    // Keeps GetValor within range. A variant with more values than attributes still passes, and
    // its further values are not compared.
    if (d.GetNumValores() < static_cast<int>(atributos.size())) return false;
    if (atributos.size() == 1) return d.GetValor(0)->GetValor() == atributos[0].valorERP;
    const std::string& primero = cruzado ? atributos[1].valorERP : atributos[0].valorERP;
    const std::string& segundo = cruzado ? atributos[0].valorERP : atributos[1].valorERP;
    return d.GetValor(0)->GetValor() == primero && d.GetValor(1)->GetValor() == segundo;
}

// The stock of a variant in the import warehouse becomes the shop's
// quantity: an existing row takes it, otherwise a new row is added.
// Answers whether a stored row took it (it is written after the save,
// which writes only the minimum and maximum of stored rows).
bool AsignarStock(TDesglose& d, const std::string& almacen, double cantidad) {
    // A variant that is new has no stored rows to take the quantity, so it goes straight to the
    // new row below.
    if (!d.GetNuevo() && !d.NuevaCombinacion) {
        for (int i = 0; i < d.GetNumStock(); ++i) {
            TStock& s = *d.GetStock(i);
            if (rtl::Trim(s.GetAlmacen().GetCodAlmacen()) == rtl::Trim(almacen)) {
                s.SetStock(cantidad);
                return true;
            }
        }
    }
    // This row is written by the article's own save, which is why the answer is false and no
    // separate UPDATE follows.
    auto s = std::make_unique<TStock>();
    s->GetAlmacen().SetCodAlmacen(almacen);
    s->SetStock(cantidad);
    s->SetFechaAlta(rtl::Date());
    d.AgregarStock(std::move(s));
    return false;
}

// Writes the quantity straight to the row for article, variant and warehouse. It does not commit:
// the change becomes permanent with the commit that follows in ImportarCombinacion or Enlazar.
void EscribirStockGuardado(db::Statement& st, const std::string& articulo, int32_t desglose,
                           const std::string& almacen, double cantidad) {
    st.Close();
    st.SQL().Clear();
    st.SQL().Add("UPDATE DESG_ALMACEN SET STOCK = :STOCK");
    st.SQL().Add("WHERE ARTICULO_ = :ARTICULO AND DESGLOSE_ = :DESGLOSE AND ALMACEN_ = :ALMACEN");
    st.ParamByName("STOCK").SetFloat(cantidad);
    st.ParamByName("ARTICULO").SetString(articulo);
    st.ParamByName("DESGLOSE").SetInteger(desglose);
    st.ParamByName("ALMACEN").SetString(almacen);
    st.ExecQuery();
    st.Close();
}

// Matching on article and variant means that a variant with an older link row gets the new shop id
// in that row instead of a second one. The commit covers everything still pending in the shared
// transaction, not just the link, so this has to be the last write of an import.
void Enlazar(db::Query& query, int32_t idVariacion, const std::string& articulo, int32_t desglose) {
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("UPDATE OR INSERT INTO PS_COMBINACION (ID_COMBINACION, ARTICULO_, DESGLOSE_, PS_SINC)");
    query.SQL().Add("VALUES (:ID, :ARTICULO, :DESGLOSE, 'S') MATCHING (ARTICULO_, DESGLOSE_)");
    query.ParamByName("ID").SetInteger(idVariacion);
    query.ParamByName("ARTICULO").SetString(articulo);
    query.ParamByName("DESGLOSE").SetInteger(desglose);
    query.ExecSQL();
    query.GetTransaction().Commit();
}

}  // namespace

// Runs in numbered steps: the variation is checked and mapped to ERP codes, the article is loaded,
// and a path is chosen. Everything from the new properties to the link then happens inside one
// try. The statement and the query share a transaction, so the rollback at the end reaches the
// writes of both.
void TJsonTransform::ImportarCombinacion(const nlohmann::json& variacion, db::Query& query, net::HttpClient& cliente,
                                         const std::string& idProducto) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    const auto ini = dm.Ini();
    const std::string almacen = ini->ReadString("PrestaShop", "Almacen PrestaShop", "");
    const int tarifaImportar = ini->ReadInteger("PrestaShop", "Tarifa importar", 1);
    const bool ivaTienda = ini->ReadInteger("Woocommerce", "PreciosIvaIncl", 0) != 0;

    // 1. Refusals before anything is written.
    const std::string id = RestWC::Texto(variacion, "id");
    // The id is kept both as text, for lookups and messages, and as a number, for the link row.
    // Zero, negative and unreadable ids are refused.
    const auto idNumero = rtl::TryStrToInt(id);
    if (!idNumero || *idNumero <= 0)
        throw rtl::Exception("Error al importar la combinación: la tienda no ha indicado un ID válido (" + id + ").");
    if (dm.ExisteIdCombinacion(query, id)) throw rtl::Exception("La combinación " + id + " ya existe en Quilto ERP.");
    // A named local and not a temporary, because lista is a reference and must have something to
    // refer to when the variation has no attribute list.
    const nlohmann::json sinAtributos = nlohmann::json::array();
    const nlohmann::json& lista =
        variacion.contains("attributes") && variacion["attributes"].is_array() ? variacion["attributes"] : sinAtributos;
    if (lista.size() > 2)
        throw rtl::Exception("No es posible importar la variación " + id +
                             ": tiene más de 2 atributos y solo se admiten uno o dos.");
    std::vector<TAtributo> atributos;
    for (const auto& a : lista) {
        TAtributo t{RestWC::Texto(a, "id"), RestWC::Texto(a, "option"), {}, {}, false};
        // WooCommerce gives the id 0 to attributes defined on a single product. They have no
        // shared id, so no linked property can be found for them.
        if (t.id == "0")
            throw rtl::Exception("No es posible importar la variación debido a que la propiedad ha sido creada "
                                 "directamente desde la ficha del artículo y no tiene un ID único.");
        // Each option must be linked already; the import does not create property values.
        if (!dm.ObtenerIdValorPropiedadPorNombre(query, t.opcion, t.id))
            throw rtl::Exception("El valor " + t.opcion + " de propiedad " + t.id + " que contiene la combinación " +
                                 id + " no está asociado con Quilto ERP.");
        atributos.push_back(std::move(t));
    }
    // From here on there are one or two attributes. The later uses of atributos[0] and the
    // comparisons in Coincide depend on that.
    if (atributos.empty())
        throw rtl::Exception("No es posible importar la variación " + id + ": no tiene atributos.");
    if (almacen.empty())
        throw rtl::Exception("No es posible importar la variación " + id +
                             ": no se ha indicado el almacén (\"Almacen PrestaShop\") en la configuración.");

    // 2. The shop's terms and the ERP's values and properties.
    for (TAtributo& t : atributos) {
        // The mapping takes two steps: the option's name gives the shop's term id, and the term id
        // gives the ERP value. The property comes directly from the attribute id.
        const std::string idTermino = dm.ObtenerIdTerminoWC(cliente, rtl::StrToInt(t.id), t.opcion);
        if (!idTermino.empty()) t.valorERP = dm.ObtenerValorPropiedad(query, idTermino);
        t.propiedadERP = dm.ObtenerPropiedad(query, t.id);
    }

    // 3. The article.
    const std::string codigo = dm.ObtenerArticulo(query, idProducto);
    if (codigo.empty())
        throw rtl::Exception("Error al importar la combinación " + id + ": el producto " + idProducto +
                             " no está enlazado con ningún artículo de Quilto ERP.");
    TArticuloImportado importado;
    TArticulo& articulo = *importado.articulo;
    articulo.SetCodigo(codigo);
    if (articulo.Cargar(query) < 1)
        throw rtl::Exception("Error al importar la combinación " + id + ": el artículo " + codigo +
                             " no existe en Quilto ERP.");
    articulo.CargarAlmacenes(query);
    articulo.CargarPropiedades(query);
    for (int i = 0; i < articulo.GetPropiedades().GetNumPropiedades(); ++i)
        articulo.GetPropiedades().GetPropiedad(i)->Cargar(query);

    // 4. and 5. Presence and path.
    for (TAtributo& t : atributos) t.presente = IndicePropiedad(articulo, t.propiedadERP) >= 0;
    // True when the article holds the two properties in the opposite order to the variation: with
    // the first attribute at position 1 and the second at position 0, the test is 0 < 1. It stays
    // false unless both are present. New properties need no crossing, as step 6 appends them in
    // the variation's order.
    const bool cruzado = atributos.size() == 2 && atributos[0].presente && atributos[1].presente &&
                         IndicePropiedad(articulo, atributos[1].propiedadERP) <
                             IndicePropiedad(articulo, atributos[0].propiedadERP);
    TCamino camino;
    if (atributos.size() == 2)
        camino = atributos[0].presente && atributos[1].presente ? TCamino::PropiedadesExistentes
                                                                : TCamino::PropiedadesNuevas;
    else
        camino = atributos[0].presente ? TCamino::PropiedadExistente : TCamino::PropiedadesNuevas;

    db::Statement statement(query.GetDatabase(), query.GetTransaction());
    db::Transaction& tr = query.GetTransaction();
    try {
        // 6. New properties.
        if (camino == TCamino::PropiedadesNuevas) {
            // Adding properties changes which variants the article has, so it is allowed only
            // while there are no properties, variant values or stock movements.
            if (DatosPrevios(query, codigo) > 0)
                throw rtl::Exception("El artículo " + codigo +
                                     " ya posee propiedades/desgloses/movimientos, por lo que no se pueden añadir las "
                                     "propiedades de la combinación " + id);
            for (const TAtributo& t : atributos) {
                if (t.presente) continue;
                auto propiedad = std::make_unique<TPropiedad>();
                propiedad->SetCodigo(t.propiedadERP);
                propiedad->Cargar(query);
                articulo.GetPropiedades().Agregar(std::move(propiedad));
            }
            articulo.ActualizarCompleto(statement, query, false);
            // The variants are generated after the new properties are in place, which gives step 7
            // something to search. They are stored by the save in step 10.
            articulo.GetDesgloses().GenerarCombinaciones();
        }

        // 7. The matching variant.
        TConjuntoDesgloses& desgloses = articulo.GetDesgloses();
        TDesglose* d = nullptr;
        // The first match ends the loop. d points into the article's own list, so it is valid only
        // while the article is alive and the list is not rebuilt.
        for (int i = 0; i < desgloses.GetNumDesgloses() && !d; ++i)
            if (Coincide(*desgloses.GetDesglose(i), atributos, cruzado)) d = desgloses.GetDesglose(i);
        if (!d) {
            if (camino == TCamino::PropiedadesNuevas && atributos.size() == 1)
                throw rtl::Exception("Error al importar combinación " + id +
                                     " : el valor de la propiedad existe en la tabla de enlace pero no existe en "
                                     "Quilto ERP.");
            throw rtl::Exception("Error al importar la combinación " + id +
                                 ". No se encuentran los valores de la misma en los desgloses del artículo.");
        }

        // 8. Price.
        const double precio = Numero(variacion, "price");
        const double iva = articulo.Iva ? articulo.Iva->GetIva() : 0;
        const bool ivaERP = dm.IvaIncluidoEnPrecios(query);
        // By the order used in the call below, the two flags ask for an ERP price with VAT from a
        // shop price without it. At 21 %, a shop price of 100 becomes 121.
        const double conIva = PreciosTienda::DesdeTienda(precio, true, false, iva);
        switch (camino) {
            case TCamino::PropiedadesExistentes:
                // The conversion follows both settings, the ERP's and the shop's, and the result
                // is rounded to the configured decimals before it goes to the import tariff.
                PreciosTienda::AsignarTarifa(
                    *d, tarifaImportar,
                    Ustringsutils::Redondear(PreciosTienda::DesdeTienda(precio, ivaERP, ivaTienda, iva),
                                             dm.NDecimales()));
                break;
            case TCamino::PropiedadesNuevas:
                // When ERP prices include VAT, tariff 1 gets the price as well as the tariff
                // chosen for imports; otherwise only the chosen tariff is set.
                if (ivaERP) d->SetTarifa1(conIva);
                PreciosTienda::AsignarTarifa(*d, tarifaImportar, ivaERP ? conIva : precio);
                break;
            case TCamino::PropiedadExistente:
                d->SetTarifa1(ivaERP ? conIva : precio);
                break;
        }

        // 9. Stock.
        const bool guardado = !d->GetNuevo() && !d->NuevaCombinacion;
        // The stored rows must be loaded before AsignarStock looks for the warehouse. Without them
        // it would find none and add a second row for a warehouse that already has one.
        if (guardado) d->CargarStock(query);
        const double cantidad = Numero(variacion, "stock_quantity");
        const bool filaGuardada = AsignarStock(*d, almacen, cantidad);
        d->SetModificado(true);
        // The article's stock is worked out again from its variants, so this has to follow the new
        // quantity and precede the save.
        articulo.CalcularStockDesdeDesgloses();

        // 10. Save and link.
        const int filas = articulo.ActualizarCompleto(statement, query, true);
        // Runs only if a stored row took the quantity and the save reported a row. It comes before
        // the switch because the commits are made there.
        if (filaGuardada && filas >= 1) EscribirStockGuardado(statement, codigo, d->GetDesglose(), almacen, cantidad);
        switch (camino) {
            case TCamino::PropiedadesExistentes:
                if (filas < 1) throw rtl::Exception("No se actualizado correctamente la combinación en el artículo.");
                // The variant's number is read after the save, so the link uses the number the
                // variant was stored with.
                Enlazar(query, *idNumero, codigo, d->GetDesglose());
                break;
            case TCamino::PropiedadesNuevas:
                tr.Commit();
                if (filas >= 1) Enlazar(query, *idNumero, codigo, d->GetDesglose());
                break;
            case TCamino::PropiedadExistente:
                // With no row saved, this path undoes its work and returns without an exception
                // and without a link.
                if (filas >= 1) Enlazar(query, *idNumero, codigo, d->GetDesglose());
                else if (tr.InTransaction()) tr.Rollback();
                break;
        }
    } catch (...) {
        // A refused or failed import leaves nothing of it behind.
        if (tr.InTransaction()) tr.Rollback();
        throw;
    }
}
