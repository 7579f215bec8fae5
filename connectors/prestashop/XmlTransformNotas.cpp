// What an order's own document does not carry: the tax id of its invoice
// address and the customer messages written about it. Both look-ups log
// their failures and answer what they have, but for a wait the user ended.
#include "connectors/prestashop/NodosXml.h"
#include "connectors/prestashop/XmlTransform.h"
#include "platform/net/Url.h"
#include "shopdata/EsperaTerminada.h"

using namespace NodosXml;

std::string TXmlTransform::ObtenerNIFDireccionFactura(pugi::xml_node pedido) {
    const std::string idDireccion = Texto(pedido, "id_address_invoice");
    try {
        pugi::xml_document doc;
        LeerCompartido("addresses/" + Id(pedido, "id_address_invoice"), doc);
        return Texto(doc.child("prestashop").child("address"), "dni");
    } catch (const TEsperaTerminada&) {
        throw;
    } catch (const std::exception& e) {
        DM().EscribirLog(0, true, "Sistema", "-",
                         "Error al obtener el NIF de la dirección " + idDireccion + ": " + e.what());
    }
    return "";
}

std::string TXmlTransform::ObtenerObservacionesPedido(int32_t idPedido) {
    std::string resultado;
    try {
        pugi::xml_document hilos;
        LeerCompartido("customer_threads/?display=full&filter[id_order]=" + net::UrlEncode(std::to_string(idPedido)),
                       hilos);
        for (pugi::xml_node hilo : hilos.child("prestashop").child("customer_threads").children()) {
            for (pugi::xml_node m : hilo.child("associations").child("customer_messages").children()) {
                if (m.type() != pugi::node_element) continue;
                pugi::xml_document mensaje;
                LeerCompartido("customer_messages/" + Id(m, "id"), mensaje);
                resultado += Texto(mensaje.child("prestashop").child("customer_message"), "message") + "\n";
            }
        }
    } catch (const TEsperaTerminada&) {
        throw;
    } catch (const std::exception& e) {
        DM().EscribirLog(0, true, "Sistema", "-",
                         "Error al obtener las observaciones del pedido " + std::to_string(idPedido) + ": " + e.what());
    }
    return resultado;
}
