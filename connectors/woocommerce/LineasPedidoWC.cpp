// The money of a WooCommerce order as ERP lines: the carriage with its VAT,
// one line per product line and per fee line. The shop sends amounts
// without tax and the taxes it charged beside them, but no VAT codes: the
// percentage is derived from the two and matched to an ERP VAT type.
#include <cmath>
#include <memory>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/core/Ustringsutils.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/PedidoCliente.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Number.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"

using nlohmann::json;

// Fills an ERP order held in memory with the carriage, product lines and fees of a shop order. The
// three parts share one path: the amount without tax and the same amount plus its taxes give a
// percentage, BuscarIva rounds it with the function below and asks the shop data module for a
// code, and a negative code stops the import with an exception. An element with two or more taxes
// goes to a separate lookup and is accepted only if the customer has the equivalence surcharge.
// The order's customer and date must therefore be set before ImportarLineasPedido runs.
float TJsonTransform::PorcentajeIvaTienda(float porcentaje, bool variasTasas) {
    const double p = Ustringsutils::AplicarPorcentaje(porcentaje, 0, 1, !variasTasas);
    return static_cast<float>(Ustringsutils::Redondear(std::fabs(p), 2));
}

namespace {

using RestWC::Texto;

// A missing or null list counts as empty, so callers loop without checking; any other type stops
// the import. The result refers into the caller's document, which must outlive it.
const json& Lista(const json& objeto, const char* clave) {
    // Static because a reference to it is returned: a local array would be gone by the time the
    // caller reads it.
    static const json vacia = json::array();
    const auto it = objeto.find(clave);
    if (it == objeto.end() || it->is_null()) return vacia;
    if (!it->is_array())
        throw rtl::Exception("El pedido " + Texto(objeto, "id") + " de WooCommerce tiene \"" + clave +
                             "\" que no es una lista.");
    return *it;
}

// A shop amount that must be a number: anything else fails the order.
double NumeroEstricto(const json& objeto, const char* clave) { return rtl::StrToFloat(Texto(objeto, clave)); }

// Sum of the "total" of the "taxes" elements; with `estricto` a total
// that is not a number fails, otherwise it counts as 0.
double SumaTasas(const json& elemento, bool estricto) {
    double suma = 0;
    for (const json& t : Lista(elemento, "taxes"))
        suma += estricto ? NumeroEstricto(t, "total") : rtl::StrToFloatDef(Texto(t, "total"), 0);
    // With taxes of 21 and 5.20 this gives 26.20; with no taxes it gives 0, which PorcentajeLinea
    // relies on to recognise an untaxed line.
    return suma;
}

std::string Dos(float p) { return rtl::FloatToStrF(p, 2); }

// The ERP VAT code for P (already the shop's percentage, not yet rounded):
// -1 when the ERP has no such type.
int32_t BuscarIva(db::Query& query, float p, bool variasTasas, float& redondeado) {
    // Handed back as well as used for the lookup, so the caller's error message can show the very
    // percentage that was searched for.
    redondeado = TJsonTransform::PorcentajeIvaTienda(p, variasTasas);
    TPrestaShopServerData& dm = *PrestaShopServerData;
    return variasTasas ? dm.ObtenerIvaConRecargo(query, redondeado) : dm.ObtenerIvaPorPorcentaje(query, redondeado);
}

// P of a product or fee line: 0 for an untaxed line, the article's own VAT
// for a free one.
float PorcentajeLinea(float t, float w, const TArticulo& articulo) {
    // The exact comparison works because w is t plus the sum of taxes, both narrowed to float: a
    // sum of 0 leaves w equal to t. A free line has no amounts to derive a rate from, so the
    // article must already be loaded here.
    if (w == t) return w == 0 ? static_cast<float>(articulo.Iva->GetIva()) : 0.0f;
    // For t = 100 and w = 121 this is 21; with a surcharge of 5.20 on top, w = 126.20 gives 26.2,
    // one figure for both taxes.
    return static_cast<float>(Ustringsutils::Redondear((w - t) / t * 100, 2));
}

// Replaces the VAT of the line's own article, so PorcentajeLinea has to read the article's rate
// before this runs. Callers set the price, and the quantity if they have one, beforehand, because
// the amounts are worked out in the last step.
void AplicarIva(db::Query& query, TLineaAlmacen& linea, int32_t codigo) {
    TIva& iva = *linea.GetArticulo().Iva;
    iva.SetCodigo(codigo);
    iva.SetIva(PrestaShopServerData->ObtenerPorcentajeIva(query, codigo));
    iva.Cargar(query);
    linea.CalcularImportes();
}

void Portes(const json& order, db::Query& query, TPedidoCliente& pedido, const std::string& id) {
    const json& envios = Lista(order, "shipping_lines");
    double t = 0, tasas = 0;
    for (const json& e : envios) {
        t += NumeroEstricto(e, "total");
        tasas += SumaTasas(e, false);
    }
    pedido.SetPortes(t);
    // Free carriage stores its amount but leaves the order's carriage VAT as it was. The check
    // also keeps t from being a zero divisor below.
    if (!(t > 0)) return;
    const double w = t + tasas;
    const float p = static_cast<float>(Ustringsutils::Redondear((w - t) / t * 100, 2));
    // Taking the first element needs no check for an empty list: t is above 0 only if at least one
    // shipping line was added up.
    const bool varias = Lista(envios[0], "taxes").size() >= 2;
    if (varias && !pedido.GetCliente().GetConRecargo())
        throw rtl::Exception("Error al importar el pedido " + id +
                             ": El envío tiene más de 1 tasa aplicada y el cliente en Quilto ERP no tiene recargo de "
                             "equivalencia activado.");
    float redondeado = 0;
    const int32_t codigo = BuscarIva(query, p, varias, redondeado);
    if (codigo < 0)
        throw rtl::Exception("Error al importar el pedido " + id + ": El IVA de los portes es " + Dos(redondeado) +
                             "% y este tipo de IVA no existe en Quilto ERP.");
    pedido.GetIvaPortes().SetCodigo(codigo);
    pedido.GetIvaPortes().SetIva(redondeado);
}

}  // namespace

// Fails in two ways: an exception for data that cannot be converted, or aceptado = false with a
// message for products that are not linked or not linked in time. In both cases the order may
// already hold the carriage and earlier lines, so the caller must not save it.
TJsonTransform::TLineasPedido TJsonTransform::ImportarLineasPedido(const json& order, db::Query& query,
                                                                   TPedidoCliente& pedido,
                                                                   const std::string& artComisiones) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    const std::string id = Texto(order, "id");
    const bool recargo = pedido.GetCliente().GetConRecargo();
    TLineasPedido r;
    Portes(order, query, pedido, id);

    bool porFecha = false;
    for (const json& item : Lista(order, "line_items")) {
        auto linea = std::make_unique<TLineaAlmacen>();
        const std::string idProducto = Texto(item, "product_id");
        if (idProducto == "0")
            throw rtl::Exception("No es posible importar el pedido " + id +
                                 ". Contiene artículos que se han eliminado de WooCommerce y no es posible detectar el "
                                 "artículo correspondiente en Quilto ERP.");
        // The order's date takes part in the lookup, and the answer's anterior flag decides below
        // whether the article is accepted for this order.
        const TPrestaShopServerData::TEnlaceProducto enlace = dm.EnlaceProducto(query, idProducto, pedido.GetFecha());
        if (!enlace.enlazado) {
            r.aceptado = false;
            r.mensaje = "El artículo con ID " + idProducto + " no está enlazado a Quilto ERP.";
            break;
        }
        // No message is set here; porFecha makes the closing block write the one about dates.
        if (!enlace.anterior) {
            r.aceptado = false;
            porFecha = true;
            break;
        }
        const std::string idVariacion = Texto(item, "variation_id");
        // Zero stands for a product without variation, and an empty id is read the same way.
        const int32_t variacion = idVariacion.empty() ? 0 : rtl::StrToInt(idVariacion);
        // The variation's row, read once: linked at all, and its variant of
        // this article.
        TPrestaShopServerData::TEnlaceCombinacion variante;
        if (variacion != 0) variante = dm.EnlaceCombinacion(query, variacion, enlace.articulo);
        if (variacion != 0 && !variante.enlazada) {
            r.aceptado = false;
            r.mensaje = "La combinación " + idVariacion + " del artículo " + idProducto + " no está enlazada a Quilto ERP.";
            break;
        }
        // The order owns the line from here on, and linea is empty. A product refused above never
        // reaches the order, as its line is dropped with the loop step.
        TLineaAlmacen& l = pedido.AgregarLinea(std::move(linea));
        TArticulo& articulo = l.GetArticulo();
        articulo.SetCodigo(enlace.articulo);
        articulo.Cargar(query);
        if (variacion != 0) {
            // A variation linked to another article has no variant here:
            // never select one by a number that is not this article's.
            const int32_t desglose = variante.desglose;
            // A negative variant number skips the search and ends in the exception below, like a
            // number the article does not have.
            const int indice = desglose < 0 ? -1 : articulo.GetDesgloses().BuscarPorNumero(desglose);
            if (indice < 0)
                throw rtl::Exception("Error al importar el pedido " + id + ": la combinación " + idVariacion +
                                     " no corresponde a ningún desglose del artículo " + articulo.GetCodigo() +
                                     " en Quilto ERP.");
            articulo.GetDesgloses().GetDesglose(indice)->Seleccionado = true;
        }

        const double q = NumeroEstricto(item, "quantity");
        // Articles sold by boxes turn shop units into boxes: 30 units with a factor of 12 give 2
        // whole boxes and a quantity of 2.5.
        if (articulo.Magnitud && articulo.Magnitud->GetPorCajas()) {
            if (articulo.GetFactor() == 0)
                throw rtl::Exception("Error al importar el pedido " + id + ": el artículo " + articulo.GetCodigo() +
                                     " se vende por cajas y su factor es 0.");
            static_cast<TLineaAlmacen&>(l).SetCajas(std::trunc(q / articulo.GetFactor()));
            l.SetCantidad(q / articulo.GetFactor());
        } else {
            l.SetCantidad(q);
        }
        // Reads the quantity back from the line, so it must follow the branch above; for articles
        // sold by boxes it counts the converted quantity, 2.5 and not 30.
        r.litros += l.GetCantidad() * articulo.GetLitros();
        l.SetConcepto(rtl::FirstUtf8Chars(Texto(item, "name"), 100));
        l.SetPrecio(NumeroEstricto(item, "price"));

        const float t = static_cast<float>(NumeroEstricto(item, "total"));
        // Tax totals are read strictly for a product without variation; for a variation, one that
        // is not a number counts as 0 and lowers the derived rate.
        const float w = static_cast<float>(t + SumaTasas(item, variacion == 0));
        const bool varias = Lista(item, "taxes").size() >= 2;
        if (varias && !recargo)
            throw rtl::Exception("Error al importar el pedido " + id + "El artículo con ID " + idProducto +
                                 " tiene más de 1 tasa aplicada y el cliente en " +
                                 (variacion == 0 ? "" : "el ") +
                                 "Quilto ERP no tiene recargo de equivalencia activado.");
        float redondeado = 0;
        // The rate comes from the line's total, not its unit price: a total of 30 with 6.30 of tax
        // gives 21%. A free line searches with the article's own rate.
        const int32_t codigo = BuscarIva(query, PorcentajeLinea(t, w, articulo), varias, redondeado);
        if (codigo < 0)
            throw rtl::Exception("Error al importar el pedido " + id + ": El artículo con ID " + idProducto +
                                 " se ha vendido con " + Dos(redondeado) +
                                 "% de IVA y este tipo de IVA no existe en Quilto ERP.");
        AplicarIva(query, l, codigo);
    }

    // Also runs after a product was refused, so an exception raised here replaces the refusal
    // message.
    for (const json& fee : Lista(order, "fee_lines")) {
        // Checked inside the loop so that an order without fees can be imported with no fee
        // article configured.
        if (artComisiones.empty())
            throw rtl::Exception("Error al importar el pedido " + id +
                                 ": No se ha especificado artículo para las comisiones del pedido en configuración.");
        TLineaAlmacen& l = pedido.AgregarLinea(std::make_unique<TLineaAlmacen>());
        l.GetArticulo().SetCodigo(artComisiones);
        l.GetArticulo().Cargar(query);
        l.SetConcepto("Comisión " + rtl::FirstUtf8Chars(Texto(fee, "name"), 100));
        l.SetPrecio(NumeroEstricto(fee, "amount"));
        // The fee's amount is both the line's price and the base of its percentage: 10 with 2.10
        // of tax gives 21%.
        const float t = static_cast<float>(NumeroEstricto(fee, "amount"));
        const float w = static_cast<float>(t + SumaTasas(fee, false));
        const bool varias = Lista(fee, "taxes").size() >= 2;
        if (varias && !recargo)
            throw rtl::Exception("Error al importar el pedido " + id +
                                 "La comisión del pedido tiene más de 1 tasa aplicada y el cliente en el Quilto ERP no "
                                 "tiene recargo de equivalencia activado.");
        float redondeado = 0;
        const int32_t codigo = BuscarIva(query, PorcentajeLinea(t, w, l.GetArticulo()), varias, redondeado);
        if (codigo < 0)
            throw rtl::Exception("Error al importar el pedido " + id + ": La comisión tiene aplicado el " +
                                 Dos(redondeado) + "% de IVA y este tipo de IVA no existe en Quilto ERP.");
        AplicarIva(query, l, codigo);
    }

    // The reasons set in the product loop lack the order's id; it is put in front here, once for
    // all of them.
    if (!r.aceptado)
        r.mensaje = "Error al importar el pedido " + id + ". " +
                    (porFecha ? std::string("Contiene artículos cuya fecha de importación a Quilto ERP es posterior a "
                                            "la fecha del pedido.")
                              : r.mensaje);
    return r;
}
