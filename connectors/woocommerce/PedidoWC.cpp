// A WooCommerce order becomes an ERP customer order: refusals, customer,
// header, then the lines (LineasPedidoWC.cpp) and the save.
#include <cmath>

#include "business/catalogue/Almacen.h"
#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "business/masterdata/FormaEnvio.h"
#include "business/masterdata/FormaPago.h"
#include "business/masterdata/Provincia.h"
#include "business/masterdata/Serie.h"
#include "business/sales/PedidoCliente.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"
#include "shopdata/ClienteTienda.h"
#include "shopdata/CuentasPedidoTienda.h"
#include "shopdata/PedidoTienda.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"

using nlohmann::json;

namespace {

using RestWC::Texto;

std::string Primeros(const std::string& texto, size_t n) {
    return rtl::FirstUtf8Chars(texto, n);
}

bool Activo(const std::string& valor) { return rtl::StrToIntDef(valor, 0) != 0; }

// "yyyy-mm-dd", any non-digits ("T"), "hh:mm:ss": the shop's local time.
rtl::TDateTime FechaPedido(const std::string& texto) {
    int a = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    size_t pos = 0;
    auto numero = [&](size_t cifras, int& v) {
        if (pos + cifras > texto.size()) return false;
        for (size_t i = 0; i < cifras; ++i) {
            const char c = texto[pos + i];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        pos += cifras;
        return true;
    };
    auto separador = [&](char c) { return pos < texto.size() && texto[pos++] == c; };
    bool ok = numero(4, a) && separador('-') && numero(2, m) && separador('-') && numero(2, d);
    if (ok) {
        while (pos < texto.size() && (texto[pos] < '0' || texto[pos] > '9')) ++pos;
        ok = numero(2, h) && separador(':') && numero(2, mi) && separador(':') && numero(2, s);
    }
    rtl::TDateTime fecha = 0;
    if (!ok || !rtl::TryEncodeDate(a, m, d, fecha) || h > 23 || mi > 59 || s > 59)
        throw rtl::ConvertError("'" + texto + "' no es una fecha y hora válida");
    return fecha + rtl::EncodeTime(h, mi, s, 0);
}

const json& Objeto(const json& order, const char* clave) {
    static const json vacio = json::object();
    const auto it = order.find(clave);
    return it != order.end() && it->is_object() ? *it : vacio;
}

// The customer as the customer import reads it: the billing pairs, the
// shop id, the shipping address and the order's meta data.
json DatosCliente(const json& order, const std::string& idCliente) {
    json datos = Objeto(order, "billing");
    datos["id"] = idCliente;
    datos["shipping"] = Objeto(order, "shipping");
    if (order.contains("meta_data")) datos["meta_data"] = order["meta_data"];
    return datos;
}

struct TAjustesPedido {
    std::string serie, almacen, clienteDefecto, dtoFamilia, artComisiones, conceptoCobro;
    bool verificarClientes, actualizarDatosCliente, aplicarTarifaCliente, aplicarFormaPago, litrosObservaciones,
        noServir;
};

TAjustesPedido LeerAjustesPedido(TPrestaShopServerData& dm) {
    auto leer = [&](const char* clave) { return dm.LeerAjuste("PrestaShop", clave, ""); };
    TAjustesPedido a;
    a.serie = leer("Serie PrestaShop");
    a.almacen = leer("Almacen PrestaShop");
    a.clienteDefecto = dm.LeerAjuste("WooCommerce", "Cliente Defecto", "");
    a.dtoFamilia = leer("DtoFamilia");
    a.artComisiones = leer("ArtComisiones");
    a.conceptoCobro = leer("ConceptoCobro");
    a.verificarClientes = Activo(leer("VerificarClientes"));
    a.actualizarDatosCliente = Activo(leer("ActualizarDatosCliente"));
    a.aplicarTarifaCliente = Activo(leer("Aplicar Tarifa Cliente"));
    a.aplicarFormaPago = Activo(leer("Aplicar Forma Pago"));
    a.litrosObservaciones = Activo(leer("Litros Observaciones"));
    a.noServir = Activo(leer("No servir pedidos"));
    return a;
}

void Log(TPrestaShopServerData& dm, const std::string& mensaje) { dm.EscribirLog(3, true, "Sistema", "-", mensaje); }

// Links the shop customer to a free active ERP customer with its e-mail
// and commits; answers that customer, or 0 when none was free (a
// warning names the one that stands for another shop customer).
int32_t EnlazarPorEmail(db::Query& query, const std::string& idCliente, const std::string& email) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    TClienteTienda::TOcupado ocupado;
    const int32_t codigo = TClienteTienda::BuscarLibre(query, idCliente, email, "", ocupado);
    if (codigo < 1) {
        if (ocupado.cliente > 0)
            dm.EscribirLog(1, true, "Sistema", "-",
                           "El cliente " + rtl::IntToStr(ocupado.cliente) + " de Quilto ERP con el email " + email +
                               " ya está enlazado al cliente " + rtl::IntToStr(ocupado.idClienteTienda) +
                               " de la tienda; el cliente " + idCliente +
                               " de la tienda se da de alta como cliente nuevo.");
        return 0;
    }
    TClienteTienda::Enlazar(query, rtl::StrToInt(idCliente), codigo);
    query.GetTransaction().Commit();
    Log(dm, "Cliente con código " + rtl::IntToStr(codigo) + " añadido a la tabla de enlace correctamente.");
    return codigo;
}

// Finds, links, creates or updates the ERP customer of an order placed
// with a customer account. Answers the code of an updated customer whose
// texts had characters the ERP cannot hold (0 when none), to be said once
// the order, which commits the update, is stored.
int32_t ClienteConCuenta(const json& order, const std::string& idCliente, db::Query& query,
                         const TAjustesPedido& a) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    const json datos = DatosCliente(order, idCliente);
    bool creado = false;
    if (!dm.ExisteIdCliente(query, idCliente)) {
        int32_t enlazado = 0;
        if (a.verificarClientes) enlazado = EnlazarPorEmail(query, idCliente, Texto(datos, "email"));
        if (enlazado < 1) {
            TCliente cliente;
            cliente.Limpiar();
            const bool ajustado = TJsonTransform::ImportarCliente(datos, query, cliente, false);
            Log(dm, "Cliente " + rtl::IntToStr(cliente.GetCodigo()) + " añadido correctamente a Quilto ERP.");
            // The new customer is committed already.
            if (ajustado) dm.EscribirLog(1, true, "Sistema", "-", TClienteTienda::TextoAjustado(cliente.GetCodigo()));
            creado = true;
        }
    }
    if (creado || !a.actualizarDatosCliente) return 0;
    TCliente cliente;
    cliente.Limpiar();
    cliente.SetCodigo(dm.ObtenerCliente(query, idCliente));
    cliente.Cargar(query);
    const bool ajustado = TJsonTransform::ImportarCliente(datos, query, cliente, true);
    Log(dm, "Cliente " + rtl::IntToStr(cliente.GetCodigo()) + " actualizado correctamente en Quilto ERP.");
    return ajustado ? cliente.GetCodigo() : 0;
}

// The customer data that an order without a customer account stores with
// itself; the default customer's own row stays as it is.
void ClienteInvitado(const json& order, db::Query& query, TCliente& cliente) {
    const json& b = Objeto(order, "billing");
    cliente.SetNombre(Primeros(Texto(b, "first_name") + " " + Texto(b, "last_name") + " (" + Texto(b, "email") + ")", 80));
    cliente.SetEmail(Primeros(Texto(b, "email"), 100));
    cliente.SetDireccion(Primeros(Texto(b, "address_1") + " " + Texto(b, "address_2"), 100));
    cliente.SetCPostal(Primeros(Texto(b, "postcode"), 10));
    cliente.SetTlfMovil(Primeros(Texto(b, "phone"), 15));
    cliente.SetPoblacion(Primeros(Texto(b, "city"), 35));
    if (Texto(b, "country") == "ES" &&
        TClienteTienda::ProvinciaDeCodigoPostal(query, Texto(b, "postcode"), cliente.GetProvincia()))
        cliente.SetProvincia(cliente.GetProvincia().GetNombre());
}

std::string Notas(const json& order, const TPedidoCliente& pedido, double litros, bool litrosObservaciones) {
    std::string notas = pedido.GetObservaciones();
    if (litros > 0 && litrosObservaciones) {
        notas = "Total litros del pedido (cantidad * litros ficha artículo): " + rtl::FloatToStr(litros);
    } else if (order.contains("coupon_lines")) {
        notas.clear();
        const json& cupones = order["coupon_lines"];
        if (cupones.is_array())
            for (const json& c : cupones)
                notas += "Usado cupón de descuento (" + Texto(c, "code") + ") con descuento total de " +
                         Texto(c, "discount") + "\n";
    }
    return notas + Texto(order, "customer_note");
}

// A figure of the document for the check of its sums: one that is missing
// or not a number is not a number there.
double Cifra(const json& objeto, const char* clave) {
    const auto v = rtl::TryStrToFloat(rtl::Trim(Texto(objeto, clave)));
    return v ? *v : NAN;
}

// The tax of a line, fee or carriage: its "total_tax" or, when the shop
// leaves it out, the sum of its "taxes".
double Impuesto(const json& elemento) {
    if (elemento.contains("total_tax")) return Cifra(elemento, "total_tax");
    double suma = 0;
    const auto tasas = elemento.find("taxes");
    if (tasas != elemento.end() && tasas->is_array())
        for (const json& t : *tasas) suma += Cifra(t, "total");
    return suma;
}

const json& Elementos(const json& order, const char* clave, const std::string& id) {
    static const json vacia = json::array();
    const auto it = order.find(clave);
    if (it == order.end() || it->is_null()) return vacia;
    if (!it->is_array())
        throw rtl::Exception("El pedido " + id + " de WooCommerce tiene \"" + clave + "\" que no es una lista.");
    return *it;
}

// The order refused before anything is written when its own figures do not
// hold together: the product lines (after coupons), carriage and fees with
// their taxes against the order's total.
void ComprobarCuentas(const json& order, const std::string& id) {
    TCuentasPedidoTienda c;
    for (const json& item : Elementos(order, "line_items", id))
        c.lineas.push_back({Cifra(item, "quantity"), Cifra(item, "total") + Impuesto(item)});
    for (const json& e : Elementos(order, "shipping_lines", id))
        c.cargos.push_back({"los portes (shipping_lines)", Cifra(e, "total") + Impuesto(e)});
    for (const json& f : Elementos(order, "fee_lines", id))
        c.cargos.push_back({"la comisión (fee_lines)", Cifra(f, "total") + Impuesto(f)});
    c.total = Cifra(order, "total");
    c.nombreTotal = "el total (total)";
    const std::string descuadre = c.Descuadre();
    if (!descuadre.empty()) throw rtl::Exception("Error al importar el pedido " + id + ": " + descuadre);
}

void ImportarPedidoWC(const json& order, db::Query& query, TPedidoCliente& pedido, bool comprobado) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    if (!order.is_object()) throw rtl::Exception("El pedido recibido de WooCommerce no es un objeto JSON.");
    const TAjustesPedido a = LeerAjustesPedido(dm);
    db::Statement sentencia(query.GetDatabase(), query.GetTransaction());
    const std::string id = Texto(order, "id");
    if (!rtl::TryStrToInt64(id)) throw rtl::Exception("El pedido recibido de WooCommerce no tiene un id válido: '" + id + "'.");

    if (!comprobado && dm.ExistePedido(query, id))
        throw rtl::Exception("El pedido " + id + " ya ha sido importado a Quilto ERP con anterioridad.");
    if (a.serie.empty() || a.almacen.empty())
        throw rtl::Exception(
            "Error al importar pedidos: la serie o almacén por defecto no están asignados en el Tendalia.");
    ComprobarCuentas(order, id);

    std::string idCliente = Texto(order, "customer_id");
    if (idCliente.empty()) idCliente = "0";
    const bool invitado = idCliente == "0";
    TCliente& cliente = pedido.GetCliente();
    int32_t clienteAjustado = 0;
    if (!invitado) {
        clienteAjustado = ClienteConCuenta(order, idCliente, query, a);
    } else {
        if (a.clienteDefecto.empty())
            throw rtl::Exception("No es posible importar el pedido debido a que no hay asignado un cliente por "
                                 "defecto en la configuración del Tendalia");
        // The default customer is loaded once, into the order: the load
        // that finds it is the one the order takes (its row, as for an
        // account's customer: the order writes none of its lists back).
        cliente.SetCodigo(rtl::StrToInt(a.clienteDefecto));
        if (cliente.CargarFicha(query) < 1)
            throw rtl::Exception("No es posible importar al pedido, el cliente " + a.clienteDefecto +
                                 " seleccionado como cliente por defecto no existe en Quilto ERP");
        pedido.ClienteLeido();
    }

    pedido.SetFecha(FechaPedido(Texto(order, "date_created")));
    pedido.GetSerie().SetCodigo(rtl::StrToInt(a.serie));
    // Nothing the import writes before the order's insert touches the
    // series or the customer rows read here: the insert takes the customer
    // read (the series it reads again for the number, as another program
    // may move the counter meanwhile).
    if (pedido.GetSerie().Cargar(query) > 0) pedido.SerieLeida();
    pedido.GetAlmacen().SetCodigo(a.almacen);

    if (!invitado) {
        const int32_t codigo = dm.ObtenerCliente(query, idCliente);
        if (codigo == 0)
            throw rtl::Exception("Error al importar el pedido " + id + ". El cliente no se ha importado correctamente.");
        cliente.SetCodigo(codigo);
        // The customer row the order takes (not its addresses, contacts or
        // remarks: the order writes none of them back).
        if (cliente.CargarFicha(query) > 0) pedido.ClienteLeido();
    } else {
        ClienteInvitado(order, query, cliente);
    }

    if (a.aplicarTarifaCliente && a.dtoFamilia.empty() && cliente.GetDto() > 0) pedido.SetPorDto(cliente.GetDto());

    bool anticipo = false;
    if (a.aplicarFormaPago) {
        pedido.GetFormaPago().Asignar(cliente.GetFormaPago());
    } else {
        const int32_t formaPago = dm.ObtenerFormaPago(query, Texto(order, "payment_method"));
        if (formaPago > 0) {
            pedido.GetFormaPago().SetCodigo(static_cast<int16_t>(formaPago));
            pedido.GetFormaPago().Cargar(query);
            anticipo = dm.FormaPagoEsAnticipo(formaPago, query);
        }
    }

    const auto envios = order.find("shipping_lines");
    if (envios != order.end() && envios->is_array() && !envios->empty()) {
        const std::string formaEnvio = dm.ObtenerFormaEnvioWC(query, Texto((*envios)[0], "method_id"));
        if (!formaEnvio.empty()) {
            pedido.GetFormaEnvio().SetCodigo(formaEnvio);
            pedido.GetFormaEnvio().Cargar(query);
        }
    }

    pedido.SetReferencia(Texto(order, "order_key") + "-" + id);
    const json& envio = Objeto(order, "shipping");
    TDireccionEnvio& direccion = pedido.GetDireccionEnvio();
    direccion.SetDireccion(Primeros(Texto(envio, "address_1") + " " + Texto(envio, "address_2"), 100));
    direccion.SetPoblacion(Primeros(Texto(envio, "city"), 35));
    direccion.SetCPostal(Primeros(Texto(envio, "postcode"), 10));
    direccion.SetTelefono1(Primeros(Texto(envio, "phone"), 15));

    const TJsonTransform::TLineasPedido lineas = TJsonTransform::ImportarLineasPedido(order, query, pedido, a.artComisiones);
    if (!lineas.aceptado) throw rtl::Exception(lineas.mensaje);

    try {
        // Only an order priced with the shop's own prices is brought to the
        // charged total; the customer's tariff or discount make it differ.
        const auto cobrado = rtl::TryStrToFloat(Texto(order, "total"));
        if (cobrado && !a.aplicarTarifaCliente && a.dtoFamilia.empty())
            TPedidoTienda::AjustarTotal(pedido, *cobrado);
        else
            pedido.CalcularTotales();
        pedido.SetObservaciones(Notas(order, pedido, lineas.litros, a.litrosObservaciones));
        // Said once the order is stored: a failed order is taken again.
        const bool ajustado = TPedidoTienda::AjustarTextos(pedido, query);
        if (anticipo) {
            if (!dm.ExisteConceptoCobro(a.conceptoCobro, query))
                throw rtl::Exception("El concepto de cartera " + a.conceptoCobro +
                                     " no existe en la base de datos. Debes de seleccionar un concepto de cartera "
                                     "válido en Configuración -> Importación");
            const TPedidoTienda::TAnticipo r = TPedidoTienda::AgregarAnticipo(
                pedido, rtl::StrToFloat(Texto(order, "total")), rtl::StrToInt(a.conceptoCobro), true);
            if (r.Difiere())
                dm.EscribirLog(1, true, "Sistema", "-",
                               "El pedido " + id + " se ha pagado en la tienda con " + rtl::FloatToStrF(r.pagado, 2) +
                                   " y su total en Quilto ERP es " + rtl::FloatToStrF(r.total, 2) + "." +
                                   (r.pagado > r.total ? " El anticipo se limita al total del pedido."
                                                       : " El anticipo recoge lo pagado en la tienda."));
        }
        const int64_t idPedido = rtl::StrToInt64(id);
        // A guest's buyer was written over the default customer's copy:
        // only an account's customer is the stored one.
        TPedidoTienda::Guardar(pedido, query, sentencia, !a.noServir,
                               [&] { TPedidoTienda::Enlazar(query, pedido, idPedido); }, !invitado);
        if (ajustado) dm.EscribirLog(1, true, "Sistema", "-", TPedidoTienda::TextoAjustado(id));
        if (clienteAjustado > 0)
            dm.EscribirLog(1, true, "Sistema", "-", TClienteTienda::TextoAjustado(clienteAjustado));
        dm.EscribirLog(2, false, "", "", TPedidoTienda::TextoServido(!a.noServir));
    } catch (const std::exception& e) {
        throw rtl::Exception("Error al guardar el pedido " + id + ": " + e.what());
    }
}

}  // namespace

void TJsonTransform::ImportarPedido(const json& order, db::Query& query, TPedidoCliente& pedido, bool comprobado) {
    try {
        ImportarPedidoWC(order, query, pedido, comprobado);
    } catch (...) {
        // Nothing of a failed import stays pending in the caller's
        // transaction: not the order, not a customer update made for it.
        query.Close();
        if (query.GetTransaction().InTransaction()) query.GetTransaction().Rollback();
        throw;
    }
}
