#include "shopdata/PedidoTienda.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "business/core/Ustringsutils.h"
#include "business/receivables/AnticipoVentaCobro.h"
#include "business/masterdata/Serie.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/PedidoCliente.h"
#include "platform/rtl/Exception.h"
#include "shopdata/TextosERP.h"

bool TPedidoTienda::TAnticipo::Difiere() const { return std::fabs(pagado - total) >= 0.005; }

bool TPedidoTienda::AjustarTextos(TPedidoCliente& pedido, db::Query& query) {
    TTextosERP textos;
    textos.Agregar("SALIDAALMACEN", "OBSERVACIONES", [&]() -> const std::string& { return pedido.GetObservaciones(); },
                   [&](const std::string& v) { pedido.SetObservaciones(v); });
    textos.AgregarDireccion("SALIDAALMACEN", pedido.GetDireccionEnvio());
    // The buyer as the order's own columns keep it: a guest's data, given by
    // the shop, go nowhere else.
    TCliente& c = pedido.GetCliente();
    auto cliente = [&](const char* columna, const std::string& (TCliente::*leer)() const,
                       void (TCliente::*escribir)(const std::string&)) {
        textos.Agregar("SALIDAALMACEN", columna, [&c, leer]() -> const std::string& { return (c.*leer)(); },
                       [&c, escribir](const std::string& v) { (c.*escribir)(v); });
    };
    cliente("NOMCLI", &TCliente::GetNombre, &TCliente::SetNombre);
    cliente("NOMCOMERCIALCLI", &TCliente::GetNomComercial, &TCliente::SetNomComercial);
    cliente("NIFCLI", &TCliente::GetNIF, &TCliente::SetNIF);
    cliente("DIRECCIONCLI", &TCliente::GetDireccion, &TCliente::SetDireccion);
    cliente("CPOSTALCLI", &TCliente::GetCPostal, &TCliente::SetCPostal);
    cliente("POBLACIONCLI", &TCliente::GetPoblacion, &TCliente::SetPoblacion);
    cliente("PROVINCIACLI", &TCliente::GetProvinciaTexto, &TCliente::SetProvincia);
    for (int i = 0; i < pedido.GetNumLineas(); ++i) {
        TLineaAlmacen& l = pedido.GetLinea(i);
        textos.Agregar("LINEASALIDA", "CONCEPTO", [&l]() -> const std::string& { return l.GetConcepto(); },
                       [&l](const std::string& v) { l.SetConcepto(v); });
        textos.Agregar("LINEASALIDA", "COMENTARIO", [&l]() -> const std::string& { return l.GetComentario(); },
                       [&l](const std::string& v) { l.SetComentario(v); });
    }
    return textos.Ajustar(query);
}

std::string TPedidoTienda::TextoAjustado(const std::string& idPedido) {
    return "Pedido " + idPedido +
           ": sus observaciones, sus líneas, su dirección de envío o los datos de su cliente llevaban caracteres "
           "que Quilto ERP no puede guardar; se han guardado con \"?\" en su lugar.";
}

TPedidoTienda::TAnticipo TPedidoTienda::AgregarAnticipo(TPedidoCliente& pedido, double pagadoTienda,
                                                        int32_t concepto, bool limitarAlTotal) {
    TAnticipo r;
    r.total = Ustringsutils::Redondear(pedido.GetTotal(), 2);
    r.pagado = Ustringsutils::Redondear(pagadoTienda, 2);
    r.aplicado = std::min(r.pagado, r.total);
    const double importe = limitarAlTotal ? r.aplicado : r.pagado;
    if (importe <= 0) {
        r.aplicado = 0;
        return r;
    }

    // Of the kind the loads make (the installed one), as the order's reload
    // after its insert keeps this object instead of reading it back.
    std::unique_ptr<TAnticipoVentaCobro> anticipo;
    if (TAnticipoVenta::HayFabrica()) {
        std::unique_ptr<TAnticipoVenta> hecho = TAnticipoVenta::Crear();
        if (auto* cobro = dynamic_cast<TAnticipoVentaCobro*>(hecho.get())) {
            hecho.release();
            anticipo.reset(cobro);
        }
    }
    if (!anticipo) anticipo = std::make_unique<TAnticipoVentaCobro>();
    // Stored and served in the order's one save.
    anticipo->Vencimiento().UsosEnUnaTransaccion();
    // The advance's source document is a copy of the order as it stands,
    // not yet served; the order's insert puts itself in its place once it
    // has its number.
    auto copia = std::make_unique<TSalidaAlmacen>();
    copia->Asignar(pedido);
    copia->SetTipo(pedido.GetTipo());
    copia->SetServido(0);
    TSalidaAlmacen* origen = copia.get();
    anticipo->SetDocumento(origen, std::move(copia));
    anticipo->Vencimiento().SetImporte(importe);
    anticipo->Vencimiento().SetFecha(pedido.GetFecha());
    anticipo->Vencimiento().GetCliente().SetCodigo(pedido.GetCliente().GetCodigo());
    anticipo->SetConceptoCartera(concepto);
    pedido.AgregarAnticipo(std::move(anticipo));
    pedido.SetAnticipo(r.aplicado);
    pedido.SetAnticipoTotal(r.aplicado);
    return r;
}

bool TPedidoTienda::AjustarTotal(TPedidoCliente& pedido, double cobrado) {
    const int64_t objetivo = std::llround(cobrado * 100);
    auto centimos = [&pedido] {
        pedido.CalcularTotales();
        return std::llround(pedido.GetTotal() * 100);
    };
    const int64_t diferencia = objetivo - centimos();
    if (diferencia == 0) return true;
    const int n = pedido.GetNumLineas();
    if (std::llabs(diferencia) > n + 1) return false;

    std::vector<int> orden(static_cast<size_t>(n));
    std::iota(orden.begin(), orden.end(), 0);
    auto importe = [&pedido](int i) {
        TLineaAlmacen& l = pedido.GetLinea(i);
        return std::fabs(l.GetCantidad() * l.GetPrecio());
    };
    std::stable_sort(orden.begin(), orden.end(), [&](int a, int b) { return importe(a) > importe(b); });
    for (int i : orden) {
        TLineaAlmacen& l = pedido.GetLinea(i);
        const double q = l.GetCantidad();
        const double original = l.GetPrecio();
        if (q == 0) continue;
        // The total grows with the price on a line of positive quantity and
        // falls on a negative one: search on the side that moves it up.
        const double signo = q > 0 ? 1 : -1;
        auto nivel = [&](double precio) {
            l.SetPrecio(precio);
            return static_cast<double>(centimos()) * signo;
        };
        const double meta = static_cast<double>(objetivo) * signo;
        const double paso = static_cast<double>(std::llabs(diferencia) + 1) * 0.01 / std::fabs(q);
        double bajo = original - paso, alto = original + paso;
        if (!(nivel(bajo) < meta && nivel(alto) >= meta)) {
            nivel(original);
            continue;
        }
        for (int k = 0; k < 80 && alto - bajo > 1e-12; ++k) {
            const double medio = (bajo + alto) / 2;
            (nivel(medio) >= meta ? alto : bajo) = medio;
        }
        if (nivel(alto) == meta) return true;
        nivel(original);
    }
    return false;
}

void TPedidoTienda::Guardar(TPedidoCliente& pedido, db::Query& query, db::Statement& sentencia, bool servir,
                            const std::function<void()>& enlazar, bool clienteCargado) {
    db::Transaction& tr = query.GetTransaction();
    try {
        if (!tr.InTransaction()) tr.StartTransaction();
        if (pedido.Insertar(sentencia) < 1) throw rtl::Exception("No se ha insertado el pedido.");
        // The order's insert writes none of the customer's rows (nor do the
        // triggers of the tables it writes), so the customer the caller
        // loaded is still the stored one.
        if (clienteCargado) pedido.ClienteYaCargado();
        // The insert has just numbered it from the series' counter.
        pedido.RecienInsertado();
        pedido.Cargar(query);
        // The order's insert or its reload has found its customer in this
        // transaction: the delivery note made from it takes that.
        pedido.ClienteLeido();
        // The link goes in before the serving's commit, so that the order,
        // its delivery note and its link are committed together.
        enlazar();
        if (servir) {
            // The reload keeps (or has read again) the series the insert
            // numbered the order from, in this transaction; nothing since
            // writes its row.
            pedido.SerieAlDia();
            pedido.GenerarAlbaran(query, sentencia);
            pedido.SerieAlDia(false);
        }
        // Serving commits; an order with nothing to serve, or not served,
        // is committed here.
        if (tr.InTransaction()) tr.Commit();
    } catch (...) {
        pedido.SerieAlDia(false);
        if (tr.InTransaction()) tr.Rollback();
        throw;
    }
}

void TPedidoTienda::Enlazar(db::Query& query, const TPedidoCliente& pedido, int64_t idPedido) {
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("INSERT INTO PS_PEDIDO (ID_ORDER,TIPO,SERIE_,NUMERO_,REFERENCIA) "
                    "VALUES (:idorder,:tipo,:serie_,:numero_,:referencia)");
    query.ParamByName("idorder").SetInteger(idPedido);
    query.ParamByName("tipo").SetInteger(pedido.GetTipo());
    query.ParamByName("serie_").SetInteger(pedido.GetSerie().GetCodigo());
    query.ParamByName("numero_").SetInteger(pedido.GetNumero());
    query.ParamByName("referencia").SetString("");
    query.ExecSQL();
}

std::string TPedidoTienda::TextoServido(bool servido) {
    return servido ? "El pedido se sirve a albarán (configuración adicional del módulo)"
                   : "El pedido no se sirve a albarán (configuración adicional del módulo)";
}
