// The order's lines: shipping and gift wrapping as lines when charged, and
// one line per shop order row with its article or variant, quantity,
// price, VAT, special tax, customer tariff and family discount.
#include <cmath>
#include <memory>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Tasa.h"
#include "business/core/Ustringsutils.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/masterdata/Serie.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/PedidoCliente.h"
#include "connectors/prestashop/ImportacionPedidoPS.h"
#include "connectors/prestashop/NodosXml.h"
#include "connectors/prestashop/XmlTransform.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Reporter.h"

using namespace NodosXml;
using Ustringsutils::Redondear;

namespace {

std::string Prefijo(const TImportacionPedidoPS& imp) { return "Error al importar el pedido " + imp.idPedido + ". "; }

int Decimales() { return DM().NDecimales(); }

// A new line of the order with the article of that code loaded; the
// message when the article does not exist.
TLineaAlmacen& LineaArticulo(TImportacionPedidoPS& imp, const std::string& articulo, const std::string& sinArticulo) {
    // The order takes ownership of the line before the article is loaded, and the returned
    // reference points into the order. When the load fails the line is already in it, so the
    // exception has to end the import of this order.
    TLineaAlmacen& l = imp.pedido.AgregarLinea(std::make_unique<TLineaAlmacen>());
    l.GetArticulo().SetCodigo(articulo);
    if (articulo.empty() || l.GetArticulo().Cargar(imp.query) == 0) throw rtl::Exception(Prefijo(imp) + sinArticulo);
    l.SetConcepto(l.GetArticulo().GetNombre());
    return l;
}

// Keeps the plain price and the price with special tax equal, as the starting point for lines
// priced by the shop.
void Precio(TLineaAlmacen& l, double precio) {
    l.SetPrecio(precio);
    l.PrecioConTasa = precio;
}

// Turns the shipping charge of the order's header into a line of its own, when that is configured
// and there is a charge. Otherwise the header amount stays as it is.
void LineaPortes(TImportacionPedidoPS& imp) {
    TPedidoCliente& pedido = imp.pedido;
    if (!imp.calcularPortesIva || pedido.GetPortes() <= 0) return;
    // Cleared because the same charge is about to become a line; left in place, it would count
    // twice in the order.
    pedido.SetPortes(0);
    TLineaAlmacen& l = LineaArticulo(imp, AjusteTexto("ArtPortes", ""),
                                     "El artículo seleccionado para portes no existe en Quilto ERP.");
    const double divisor = imp.ivaTransportista / 100 + 1;
    // Written as a negation so that NaN is refused along with zero and negative divisors; a rate
    // of -100% gives exactly 0. A normal case is 12.10 at 21%: 12.10 / 1.21 = 10.
    if (!(divisor > 0))
        throw rtl::Exception(Prefijo(imp) + "El IVA de los portes (" + rtl::FloatToStr(imp.ivaTransportista) +
                             "%) no es válido.");
    Precio(l, imp.portesConIva / divisor);
    l.SetCantidad(1);
    l.CalcularImportes();
    // This line has no order row behind it, so it is added to the expected count that
    // GuardarPedidoImportado compares with the order's real number of lines.
    ++imp.lineasEsperadas;
}

void LineaEnvoltorio(TImportacionPedidoPS& imp) {
    const std::string articulo = AjusteTexto("ArticuloEnvoltorioRegalo", "");
    const double conIva = Numero(imp.pedidoXml, "total_wrapping_tax_incl");
    const double sinIva = Numero(imp.pedidoXml, "total_wrapping_tax_excl");
    // Tested before the article setting, so an order without wrapping imports even when no
    // wrapping article is configured. The amount with VAT decides whether there is a line; the
    // amount without VAT is its price.
    if (conIva <= 0) return;
    if (articulo.empty())
        throw rtl::Exception(Prefijo(imp) +
                             "El artículo por defecto para envolver para regalo no ha sido seleccionado en configuración.");
    TLineaAlmacen& l = LineaArticulo(
        imp, articulo,
        "El artículo por defecto para envolver para regalo seleccionado en configuración no existe en Quilto ERP.");
    Precio(l, sinIva);
    l.SetCantidad(1);
    l.CalcularImportes();
    ++imp.lineasEsperadas;
}

// The ERP VAT code of a row.
int32_t IvaFila(TImportacionPedidoPS& imp, TLineaAlmacen& l, pugi::xml_node fila, const std::string& pid) {
    TPrestaShopServerData& dm = DM();
    // Both prices are narrowed to float, so the equality test below compares them at single
    // precision, and PorcentajeIvaFila receives the same values.
    const float sinIva = static_cast<float>(Numero(fila, "unit_price_tax_excl"));
    const float conIva = static_cast<float>(Numero(fila, "unit_price_tax_incl"));
    const std::string prefijo = "Error al importar el pedido " + imp.idPedido + ": El artículo con ID " + pid;
    // The Amazon case comes first and takes the nearest ERP rate, so it does not need an exact
    // match as the computed rate further down does. Its equal prices do not go through the 0%
    // branch either.
    if (imp.amazon)
        return dm.ObtenerIvaMasCercano(imp.query,
                                       TXmlTransform::PorcentajeIvaFila(sinIva, conIva, true, imp.idPedido, pid));
    if (sinIva == conIva) {
        const int32_t iva = dm.ObtenerIvaPorPorcentaje(imp.query, 0);
        // Only a negative code means that no such rate exists; 0 is a valid code.
        if (iva < 0)
            throw rtl::Exception(prefijo + " se ha vendido sin IVA. Es necesario crear un IVA 0% en Quilto ERP para "
                                           "importar este pedido.");
        return iva;
    }
    // The article's own VAT is used when rates are not to be worked out from the order, and for an
    // article with a special tax in either case. This relies on LineaFila not having replaced that
    // VAT yet.
    if (!imp.calcularIvaPedidos || l.GetArticulo().GetTasa())
        // The article's own VAT code, as its load just read it (NULL is 0).
        return l.GetArticulo().Iva->GetCodigo();
    // From here the rate comes from the two prices: 10 and 12.10 give 21, which must exist in the
    // ERP or the import stops.
    const float r = TXmlTransform::PorcentajeIvaFila(sinIva, conIva, false, imp.idPedido, pid);
    const int32_t iva = dm.ObtenerIvaPorPorcentaje(imp.query, r);
    if (iva < 0)
        throw rtl::Exception(prefijo + " se ha vendido con " + rtl::FloatToStr(r) +
                             "% de IVA y este tipo de IVA no existe en Quilto ERP.");
    return iva;
}

// The special tax of an article whose tax is included in the price.
void TasaFila(TImportacionPedidoPS& imp, TLineaAlmacen& l, pugi::xml_node fila) {
    const TTasa* tasa = l.GetArticulo().GetTasa();
    if (imp.amazon || !tasa || !tasa->GetTasaIncluida()) return;
    // Uses the VAT that LineaFila has just put on the article, so it must run after that step:
    // 12.10 at 21% gives a price of 10.
    const double divisor = l.GetArticulo().Iva->GetIva() / 100 + 1;
    Precio(l, Numero(fila, "unit_price_tax_incl") / divisor);
    // A series without special taxes still keeps the price recalculated above; only the tax
    // amounts are skipped.
    if (!imp.pedido.GetSerie().GetTasas()) return;
    l.AplicarTasa();
    double importe = 0;
    if (l.GetImporteTasa() != 0) {
        // An amount per unit takes precedence over a percentage. An amount of 0.50 on 4 units
        // gives 2; a 5% tax on a price of 10 and 4 units also gives 2. Both need the quantity to
        // be set already.
        importe = l.GetImporteTasa() * l.GetCantidad();
    } else if (l.GetPorcentajeTasa() != 0) {
        importe = l.GetPrecio() * l.GetPorcentajeTasa() / 100 * l.GetCantidad();
    } else {
        l.SetImpIvaTasas(0);
        l.SetImpRecargoTasas(0);
    }
    l.SetImporteTasas(importe);
}

// `desglose`: the ERP variant the row's combination is linked to for this
// article (-1 none), when `combinacion` is not 0.
void LineaFila(TImportacionPedidoPS& imp, pugi::xml_node fila, const std::string& pid, int32_t combinacion,
               int32_t desglose, const std::string& codigo) {
    // The order of the steps matters: quantity before the special tax, which multiplies by it; the
    // row's VAT before the special tax and the customer tariff, which divide by it; and the line
    // amounts last.
    TPrestaShopServerData& dm = DM();
    TPedidoCliente& pedido = imp.pedido;
    TLineaAlmacen& l = pedido.AgregarLinea(std::make_unique<TLineaAlmacen>());
    TArticulo& articulo = l.GetArticulo();
    articulo.SetCodigo(codigo);
    if (articulo.Cargar(imp.query) == 0)
        throw rtl::Exception(Prefijo(imp) + "El artículo " + codigo + " enlazado con el ID " + pid +
                             " no existe en Quilto ERP.");

    TDesglose* variante = nullptr;
    if (combinacion != 0) {
        const int k = articulo.GetDesgloses().BuscarPorNumero(desglose);
        // Covers a combination linked to a variant of some other article (desglose below 0) as
        // well as a variant number this article does not have.
        if (desglose < 0 || k < 0)
            throw rtl::Exception(Prefijo(imp) + "La combinación " + std::to_string(combinacion) + " del artículo " +
                                 pid + " está enlazada con un desglose que el artículo " + codigo +
                                 " no tiene en Quilto ERP.");
        variante = articulo.GetDesgloses().GetDesglose(k);
        // This mark on the line's own article is how the chosen variant is recorded; the method
        // stores it nowhere else.
        variante->Seleccionado = true;
    }

    const double cantidad = Numero(fila, "product_quantity");
    if (articulo.Magnitud && articulo.Magnitud->GetPorCajas()) {
        const double factor = articulo.GetFactor();
        if (!(factor > 0))
            throw rtl::Exception(Prefijo(imp) + "El artículo " + codigo +
                                 " se vende por cajas y su factor de venta no es válido (" +
                                 rtl::FloatToStr(factor) + ").");
        // The shop counts units and the line counts boxes: 30 units at a factor of 12 give a
        // quantity of 2.5 and 2 whole boxes. The factor check above keeps zero, negative and NaN
        // out of this division.
        const double cajas = cantidad / factor;
        l.SetCajas(std::trunc(cajas));
        l.SetCantidad(cajas);
    } else {
        l.SetCantidad(cantidad);
    }
    // Adds up over all the rows and uses the converted quantity, so for an article sold by boxes
    // the litres are counted per box. The total ends up in the order's observations.
    imp.litros += l.GetCantidad() * articulo.GetLitros();
    // Cut by characters and not by bytes, so an accented letter at the limit is not split.
    l.SetConcepto(rtl::FirstUtf8Chars(Texto(fila, "product_name"), 100));
    // The shop's price to its six decimals, of a combination as of a
    // product: rounded here, the order's total would part from the one the
    // shop charged.
    Precio(l, Numero(fila, "unit_price_tax_excl"));

    const int32_t iva = IvaFila(imp, l, fila, pid);
    // Replaces the article's VAT on this line only after IvaFila has finished, since that function
    // may return the article's original code.
    articulo.Iva->SetCodigo(iva);
    articulo.Iva->SetIva(dm.ObtenerPorcentajeIva(imp.query, iva));
    articulo.Iva->Cargar(imp.query);
    TasaFila(imp, l, fila);

    const TCliente& cliente = pedido.GetCliente();
    // The customer's tariff overrides the shop's price, including one that TasaFila has adjusted.
    if (imp.aplicarTarifaCliente && !cliente.GetTarifa().empty()) {
        double p = articulo.ObtenerPrecioTarifa(imp.sentencia, cliente.GetTarifa(), variante, false,
                                                cliente.GetIncremento());
        const TConfigAlmacen* config = dm.ConfigAlmacen();
        // A missing configuration is treated as prices with VAT included: 12.10 at 21% becomes
        // 10.00.
        if (!config || config->FIvaIncPrecios) p = Redondear(p / (articulo.Iva->GetIva() / 100 + 1), Decimales());
        l.SetPrecio(p);
    }
    // The customer's discount applies only to articles of the configured family, and only when it
    // is above 0.
    if (!imp.dtoFamilia.empty() && articulo.Familia && articulo.Familia->GetCodigo() == imp.dtoFamilia &&
        cliente.GetDto() > 0)
        l.SetDto(cliente.GetDto());
    l.CalcularImportes();
}

}  // namespace

float TXmlTransform::PorcentajeIvaFila(float sinIva, float conIva, bool amazon, const std::string& idPedido,
                                       const std::string& idProducto) {
    const float r = (conIva - sinIva) / sinIva * 100;
    // The division comes first and is judged afterwards: in floating point a zero price yields
    // infinity or NaN instead of stopping the program, and either is refused here with the prices
    // in the message.
    if (sinIva == 0 || !std::isfinite(r))
        throw rtl::Exception("Error al importar el pedido " + idPedido + ": El artículo con ID " + idProducto +
                             " tiene precio sin IVA " + rtl::FloatToStr(sinIva) + " y con IVA " +
                             rtl::FloatToStr(conIva) + "; no se puede calcular su tipo de IVA.");
    if (amazon) {
        // Written with two decimals, the last one dropped.
        std::string texto = rtl::FloatToStrF(r, 2);
        // Dropping the digit truncates instead of rounding: 20.98 becomes 20.9, where rounding
        // would give 21.0.
        texto.pop_back();
        return static_cast<float>(Redondear(rtl::StrToFloat(texto), 1));
    }
    // Rounds in two steps, to two decimals and then to one. Prices of 16.52 and 19.99 give about
    // 21.0048, then 21.00, then 21.0, so the cents lost in the shop's prices do not hide the rate.
    const float dosDecimales = static_cast<float>(Redondear(r, 2));
    return static_cast<float>(Ustringsutils::AplicarPorcentaje(Redondear(dosDecimales, 1), 0, 1, true));
}

// Fills the order with its lines and leaves in lineasEsperadas how many there should be. That
// figure comes from the XML and not from the lines created, which is what gives the comparison at
// save time its value.
void TXmlTransform::ImportarLineasPedido(TImportacionPedidoPS& imp) {
    TPrestaShopServerData& dm = DM();
    const pugi::xml_node filas = imp.pedidoXml.child("associations").child("order_rows");
    imp.lineasEsperadas = 0;
    for (pugi::xml_node f : filas.children("order_row")) {
        (void)f;
        ++imp.lineasEsperadas;
    }
    // These two calls add to lineasEsperadas, so they must follow the count above, which starts
    // again from 0. It also puts shipping and wrapping ahead of the article lines.
    LineaPortes(imp);
    LineaEnvoltorio(imp);

    for (pugi::xml_node fila : filas.children("order_row")) {
        rtl::ProcessMessages();
        const std::string pid = Id(fila, "product_id");
        const TPrestaShopServerData::TEnlaceProducto enlace = dm.EnlaceProducto(imp.query, pid, imp.fecha);
        if (!enlace.enlazado)
            throw rtl::Exception(Prefijo(imp) + "El artículo con ID " + pid + " no está enlazado a Quilto ERP.");
        // A product linked after the order's date is refused even though its link exists, so old
        // orders cannot be imported against later links.
        if (!enlace.anterior)
            throw rtl::Exception(Prefijo(imp) +
                                 "Contiene artículos cuya fecha de importación a Quilto ERP es posterior a la fecha "
                                 "del pedido.");
        const std::string idCombinacion = Id(fila, "product_attribute_id");
        // PrestaShop sends 0 for a product sold without a combination. The lookup is then skipped
        // and LineaFila ignores the variant number.
        const int32_t combinacion = rtl::StrToInt(idCombinacion);
        // The combination's row, read once: linked at all, and its variant
        // of this article.
        TPrestaShopServerData::TEnlaceCombinacion variante;
        if (combinacion != 0) {
            variante = dm.EnlaceCombinacion(imp.query, combinacion, enlace.articulo);
            // Passes when the combination is linked at all. Whether its variant belongs to this
            // article is settled in LineaFila.
            if (!variante.enlazada)
                throw rtl::Exception(Prefijo(imp) + "La combinación " + idCombinacion + " del artículo " + pid +
                                     " no está enlazada a Quilto ERP.");
        }
        LineaFila(imp, fila, pid, combinacion, variante.desglose, enlace.articulo);
    }
}
