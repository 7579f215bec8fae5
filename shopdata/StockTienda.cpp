// The data module's stock updates: the available quantity of a product's own
// stock row or of a combination's, written into the shop's stock_availables.
#include <cmath>
#include <vector>

#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"

namespace {

// The shop keeps whole units: a fractional stock is rounded down, so the
// shop never offers more than the ERP holds.
std::string CantidadEntera(float cantidad) {
    const double entera = std::floor(static_cast<double>(cantidad));
    if (!std::isfinite(entera)) return "0";
    return rtl::IntToStr(static_cast<int64_t>(entera));
}

struct TActualizacion {
    const char* categoria;     // log category
    std::string filtro;        // list filter of the rows
    bool producto;             // the product's own row, not a combination's
    std::string errorPut;      // message of a refused PUT, before ": " and the answer
    std::string errorGeneral;  // message of a failure, before ": " and its text
    std::string errorLista;    // message of a list that cannot be used
};

// The ids of the rows to update: a product's own row (attribute "0"; the
// only row when there is one) or every row of the combination (one per
// shop of a multi-shop installation).
std::vector<pugi::xml_node> FilasAActualizar(pugi::xml_node lista, bool producto) {
    std::vector<pugi::xml_node> elegidas;
    std::vector<pugi::xml_node> filas;
    for (pugi::xml_node fila : lista.children("stock_available")) filas.push_back(fila);
    if (producto && filas.size() == 1) return filas;
    for (pugi::xml_node fila : filas)
        if (!producto || WebServicePS::Valor(fila, "id_product_attribute") == "0") elegidas.push_back(fila);
    return elegidas;
}

bool Actualizar(TPrestaShopServerData& dm, const TActualizacion& act, float cantidad) {
    try {
        const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(dm);
        const std::string ruta = "stock_availables/?display=full&" + act.filtro;
        pugi::xml_document doc;
        // An export pass may have read the rows ahead with its page of products.
        if (!dm.FLecturasAdelantadas.Leer(ruta, doc)) {
            const std::string lista = WebServicePS::ConClave(WebServicePS::Direccion(a, ruta), a);
            net::HttpResponse r;
            {
                std::lock_guard<std::mutex> lock(dm.FMutexIdHTTP);
                const WebServicePS::TPeticion p =
                    WebServicePS::Preparar(dm, dm.IdHTTP, WebServicePS::TUso::Lectura, a);
                r = WebServicePS::Enviar(dm.IdHTTP, p, net::Method::Get, lista);
            }
            if (r.status != 200) {
                dm.EscribirLog(0, true, act.categoria, "-", act.errorLista);
                return false;
            }
            WebServicePS::CargarXml(doc, r.body);
        }
        const std::vector<pugi::xml_node> filas =
            FilasAActualizar(doc.child("prestashop").child("stock_availables"), act.producto);
        if (filas.empty()) throw rtl::Exception("la tienda no tiene ninguna fila de stock para él");

        bool todas = true;
        for (pugi::xml_node filaLista : filas) {
            // The full list holds each row as the shop sends it alone: it
            // goes back with its new quantity, without a read of its own.
            const std::string id = WebServicePS::Valor(filaLista, "id");
            if (id.empty()) throw rtl::Exception("una fila de stock de la tienda no tiene id");
            const std::string direccion =
                WebServicePS::ConClave(WebServicePS::Direccion(a, "stock_availables/" + net::UrlEncode(id)), a);
            pugi::xml_document fila;
            pugi::xml_node raiz = fila.append_child("prestashop");
            for (pugi::xml_attribute atributo : doc.child("prestashop").attributes())
                raiz.append_copy(atributo);  // the xlink namespace its links use
            raiz.append_copy(filaLista);
            dm.SetNodoTexto("quantity", CantidadEntera(cantidad), raiz.child("stock_available"));

            net::HttpResponse put;
            {
                std::lock_guard<std::mutex> lock(dm.FMutexNetHTTPClient1);
                const WebServicePS::TPeticion p =
                    WebServicePS::Preparar(dm, dm.NetHTTPClient1, WebServicePS::TUso::Escritura, a);
                put = WebServicePS::Enviar(dm.NetHTTPClient1, p, net::Method::Put, direccion,
                                           WebServicePS::TextoXml(raiz));
            }
            if (put.status != 200) {
                dm.EscribirLog(0, true, act.categoria, "-", act.errorPut + ": " + put.body);
                todas = false;
            }
        }
        return todas;
    } catch (const std::exception& e) {
        dm.EscribirLog(0, true, act.categoria, "-", act.errorGeneral + ": " + e.what());
        return false;
    }
}

}  // namespace

bool TPrestaShopServerData::ActualizarStockProducto(const std::string& idProducto, float cantidad) {
    TActualizacion act;
    act.categoria = "ActualizarStockProducto";
    act.filtro = "filter[id_product]=[" + net::UrlEncode(idProducto) + "]";
    act.producto = true;
    act.errorPut = "Error actualizando stock del producto " + idProducto;
    act.errorGeneral = act.errorPut;
    act.errorLista = "Error recibiendo la plantilla XML para modificar el stock del artículo";
    return Actualizar(*this, act, cantidad);
}

bool TPrestaShopServerData::ActualizarStock(const std::string& idCombinacion, float cantidad) {
    TActualizacion act;
    act.categoria = "ActualizarStock";
    act.filtro = "filter[id_product_attribute]=[" + net::UrlEncode(idCombinacion) + "]";
    act.producto = false;
    act.errorPut = "Error actualizando el stock de la combinación " + idCombinacion;
    act.errorGeneral = "Error actualizando stock de la combinación " + idCombinacion;
    act.errorLista = "Error recibiendo la plantilla XML para modificar el stock de la combinación " + idCombinacion;
    return Actualizar(*this, act, cantidad);
}
