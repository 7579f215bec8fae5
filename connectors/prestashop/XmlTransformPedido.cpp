// The entry of the order import: settings, the checks, the customer and
// the header. The lines and the save follow in their own files.
#include <cmath>
#include <memory>
#include <mutex>

#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "business/masterdata/FormaEnvio.h"
#include "business/masterdata/FormaPago.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Serie.h"
#include "business/catalogue/Almacen.h"
#include "business/sales/PedidoCliente.h"
#include "connectors/prestashop/ImportacionPedidoPS.h"
#include "connectors/prestashop/NodosXml.h"
#include "connectors/prestashop/XmlTransform.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"
#include "shopdata/ClienteTienda.h"
#include "shopdata/CuentasPedidoTienda.h"

using namespace NodosXml;

namespace {

void LeerAjustes(TImportacionPedidoPS& imp) {
    imp.serie = AjusteTexto("Serie PrestaShop", "");
    imp.almacen = AjusteTexto("Almacen PrestaShop", "");
    imp.noServir = Ajuste("No servir pedidos", 0) != 0;
    imp.litrosObservaciones = Ajuste("Litros Observaciones", 0) != 0;
    imp.aplicarTarifaCliente = Ajuste("Aplicar Tarifa Cliente", 0) != 0;
    imp.aplicarFormaPago = Ajuste("Aplicar Forma Pago", 0) != 0;
    imp.dtoFamilia = AjusteTexto("DtoFamilia", "");
    imp.calcularIvaPedidos = Ajuste("Calcular IVA Pedidos", 0) != 0;
    imp.calcularPortesIva = Ajuste("Calcular Portes IVA", 0) != 0;
    imp.actualizarDatosCliente = Ajuste("ActualizarDatosCliente", 0) != 0;
    imp.conceptoCobro = AjusteTexto("ConceptoCobro", "");
    imp.verificarClientes = Ajuste("VerificarClientes", 0) != 0;
}

std::string Prefijo(const TImportacionPedidoPS& imp) { return "Error al importar el pedido " + imp.idPedido + ". "; }

// The linked ERP customer updated from the order's delivery address (in
// the order's transaction).
void ActualizarClienteEnlazado(TImportacionPedidoPS& imp, const std::string& idCliente) {
    TCliente cliente;
    cliente.Limpiar();
    cliente.SetCodigo(imp.clienteEnlazado ? imp.codigoClienteEnlazado : DM().ObtenerCliente(imp.query, idCliente));
    cliente.Cargar(imp.query);
    pugi::xml_document doc;
    LeerCompartido("addresses/" + Id(imp.pedidoXml, "id_address_delivery"), doc);
    const pugi::xml_node direccion = doc.child("prestashop").child("address");
    if (!direccion) throw rtl::Exception(Prefijo(imp) + "La tienda no ha devuelto la dirección de entrega.");
    const bool ajustado = TXmlTransform::ActualizarCliente(direccion, imp.query, cliente);
    imp.registros.emplace_back(3, "Cliente " + std::to_string(cliente.GetCodigo()) +
                                      " actualizado correctamente en Quilto ERP.");
    if (ajustado) imp.registros.emplace_back(1, TClienteTienda::TextoAjustado(cliente.GetCodigo()));
}

void PasoCliente(TImportacionPedidoPS& imp) {
    TPrestaShopServerData& dm = DM();
    const std::string idCliente = Id(imp.pedidoXml, "id_customer");
    const TPrestaShopServerData::TEnlaceCliente enlace = dm.EnlaceCliente(imp.query, idCliente);
    const bool enlazado = enlace.enlazado;
    imp.clienteEnlazado = enlazado;
    imp.codigoClienteEnlazado = enlace.cliente;
    if (!enlazado) {
        pugi::xml_document doc;
        LeerCompartido("customers/" + idCliente, doc);
        const pugi::xml_node clienteShop = doc.child("prestashop").child("customer");
        if (!clienteShop) throw rtl::Exception(Prefijo(imp) + "La tienda no ha devuelto el cliente " + idCliente + ".");
        if (imp.verificarClientes) {
            TClienteTienda::TOcupado ocupado;
            const int32_t codigo =
                TClienteTienda::BuscarLibre(imp.query, idCliente, Texto(clienteShop, "email"),
                                            TXmlTransform::ObtenerNIFDireccionFactura(imp.pedidoXml), ocupado);
            if (codigo < 1 && ocupado.cliente > 0)
                dm.EscribirLog(1, true, "Sistema", "-",
                               "El cliente " + std::to_string(ocupado.cliente) +
                                   " de Quilto ERP coincide con el cliente " + idCliente +
                                   " de la tienda pero ya está enlazado con el cliente " +
                                   std::to_string(ocupado.idClienteTienda) + "; se crea un cliente nuevo.");
            if (codigo >= 1) {
                imp.clienteEncontrado = true;
                TClienteTienda::Enlazar(imp.query, rtl::StrToInt(idCliente), codigo);
                imp.registros.emplace_back(3, "Cliente con código " + std::to_string(codigo) +
                                                  " añadido a la tabla de enlace correctamente.");
            }
        }
        if (!imp.clienteEncontrado) {
            TCliente nuevo;
            nuevo.Limpiar();
            const bool ajustado = TXmlTransform::InsertarClienteTienda(clienteShop, imp.cliente, imp.query, nuevo);
            imp.registros.emplace_back(3, "Cliente " + std::to_string(nuevo.GetCodigo()) +
                                              " añadido correctamente a Quilto ERP.");
            if (ajustado) imp.registros.emplace_back(1, TClienteTienda::TextoAjustado(nuevo.GetCodigo()));
        }
    }
    if (imp.actualizarDatosCliente && (enlazado || imp.clienteEncontrado)) ActualizarClienteEnlazado(imp, idCliente);
}

void Cabecera(TImportacionPedidoPS& imp) {
    TPrestaShopServerData& dm = DM();
    TPedidoCliente& pedido = imp.pedido;
    const pugi::xml_node x = imp.pedidoXml;

    imp.fecha = rtl::StrToDateTime(rtl::Trim(Texto(x, "date_add")));
    pedido.SetFecha(imp.fecha);
    pedido.GetSerie().SetCodigo(rtl::StrToInt(imp.serie));
    // Nothing the import writes before the order's insert touches the
    // series or the customer rows read here: the insert takes the customer
    // read (the series it reads again for the number, as another program
    // may move the counter meanwhile).
    if (pedido.GetSerie().Cargar(imp.query) > 0) pedido.SerieLeida();
    pedido.GetAlmacen().SetCodigo(imp.almacen);

    const int32_t codigo =
        imp.clienteEnlazado ? imp.codigoClienteEnlazado : dm.ObtenerCliente(imp.query, Id(x, "id_customer"));
    if (codigo == 0)
        throw rtl::Exception("Error al importar el pedido " + imp.idPedido +
                             ". El cliente no se ha importado correctamente.");
    TCliente& cliente = pedido.GetCliente();
    cliente.SetCodigo(codigo);
    // The customer row the order takes (not its addresses, contacts or
    // remarks: the order writes none of them back).
    if (cliente.CargarFicha(imp.query) > 0) pedido.ClienteLeido();
    if (imp.aplicarTarifaCliente && imp.dtoFamilia.empty() && cliente.GetDto() > 0) pedido.SetPorDto(cliente.GetDto());

    if (imp.aplicarFormaPago) {
        if (cliente.GetFormaPago().GetCodigo() != 0) pedido.GetFormaPago().Asignar(cliente.GetFormaPago());
    } else {
        const int32_t formaPago = dm.ObtenerFormaPago(imp.query, Texto(x, "module"));
        if (formaPago >= 1) {
            pedido.GetFormaPago().SetCodigo(static_cast<int16_t>(formaPago));
            pedido.GetFormaPago().Cargar(imp.query);
            imp.anticipo = TClienteTienda::FormaPagoEsAnticipo(imp.query, formaPago);
        }
    }

    const std::string formaEnvio = dm.ObtenerFormaEnvio(imp.query, Entero(x, "id_carrier"));
    if (!formaEnvio.empty()) {
        pedido.GetFormaEnvio().SetCodigo(formaEnvio);
        pedido.GetFormaEnvio().Cargar(imp.query);
    }
    pedido.SetReferencia(Texto(x, "reference") + "-" + imp.idPedido);

    // On the module's reading client: a pass of many orders goes on over
    // its one kept-alive connection.
    std::unique_ptr<TDireccionEnvio> envio;
    {
        std::lock_guard<std::mutex> lock(dm.FMutexIdHTTP);
        envio = dm.ObtenerDireccionEnvio(dm.IdHTTP, Id(x, "id_address_delivery"));
    }
    pedido.GetDireccionEnvio().Asignar(*envio);

    imp.totalPagado = Numero(x, "total_paid_tax_incl");
    imp.portesSinIva = Numero(x, "total_shipping_tax_excl");
    imp.portesConIva = Numero(x, "total_shipping_tax_incl");
    imp.ivaTransportista = Numero(x, "carrier_tax_rate");
    imp.descuentos = Numero(x, "total_discounts_tax_incl");
    if (imp.descuentos != 0) {
        const double suma = imp.totalPagado + imp.descuentos;
        if (suma == imp.descuentos) {
            pedido.SetPorDto(100);
        } else {
            // Products worth nothing (or less) before the discount leave the
            // percentage undefined: refused rather than stored as such.
            const double base = suma - imp.portesConIva;
            const double porcentaje = base > 0 ? imp.descuentos * 100 / base : NAN;
            if (!std::isfinite(porcentaje))
                throw rtl::Exception(Prefijo(imp) + "No se puede calcular el porcentaje de descuento (descuentos " +
                                     rtl::FloatToStr(imp.descuentos) + ", pagado " +
                                     rtl::FloatToStr(imp.totalPagado) + ", portes " +
                                     rtl::FloatToStr(imp.portesConIva) + ").");
            pedido.SetPorDto(porcentaje);
        }
    }
    pedido.SetTotal(imp.totalPagado);
    pedido.SetSubtotal(Numero(x, "total_paid_tax_excl"));
    pedido.SetPortes(pedido.GetPorDto() == 100 ? 0 : imp.portesSinIva);
    if (imp.portesConIva != 0 && imp.portesSinIva != imp.portesConIva) {
        const int32_t iva = dm.ObtenerIvaPorPorcentaje(imp.query, static_cast<float>(imp.ivaTransportista));
        if (iva < 0)
            throw rtl::Exception(Prefijo(imp) + "El IVA de los portes no existe en Quilto ERP (" +
                                 rtl::FloatToStr(imp.ivaTransportista) + "%).");
        if (iva != 0) {
            pedido.GetIvaPortes().SetCodigo(iva);
            pedido.GetIvaPortes().SetIva(imp.ivaTransportista);
        }
    }
    imp.amazon = Texto(x, "module") == "amazon";
}

// A figure of the document for the check of its sums: one that is missing
// or not a number is not a number there.
double Cifra(pugi::xml_node registro, const char* campo) {
    const auto v = rtl::TryStrToFloat(rtl::Trim(Texto(registro, campo)));
    return v ? *v : NAN;
}

// The order refused before anything is written when its own figures do not
// hold together: the rows (their total with tax or, without it, the unit
// price with tax by the quantity), carriage, gift wrapping and discounts
// against what the shop says was paid.
void ComprobarCuentas(const TImportacionPedidoPS& imp) {
    const pugi::xml_node x = imp.pedidoXml;
    TCuentasPedidoTienda c;
    for (pugi::xml_node fila : x.child("associations").child("order_rows").children("order_row")) {
        TCuentasPedidoTienda::TLinea l;
        l.cantidad = Cifra(fila, "product_quantity");
        l.importe = rtl::Trim(Texto(fila, "total_price_tax_incl")).empty()
                        ? Cifra(fila, "unit_price_tax_incl") * l.cantidad
                        : Cifra(fila, "total_price_tax_incl");
        c.lineas.push_back(l);
    }
    c.cargos.push_back({"los portes (total_shipping_tax_incl)", Cifra(x, "total_shipping_tax_incl")});
    c.cargos.push_back({"el envoltorio para regalo (total_wrapping_tax_incl)", Cifra(x, "total_wrapping_tax_incl")});
    c.descuentos = Cifra(x, "total_discounts_tax_incl");
    c.total = Cifra(x, "total_paid_tax_incl");
    c.nombreDescuentos = "los descuentos (total_discounts_tax_incl)";
    c.nombreTotal = "el total pagado (total_paid_tax_incl)";
    const std::string descuadre = c.Descuadre();
    if (!descuadre.empty())
        throw rtl::Exception("Error al importar el pedido " + imp.idPedido + ": " + descuadre);
}

}  // namespace

void TXmlTransform::ImportarPedido(pugi::xml_node pedidoXml, db::Query& query, TPedidoCliente& pedido,
                                   bool comprobado) {
    TImportacionPedidoPS imp(pedidoXml, query, pedido);
    LeerAjustes(imp);
    // Its own client, joined to the module: its kept-alive connection to the
    // shop and the wait of the window that runs the import, if any.
    DM().UnirCliente(imp.cliente);
    db::Transaction& tr = query.GetTransaction();
    try {
        imp.idPedido = Id(pedidoXml, "id");
        if (!comprobado && DM().ExistePedido(query, imp.idPedido))
            throw rtl::Exception("El pedido " + imp.idPedido +
                                 " ya ha sido importado a Quilto ERP con anterioridad.");
        if (imp.serie.empty() || imp.almacen.empty())
            throw rtl::Exception(
                "Error al importar pedidos: la serie o almacén por defecto no están asignados en el Tendalia.");
        ComprobarCuentas(imp);
        PasoCliente(imp);
        Cabecera(imp);
        ImportarLineasPedido(imp);
        GuardarPedidoImportado(imp);
    } catch (...) {
        // Nothing of a failed import stays: its customer, links and order
        // go with it, and the next pass starts again from the shop.
        if (tr.InTransaction()) tr.Rollback();
        throw;
    }
    for (const auto& [nivel, mensaje] : imp.registros)
        DM().EscribirLog(static_cast<uint8_t>(nivel), nivel != 2, nivel != 2 ? "Sistema" : "", nivel != 2 ? "-" : "",
                         mensaje);
}
