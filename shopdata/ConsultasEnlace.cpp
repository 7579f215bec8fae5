// Look-ups between ERP keys and shop ids in the connector's link tables.
#include <algorithm>
#include <climits>
#include <set>

#include "platform/rtl/Number.h"
#include "shopdata/ConsultasComun.h"
#include "shopdata/ConsultasServerData.h"

using namespace ConsultasComun;

namespace {

// The given time without its milliseconds: the link time is compared to the
// second.
rtl::TDateTime SinMilisegundos(rtl::TDateTime fecha) {
    // The milliseconds are cut, not rounded: 10:15:30.750 becomes 10:15:30.000. A link stamped
    // 10:15:30 is then not earlier than that time; with the fraction kept, it would be.
    const rtl::DateParts p = rtl::DecodeDateTime(fecha);
    return rtl::EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, 0);
}

// The file name of a path written with "/" or "\" folders.
std::string NombreFichero(const std::string& ruta) {
    // Searching for either separator finds the last of both kinds, so mixed paths work:
    // "C:\fotos/rojo.jpg" gives "rojo.jpg".
    const size_t barra = ruta.find_last_of("/\\");
    // A path that ends in a separator gives an empty name, because substr accepts a start equal to
    // the length.
    return barra == std::string::npos ? ruta : ruta.substr(barra + 1);
}

}  // namespace

// --- orders and customers ------------------------------------------------------------

bool TConsultasServerData::ExistePedido(db::Query& query, const std::string& idPedido) {
    // One read for one order; for a whole page of orders PedidosImportados saves the repeated
    // statements.
    Sentencia(query, {"SELECT ID_ORDER FROM PS_PEDIDO WHERE ID_ORDER = :ID_ORDER"});
    query.ParamByName("ID_ORDER").SetString(idPedido);
    return Abrir(query);
}

std::vector<std::string> TConsultasServerData::PedidosImportados(db::Query& query,
                                                                  const std::vector<std::string>& ids) {
    // Read by lists of a fixed length, the last one filled up with its own
    // last id, so that every list runs the same statement.
    constexpr size_t kPorLectura = 100;
    // Each id is kept both as the caller wrote it, for the answer, and as a number, for the
    // comparison. "7" and "007" are thus the same order, and each is returned in its own spelling.
    std::vector<std::pair<std::string, int64_t>> numericos;
    for (const std::string& id : ids) {
        // Parsing in 64 bits without raising lets the next line sort out both text that is no
        // number and numbers that are too large.
        const auto n = rtl::TryStrToInt64(id);
        // An id outside the 32-bit range, such as 3000000000, is dropped here and therefore
        // reported as not imported, instead of being sent to the database.
        if (n && *n >= INT32_MIN && *n <= INT32_MAX) numericos.emplace_back(id, *n);
    }
    // Gathers the hits of all the reads; a set, as the final step only asks whether a number is in
    // it.
    std::set<int64_t> importados;
    // With 250 usable ids the loop runs for 0, 100 and 200, three reads. With none it does not
    // run, so the query is left untouched and the answer is empty.
    for (size_t desde = 0; desde < numericos.size(); desde += kPorLectura) {
        std::string sql = "SELECT ID_ORDER FROM PS_PEDIDO WHERE ID_ORDER IN (";
        // Writes :I0 to :I99 in every pass, whatever the number of ids left, which keeps the text
        // of the statement identical.
        for (size_t i = 0; i < kPorLectura; ++i) sql += (i ? ", :I" : ":I") + std::to_string(i);
        sql += ")";
        query.Close();
        query.SQL().Clear();
        query.SQL().Add(sql);
        // One past the last id of this list: for 250 ids the third pass has desde 200 and hasta
        // 250.
        const size_t hasta = std::min(numericos.size(), desde + kPorLectura);
        // In that third pass, i from 0 to 49 binds the ids at 200 to 249, and from 50 on the index
        // stays at 249. The loop condition guarantees at least one id per pass, so hasta - 1 is a
        // valid index. Repeating a value in an IN list does not change the rows found.
        for (size_t i = 0; i < kPorLectura; ++i)
            query.ParamByName("I" + std::to_string(i)).SetInteger(numericos[std::min(desde + i, hasta - 1)].second);
        query.Open();
        for (query.First(); !query.Eof(); query.Next()) importados.insert(query.Fields(0).AsLargeInt());
        // Closed before the next pass replaces the statement. After the last pass it stays closed,
        // so the caller has no open result to read here.
        query.Close();
    }
    std::vector<std::string> encontrados;
    // Walking the given ids again, and not the set, keeps the caller's order, spelling and
    // repetitions.
    for (const auto& [id, n] : numericos)
        if (importados.count(n)) encontrados.push_back(id);
    return encontrados;
}

// Only the presence of the link row counts: a row that names no ERP customer still makes this
// true, while ObtenerCliente gives 0 for it.
bool TConsultasServerData::ExisteIdCliente(db::Query& query, const std::string& idCliente) {
    Sentencia(query, {"SELECT ID_CLIENT FROM PS_CLIENTE WHERE ID_CLIENT = :ID_CLIENT"});
    query.ParamByName("ID_CLIENT").SetString(idCliente);
    return Abrir(query);
}

// The 0 does not tell a customer without a link row from one whose row has no ERP customer;
// EnlaceCliente separates the two.
int32_t TConsultasServerData::ObtenerCliente(db::Query& query, const std::string& idCliente) {
    Sentencia(query, {"SELECT CLIENTE_ FROM PS_CLIENTE WHERE ID_CLIENT = :ID_CLIENT"});
    query.ParamByName("ID_CLIENT").SetString(idCliente);
    return PrimerEntero(query, 0);
}

TConsultasServerData::TEnlaceCliente TConsultasServerData::EnlaceCliente(db::Query& query,
                                                                       const std::string& idCliente) {
    Sentencia(query, {"SELECT CLIENTE_ FROM PS_CLIENTE WHERE ID_CLIENT = :ID_CLIENT"});
    query.ParamByName("ID_CLIENT").SetString(idCliente);
    TEnlaceCliente enlace;
    enlace.enlazado = Abrir(query);
    // Read only when there is a row. A linked row whose CLIENTE_ is NULL ends as enlazado true
    // with cliente 0.
    if (enlace.enlazado) enlace.cliente = query.Fields(0).AsInteger();
    return enlace;
}

// --- products and combinations ------------------------------------------------------------

bool TConsultasServerData::ExisteIdProducto(db::Query& query, const std::string& idProducto) {
    Sentencia(query, {"SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ID_PRODUCT = :ID_PRODUCT"});
    query.ParamByName("ID_PRODUCT").SetString(idProducto);
    return Abrir(query);
}

// False has two meanings, a link that is recent enough or no link at all, so it has to be read
// together with ExisteIdProducto. EnlaceProducto gives both at once.
bool TConsultasServerData::ProductoDesactualizado(db::Query& query, const std::string& idProducto,
                                                  rtl::TDateTime fecha) {
    Sentencia(query, {"SELECT ID_PRODUCT FROM PS_ARTICULO", "WHERE ID_PRODUCT = :ID_PRODUCT AND FECHA < :FECHA"});
    query.ParamByName("ID_PRODUCT").SetString(idProducto);
    query.ParamByName("FECHA").SetDateTime(SinMilisegundos(fecha));
    return Abrir(query);
}

std::string TConsultasServerData::ObtenerArticulo(db::Query& query, const std::string& idProducto) {
    Sentencia(query, {"SELECT ARTICULO_ FROM PS_ARTICULO WHERE ID_PRODUCT = :ID_PRODUCT"});
    query.ParamByName("ID_PRODUCT").SetString(idProducto);
    return PrimerTexto(query);
}

TConsultasServerData::TEnlaceProducto TConsultasServerData::EnlaceProducto(db::Query& query,
                                                                         const std::string& idProducto,
                                                                         rtl::TDateTime fecha) {
    // The date is compared by the server, as ProductoDesactualizado does: a
    // row without FECHA is not earlier.
    Sentencia(query, {"SELECT ARTICULO_, CASE WHEN FECHA < :FECHA THEN 1 ELSE 0 END AS ANTERIOR",
                      "FROM PS_ARTICULO WHERE ID_PRODUCT = :ID_PRODUCT"});
    query.ParamByName("ID_PRODUCT").SetString(idProducto);
    query.ParamByName("FECHA").SetDateTime(SinMilisegundos(fecha));
    TEnlaceProducto enlace;
    // Without a row the defaults of the struct are the answer: not linked, not earlier and no
    // article.
    if (!Abrir(query)) return enlace;
    enlace.enlazado = true;
    enlace.articulo = Texto(query.Fields(0));
    // For a NULL date the comparison in the CASE is unknown, which takes the ELSE branch and
    // yields 0.
    enlace.anterior = query.Fields(1).AsInteger() == 1;
    return enlace;
}

std::string TConsultasServerData::ObtenerIdProducto(db::Query& query, const std::string& articulo) {
    // The last row read wins; the order makes that the highest shop id.
    Sentencia(query, {"SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = :ARTICULO_",
                      "ORDER BY ID_PRODUCT ASC NULLS FIRST"});
    query.ParamByName("ARTICULO_").SetString(articulo);
    // Tested first so that moving to the last row and reading it happen only on a result that has
    // one.
    if (!Abrir(query)) return {};
    // With ids NULL, 12 and 40 the last row is 40. As the NULL ones come first, the last row is
    // NULL only when no row of the article has an id, and the text is then empty.
    query.Last();
    return Texto(query.Fields(0));
}

bool TConsultasServerData::ExisteIdCombinacion(db::Query& query, const std::string& idCombinacion) {
    Sentencia(query, {"SELECT ID_COMBINACION FROM PS_COMBINACION WHERE ID_COMBINACION = :ID_COMBINACION"});
    query.ParamByName("ID_COMBINACION").SetString(idCombinacion);
    return Abrir(query);
}

// Both keys must match, so a combination linked to another article gives -1 just like one that is
// not linked; EnlaceCombinacion tells these cases apart.
int32_t TConsultasServerData::ObtenerDesglose(db::Query& query, int32_t idCombinacion, const std::string& articulo) {
    Sentencia(query, {"SELECT DESGLOSE_ FROM PS_COMBINACION",
                      "WHERE ID_COMBINACION = :ID_COMBINACION AND ARTICULO_ = :ARTICULO_"});
    query.ParamByName("ID_COMBINACION").SetInteger(idCombinacion);
    query.ParamByName("ARTICULO_").SetString(articulo);
    return PrimerEntero(query, -1);
}

TConsultasServerData::TEnlaceCombinacion TConsultasServerData::EnlaceCombinacion(db::Query& query,
                                                                             int32_t idCombinacion,
                                                                             const std::string& articulo) {
    // The article is compared by the server, as ObtenerDesglose does.
    Sentencia(query, {"SELECT DESGLOSE_, CASE WHEN ARTICULO_ = :ARTICULO_ THEN 1 ELSE 0 END AS DEL_ARTICULO",
                      "FROM PS_COMBINACION WHERE ID_COMBINACION = :ID_COMBINACION"});
    query.ParamByName("ID_COMBINACION").SetInteger(idCombinacion);
    query.ParamByName("ARTICULO_").SetString(articulo);
    TEnlaceCombinacion enlace;
    // An unknown combination returns the defaults, enlazada false and desglose -1.
    if (!Abrir(query)) return enlace;
    enlace.enlazada = true;
    // The variant number is filled in only when the article agrees. If combination 7 belongs to
    // article "B" and "A" is asked for, the result is enlazada true with desglose -1, which shows
    // the caller a link to the wrong article.
    if (query.Fields(1).AsInteger() == 1) enlace.desglose = query.Fields(0).AsInteger();
    return enlace;
}

int32_t TConsultasServerData::ObtenerIdCombinacion(db::Query& query, int32_t desglose, const std::string& articulo) {
    // The condition on NULL keeps -1 as the only answer for a variant without a shop id; a row
    // with a NULL id would otherwise read as 0.
    Sentencia(query, {"SELECT ID_COMBINACION FROM PS_COMBINACION",
                      "WHERE DESGLOSE_ = :DESGLOSE_ AND ARTICULO_ = :ARTICULO_ AND ID_COMBINACION IS NOT NULL"});
    query.ParamByName("DESGLOSE_").SetInteger(desglose);
    query.ParamByName("ARTICULO_").SetString(articulo);
    return PrimerEntero(query, -1);
}

// --- properties and values ------------------------------------------------------------------

bool TConsultasServerData::ExisteIdPropiedad(db::Query& query, const std::string& idOpcion) {
    Sentencia(query, {"SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE ID_PRODUCT_OPTION = :ID_PRODUCT_OPTION"});
    query.ParamByName("ID_PRODUCT_OPTION").SetString(idOpcion);
    return Abrir(query);
}

std::string TConsultasServerData::ObtenerPropiedad(db::Query& query, const std::string& idOpcion) {
    Sentencia(query, {"SELECT PROPIEDAD_ FROM PS_PROPIEDAD WHERE ID_PRODUCT_OPTION = :ID_PRODUCT_OPTION"});
    query.ParamByName("ID_PRODUCT_OPTION").SetString(idOpcion);
    return PrimerTexto(query);
}

// NULL ids are not filtered here, unlike in ObtenerIdCombinacion, so 0 says that the link row
// exists but still lacks its id. Callers must take only values above 0 as an id.
int32_t TConsultasServerData::ObtenerIdPropiedad(db::Query& query, const std::string& propiedad) {
    Sentencia(query, {"SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE PROPIEDAD_ = :PROPIEDAD_"});
    query.ParamByName("PROPIEDAD_").SetString(propiedad);
    return PrimerEntero(query, -1);
}

bool TConsultasServerData::ExisteIdValorPropiedad(db::Query& query, const std::string& idValor) {
    Sentencia(query, {"SELECT ID_PRODUCT_OPTION_VALUE FROM PS_VALOR_PROP",
                      "WHERE ID_PRODUCT_OPTION_VALUE = :ID_PRODUCT_OPTION_VALUE"});
    query.ParamByName("ID_PRODUCT_OPTION_VALUE").SetString(idValor);
    return Abrir(query);
}

std::string TConsultasServerData::ObtenerValorPropiedad(db::Query& query, const std::string& idValor) {
    Sentencia(query, {"SELECT VALOR FROM PS_VALOR_PROP WHERE ID_PRODUCT_OPTION_VALUE = :ID_PRODUCT_OPTION_VALUE"});
    query.ParamByName("ID_PRODUCT_OPTION_VALUE").SetString(idValor);
    return PrimerTexto(query);
}

// The same value text may exist under several properties, for example a "Rojo" in two of them, so
// the property is part of the key.
int32_t TConsultasServerData::ObtenerIdValorPropiedad(db::Query& query, const std::string& propiedad,
                                                      const std::string& valor) {
    Sentencia(query, {"SELECT ID_PRODUCT_OPTION_VALUE FROM PS_VALOR_PROP",
                      "WHERE PROPIEDAD_ = :PROPIEDAD_ AND VALOR = :VALOR"});
    query.ParamByName("PROPIEDAD_").SetString(propiedad);
    query.ParamByName("VALOR").SetString(valor);
    return PrimerEntero(query, -1);
}

bool TConsultasServerData::ObtenerIdValorPropiedadPorNombre(db::Query& query, const std::string& valor,
                                                            const std::string& idOpcion) {
    // A shop term may carry the value with its blanks written as "_".
    std::string conGuiones = valor;
    // "Azul marino" becomes "Azul_marino". Only the given text is changed; the stored values are
    // compared as they are. For a value without blanks both parameters are equal and the second
    // condition adds nothing.
    std::replace(conGuiones.begin(), conGuiones.end(), ' ', '_');
    // The shop option id is held by PS_PROPIEDAD, so the join is what limits the values to that
    // option. The function returns only whether a row was found; the id itself can be read from
    // the first field of the query, which stays open.
    Sentencia(query, {"SELECT V.ID_PRODUCT_OPTION_VALUE FROM PS_VALOR_PROP V",
                      "JOIN PS_PROPIEDAD P ON P.PROPIEDAD_ = V.PROPIEDAD_",
                      "WHERE (V.VALOR = :VALOR OR V.VALOR = :VALOR_GUIONES)",
                      "AND P.ID_PRODUCT_OPTION = :ID_PRODUCT_OPTION"});
    query.ParamByName("VALOR").SetString(valor);
    query.ParamByName("VALOR_GUIONES").SetString(conGuiones);
    query.ParamByName("ID_PRODUCT_OPTION").SetString(idOpcion);
    return Abrir(query);
}

// --- VAT and taxes ----------------------------------------------------------------------------

bool TConsultasServerData::IvaEnlazado(db::Query& query, int32_t iva) {
    // A link row alone is not enough: one whose COD_IVA is still NULL counts as not linked.
    Sentencia(query, {"SELECT IVA_ FROM PS_IVA WHERE IVA_ = :IVA_ AND COD_IVA IS NOT NULL"});
    query.ParamByName("IVA_").SetInteger(iva);
    return AbrirReferencia(query);
}

int32_t TConsultasServerData::ObtenerGrupoImpuestos(db::Query& query, int32_t iva) {
    Sentencia(query, {"SELECT COD_IVA FROM PS_IVA WHERE IVA_ = :IVA_"});
    query.ParamByName("IVA_").SetInteger(iva);
    // NULL is answered here because it would reach the conversion as empty text and raise instead
    // of giving 0.
    if (!AbrirReferencia(query) || query.Fields(0).IsNull()) return 0;
    return rtl::StrToInt(query.Fields(0).AsString());
}

// Reads the same column as ObtenerGrupoImpuestos but returns it unconverted, so it never raises on
// a class name such as "reduced-rate".
std::string TConsultasServerData::ObtenerClaseImpuesto(db::Query& query, int32_t iva) {
    Sentencia(query, {"SELECT COD_IVA FROM PS_IVA WHERE IVA_ = :IVA_"});
    query.ParamByName("IVA_").SetInteger(iva);
    return PrimerTextoReferencia(query);
}

bool TConsultasServerData::ExisteCodIva(db::Query& query, const std::string& codIva) {
    Sentencia(query, {"SELECT IVA_ FROM PS_IVA WHERE COD_IVA = :COD_IVA"});
    query.ParamByName("COD_IVA").SetString(codIva);
    return AbrirReferencia(query);
}

int32_t TConsultasServerData::ObtenerIvaDeGrupoImpuestos(db::Query& query, int32_t grupo) {
    // COD_IVA is text: the group is compared as its decimal text, so that the
    // WooCommerce classes stored beside it never have to be converted.
    Sentencia(query, {"SELECT IVA_ FROM PS_IVA WHERE COD_IVA = :COD_IVA ORDER BY IVA_"});
    // Group 3 is looked up as "3"; a code stored as "03" would not match.
    query.ParamByName("COD_IVA").SetString(rtl::IntToStr(grupo));
    return PrimerEnteroReferencia(query, 0);
}

// The reverse of ObtenerClaseImpuesto, with the statement that ObtenerIvaDeGrupoImpuestos uses;
// only the text that is bound differs.
int32_t TConsultasServerData::ObtenerIvaDeClaseImpuesto(db::Query& query, const std::string& clase) {
    Sentencia(query, {"SELECT IVA_ FROM PS_IVA WHERE COD_IVA = :COD_IVA ORDER BY IVA_"});
    query.ParamByName("COD_IVA").SetString(clase);
    return PrimerEnteroReferencia(query, 0);
}

// --- brands, categories, images, specific prices ---------------------------------------------

std::string TConsultasServerData::ObtenerMarca(db::Query& query, const std::string& idFabricante) {
    Sentencia(query, {"SELECT MARCA_ FROM PS_MARCA WHERE ID_MANUFACTURER = :ID_MANUFACTURER ORDER BY MARCA_"});
    query.ParamByName("ID_MANUFACTURER").SetString(idFabricante);
    return PrimerTexto(query);
}

std::string TConsultasServerData::ObtenerSubfamilia(db::Query& query, int32_t idCategoria) {
    Sentencia(query, {"SELECT SUBFAMILIA_ FROM PS_CATEGORIA WHERE ID_CATEGORIA = :ID_CATEGORIA ORDER BY SUBFAMILIA_"});
    query.ParamByName("ID_CATEGORIA").SetInteger(idCategoria);
    return PrimerTexto(query);
}

int32_t TConsultasServerData::ObtenerIdImagen(db::Query& query, const std::string& rutaImagen,
                                              const std::string& articulo) {
    // For an article that is not linked the inner select yields NULL, the equality is then never
    // true and the result is -1.
    Sentencia(query, {"SELECT DECLINATION FROM PS_IMAGEN_ARTICULO",
                      "WHERE ID_PRODUCT = (SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = :ARTICULO_)",
                      // a negative id is an upload not yet attached to the product,
                      // 0 a picture recorded without its id in the shop
                      "AND NOMBRE_IMAGEN = :NOMBRE_IMAGEN AND DECLINATION > 0", "ORDER BY DECLINATION"});
    query.ParamByName("ARTICULO_").SetString(articulo);
    // The folders are ignored, so two pictures of the article with the same name in different
    // folders count as the same one.
    query.ParamByName("NOMBRE_IMAGEN").SetString(NombreFichero(rutaImagen));
    // As the statement admits only ids above 0, the -1 cannot be confused with the negative id of
    // a pending upload.
    return PrimerEntero(query, -1);
}

int32_t TConsultasServerData::ObtenerIdPrecioEspecifico(db::Query& query, int32_t oferta,
                                                        const std::string& articulo) {
    // An offer has a line per article, so both keys are needed. The condition on NULL serves as in
    // ObtenerIdCombinacion: a line without its shop id gives -1 and not 0.
    Sentencia(query, {"SELECT ID_SPECIFIC_PRICE FROM PS_PRECIOESPECIFICO",
                      "WHERE OFERTA_ = :OFERTA_ AND ARTICULO_ = :ARTICULO_ AND ID_SPECIFIC_PRICE IS NOT NULL"});
    query.ParamByName("OFERTA_").SetInteger(oferta);
    query.ParamByName("ARTICULO_").SetString(articulo);
    return PrimerEntero(query, -1);
}

// --- payment and shipping methods ---------------------------------------------------------------

int32_t TConsultasServerData::ObtenerFormaPago(db::Query& query, const std::string& modulo) {
    Sentencia(query, {"SELECT FORMAPAGO_ FROM PS_FORMAPAGO WHERE MODULE = :MODULE ORDER BY FORMAPAGO_"});
    query.ParamByName("MODULE").SetString(modulo);
    return PrimerEnteroReferencia(query, 0);
}

std::string TConsultasServerData::ObtenerFormaEnvio(db::Query& query, int32_t idTransportista) {
    // COD_ENVIO is text (WooCommerce ids live there too): compared as the
    // carrier's decimal text.
    Sentencia(query, {"SELECT FORMAENVIO_ FROM PS_FORMAENVIO WHERE COD_ENVIO = :COD_ENVIO ORDER BY FORMAENVIO_"});
    // Carrier 12 is bound as "12", so a text id such as "flat_rate" in the same column is compared
    // without being converted to a number.
    query.ParamByName("COD_ENVIO").SetString(rtl::IntToStr(idTransportista));
    return PrimerTextoReferencia(query);
}

// Shares its column with the PrestaShop carriers: an id given here as "12" finds the same row as
// carrier 12 in ObtenerFormaEnvio.
std::string TConsultasServerData::ObtenerFormaEnvioWC(db::Query& query, const std::string& idMetodoEnvio) {
    Sentencia(query, {"SELECT FORMAENVIO_ FROM PS_FORMAENVIO WHERE COD_ENVIO = :COD_ENVIO ORDER BY FORMAENVIO_"});
    query.ParamByName("COD_ENVIO").SetString(idMetodoEnvio);
    return PrimerTextoReferencia(query);
}
