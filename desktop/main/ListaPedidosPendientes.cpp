#include "desktop/main/ListaPedidosPendientes.h"

#include <atomic>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "business/core/Ustringsutils.h"
#include "business/sales/PedidoCliente.h"
#include "connectors/prestashop/XmlTransform.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "platform/rtl/Reporter.h"
#include "platform/net/Url.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"
#include "shopdata/EsperaTerminada.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"
#include "shopdata/TextoLog.h"
#include "shopdata/TextoRespuesta.h"
#include "shopdata/WebServicePS.h"
#include "sync/catalogue/RecorridoElementos.h"
#include "sync/orders/ImportarPedidosWC.h"

namespace {

// Numbers of the shop's answers, always with "." (never the process's locale).
double Numero(const std::string& texto) { return rtl::StrToFloatDef(rtl::Trim(texto), 0.0); }
// General format: at most 15 significant digits, no trailing zeros.
std::string General(double valor) { return rtl::FloatToStr(valor); }
// "#0.00" of a value rounded half away from zero to two decimals.
std::string DosDecimales(double valor) { return rtl::FloatToStrF(Ustringsutils::Redondear(valor, 2), 2); }

// Releases the busy mark, the buttons and the cursor however the work ends.
class TFinal {
public:
    explicit TFinal(std::function<void()> f) : FF(std::move(f)) {}
    ~TFinal() {
        try {
            FF();
        } catch (...) {
        }
    }
    TFinal(const TFinal&) = delete;
    TFinal& operator=(const TFinal&) = delete;

private:
    std::function<void()> FF;
};

const std::vector<std::string> kParametros{"read_committed", "rec_version", "nowait"};

}  // namespace

TListaPedidosPendientes::TListaPedidosPendientes(TPrestaShopServerData& dm, db::Database& bd,
                                                 TInterfazListaPedidos& ui, std::function<void(bool)> alOcupar)
    : FDM(dm), FBD(bd), FUI(ui), FAlOcupar(std::move(alOcupar)), FTran(bd, kParametros), FQuery(bd, FTran) {
    FCliente.SetProgress(FEspera.Observador());
}

void TListaPedidosPendientes::Cancelar() { FEspera.Cancelar(); }

std::string TListaPedidosPendientes::Motivo(const std::exception& e) const {
    if (FEspera.Cancelada()) return kCancelado;
    const auto* http = dynamic_cast<const net::HttpError*>(&e);
    if (http && http->GetCause() == net::HttpError::Cause::Timeout) {
        // Which of the two limits struck the library says in its own
        // (English) words; the user gets both settings by name.
        auto ini = FDM.Ini();
        int respuesta = ini->ReadInteger("PrestaShop", WebServicePS::kClaveTimeoutRespuesta,
                                         WebServicePS::kTimeoutRespuestaPorDefecto);
        if (respuesta <= 0) respuesta = WebServicePS::kTimeoutRespuestaPorDefecto;
        return "la tienda no ha respondido a tiempo (\"Timeout\": " +
               std::to_string(ini->ReadInteger("PrestaShop", "Timeout", 30)) + " segundos para conectar; \"" +
               WebServicePS::kClaveTimeoutRespuesta + "\": " + std::to_string(respuesta) +
               " segundos sin respuesta).";
    }
    return e.what();
}

void TListaPedidosPendientes::Log(uint8_t nivel, const std::string& bbdd, const std::string& texto) noexcept {
    try {
        FDM.EscribirLog(nivel, true, "Sistema", bbdd,
                        TextoLog::Limpio(TextoRespuesta::SinClaves(texto, TextoRespuesta::Claves(FDM))));
    } catch (...) {
        // The log is best effort: its failure never ends the work.
    }
}

void TListaPedidosPendientes::Ocupar(bool ocupada) {
    FOcupada = ocupada;
    // The requests the work makes through the data module's clients (the
    // customers, addresses and countries an order import looks up) wait as
    // the tab's own: painting, refusing input, ended by "Cancelar".
    if (ocupada) {
        FEspera.Empezar();
        FDM.InstalarEspera(FEspera.Observador());
    } else {
        FDM.QuitarEspera();
        FEspera.Terminar();
    }
    FUI.HabilitarBoton(kCancelar, ocupada);
    if (FAlOcupar) FAlOcupar(ocupada);
}

std::string TListaPedidosPendientes::MinimoEnDireccion(const std::string& minimo) {
    return net::UrlEncode(rtl::Trim(minimo));
}

std::string TListaPedidosPendientes::AvisoSinPedidoMinimo(const std::string& minimo) {
    // The notice names the very date the list is asked from.
    const std::string fecha = rtl::DateToStr(rtl::StrToDateTime(TImportarPedidosWC::kInicioPorDefecto));
    return "No existe el pedido mínimo con ID " + minimo + " en WooCommerce...Obteniendo todos los pedidos a partir de " +
           fecha + ".";
}

// --- refresh ---------------------------------------------------------------------------------

void TListaPedidosPendientes::ActualizarLista() {
    // Nor from inside a request that waits for its answer (rtl::AnswerWait).
    if (rtl::AnswerPending()) return;
    Ocupar(true);
    // Busy: neither button takes a click until the list is in.
    FUI.HabilitarBoton(kActualizarLista, false);
    FUI.HabilitarBoton(kRecibirPedidos, false);
    TFinal fin([this] {
        FUI.HabilitarBoton(kActualizarLista, true);
        FUI.HabilitarBoton(kRecibirPedidos, true);
        Ocupar(false);
        FUI.CursorOcupado(false);
    });
    Refrescar();
}

bool TListaPedidosPendientes::Refrescar() {
    FUI.CursorOcupado(true);
    // A refresh that fails leaves the list and the time of the last one
    // that did not: what the tab shows is always a list the shop gave.
    std::vector<TFilaPedidoPendiente> anteriores = std::move(FFilas);
    FFilas.clear();
    const std::string hora = rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", rtl::Now());
    bool leida = false;
    try {
        if (FDM.Ini()->ReadInteger("Ecommerce", "CMS", 0) == 0)
            leida = RefrescarPS();
        else
            leida = RefrescarWC();
    } catch (...) {
        FFilas = std::move(anteriores);
        if (FTran.InTransaction()) FTran.Rollback();
        throw;
    }
    if (leida) {
        FUI.MostrarFilas(FFilas);
        FUI.UltimaActualizacion(hora);
    } else {
        FFilas = std::move(anteriores);
    }
    // The reads of the list end here: nothing stays open between clicks.
    if (FTran.InTransaction()) FTran.Commit();
    return leida;
}

bool TListaPedidosPendientes::RefrescarPS() {
    auto ini = FDM.Ini();
    const bool conEstado = ini->ReadInteger("PrestaShop", "Pedidos estado", 0) != 0;
    const std::string minimo = ini->ReadString("PrestaShop", "Pedido minimo", "1");
    std::string direccion;
    try {
        const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(FDM);
        direccion = WebServicePS::ConClave(
            WebServicePS::Direccion(a, "orders/?display=full&filter[id]=[" + MinimoEnDireccion(minimo) +
                                           ",50000000]"),
            a);
        WebServicePS::TPeticion p = WebServicePS::Preparar(FDM, FCliente, WebServicePS::TUso::Lectura, a);
        p.fallaPorEstado = false;
        const net::HttpResponse r = WebServicePS::Enviar(FCliente, p, net::Method::Get, direccion);
        if (r.status != 200) {
            Log(0, "PrestaShop",
                "Error al obtener los pedidos de PrestaShop. Código de respuesta: " + std::to_string(r.status));
            return false;
        }
        pugi::xml_document doc;
        WebServicePS::CargarXml(doc, r.body);
        // A maintenance page answered with 200 is a failure, never an empty list.
        WebServicePS::ComprobarRegistro(doc, "orders/");
        for (pugi::xml_node pedido : doc.document_element().child("orders").children()) {
            if (pedido.type() != pugi::node_element) continue;
            const std::string id = WebServicePS::Valor(pedido, "id");
            if (FDM.ExistePedido(FQuery, id)) continue;
            const std::string estado = WebServicePS::Valor(pedido, "current_state");
            if (conEstado && !FDM.EstadoPedidoImportable(FQuery, rtl::StrToInt(estado))) continue;
            TFilaPedidoPendiente f;
            f.estado = estado + " - " + FDM.ObtenerNombreEstadoPedido(FCliente, rtl::StrToInt(estado));
            f.id = id;
            f.referencia = WebServicePS::Valor(pedido, "reference");
            f.idCliente = WebServicePS::Valor(pedido, "id_customer");
            f.idTransportista = WebServicePS::Valor(pedido, "id_carrier");
            f.idDireccionEnvio = WebServicePS::Valor(pedido, "id_address_delivery");
            f.fecha = WebServicePS::Valor(pedido, "date_add");
            f.portesSinIva = General(Numero(WebServicePS::Valor(pedido, "total_shipping_tax_excl")));
            f.portes = General(Numero(WebServicePS::Valor(pedido, "total_shipping_tax_incl")));
            f.descuento = General(Numero(WebServicePS::Valor(pedido, "total_discounts_tax_incl")));
            f.baseImponible = DosDecimales(Numero(WebServicePS::Valor(pedido, "total_paid_tax_excl")));
            f.importeTotal = DosDecimales(Numero(WebServicePS::Valor(pedido, "total_paid_tax_incl")));
            FFilas.push_back(std::move(f));
        }
        Log(2, "-", "Lista de pedidos pendientes actualizada correctamente.");
        return true;
    } catch (const std::exception& e) {
        // The address without the key; the reason after it, which carries
        // no credentials either.
        if (FEspera.Cancelada()) {
            Log(1, "-", kCancelado);
            return false;
        }
        Log(0, "-",
            "Error al obtener los pedidos de PrestaShop a la url: " + WebServicePS::OcultarCredenciales(direccion) +
                " (" + Motivo(e) + ")");
        FUI.MostrarIncidencias();
        return false;
    }
}

bool TListaPedidosPendientes::RefrescarWC() {
    auto ini = FDM.Ini();
    const bool conEstado = ini->ReadInteger("PrestaShop", "Pedidos estado", 0) != 0;
    const std::string minimo = rtl::Trim(ini->ReadString("PrestaShop", "Pedido minimo", "1"));
    try {
        const RestWC::TAjustes a = RestWC::LeerAjustes(FDM);
        const bool enDireccion = a.urlWebservice != 0;
        const RestWC::TPeticion p = RestWC::PrepararLectura(FDM, FCliente, a, RestWC::TCredenciales::ClaveSecreto);

        // Where the list starts: the creation of the order "Pedido minimo",
        // or the service's own fixed date when the shop has no such order.
        std::string inicio;
        net::HttpResponse r;
        bool leido = false;
        try {
            RestWC::TPeticion pm = p;
            pm.fallaPorEstado = true;
            r = RestWC::Enviar(FCliente, pm, net::Method::Get,
                               RestWC::Direccion(a, "orders/" + MinimoEnDireccion(minimo), enDireccion));
            leido = true;
        } catch (const std::exception&) {
            if (FEspera.Cancelada()) throw;
            Log(1, "-", AvisoSinPedidoMinimo(minimo));
            inicio = TImportarPedidosWC::kInicioPorDefecto;
        }
        if (leido) {
            if (r.status != 200) {
                Log(0, "PrestaShop",
                    "Error al obtener los pedidos de WooCommerce. Código de respuesta: " + std::to_string(r.status));
                return false;
            }
            const nlohmann::json pedidoMinimo = RestWC::LeerJson(r.body);
            inicio = pedidoMinimo.is_object() ? RestWC::Texto(pedidoMinimo, "date_created") : std::string();
            if (inicio.empty())
                throw rtl::Exception("La respuesta de la tienda no contiene la fecha del pedido mínimo " + minimo);
        }

        // "after" goes percent-encoded: a date text of the shop's never
        // changes the query.
        const std::string lista = RestWC::Direccion(a, "orders", enDireccion, {{"after", inicio}});
        try {
            RestWC::RecorrerPaginas(FCliente, p, lista, RestWC::TSinTotalPaginas::Error,
                                    [&](const nlohmann::json& pagina) {
                                        for (const nlohmann::json& pedido : pagina) {
                                            const std::string id = RestWC::Texto(pedido, "id");
                                            if (FDM.ExistePedido(FQuery, id)) continue;
                                            const std::string estado = RestWC::Texto(pedido, "status");
                                            if (conEstado && !FDM.EstadoPedidoImportableWC(FQuery, estado)) continue;
                                            TFilaPedidoPendiente f;
                                            f.estado = estado;
                                            f.id = id;
                                            f.referencia = RestWC::Texto(pedido, "order_key");
                                            f.idCliente = RestWC::Texto(pedido, "customer_id");
                                            f.fecha = RestWC::Texto(pedido, "date_created");
                                            const double portes = Numero(RestWC::Texto(pedido, "shipping_total"));
                                            const double total = Numero(RestWC::Texto(pedido, "total"));
                                            f.portesSinIva =
                                                General(portes - Numero(RestWC::Texto(pedido, "shipping_tax")));
                                            f.portes = General(portes);
                                            f.descuento = General(Numero(RestWC::Texto(pedido, "discount_total")));
                                            f.baseImponible =
                                                DosDecimales(total - Numero(RestWC::Texto(pedido, "total_tax")));
                                            f.importeTotal = DosDecimales(total);
                                            FFilas.push_back(std::move(f));
                                        }
                                        return true;
                                    });
        } catch (const net::HttpError& e) {
            if (e.Status() == 0 || FEspera.Cancelada()) throw;
            // The box shows the start of the shop's answer; the log keeps it whole.
            const std::string texto = "Error enviando petición al servicio web: " + e.Body();
            Log(0, "-", texto);
            FUI.MensajeLista(TextoRespuesta::ParaMostrar(texto, TextoRespuesta::Claves(FDM)));
            return false;
        }
        Log(2, "-", "Lista de pedidos pendientes actualizada correctamente.");
        return true;
    } catch (const std::exception& e) {
        if (FEspera.Cancelada()) {
            Log(1, "-", kCancelado);
            return false;
        }
        // The client's messages carry neither credentials nor the query.
        Log(0, "-", "Error al obtener los pedidos de la tienda online: " + Motivo(e));
        FUI.MostrarIncidencias();
        return false;
    }
}

// --- import ------------------------------------------------------------------------------------

void TListaPedidosPendientes::RecibirPedidos() {
    // Nor from inside a request that waits for its answer (rtl::AnswerWait).
    if (rtl::AnswerPending()) return;
    Ocupar(true);
    // However the work ends, both buttons come back and the list is free.
    TFinal fin([this] {
        FUI.HabilitarBoton(kActualizarLista, true);
        FUI.HabilitarBoton(kRecibirPedidos, true);
        FUI.ProgresoLista(0, 0);
        FUI.CursorOcupado(false);
        Ocupar(false);
    });
    // Busy until the end: neither button takes a click.
    FUI.HabilitarBoton(kActualizarLista, false);
    FUI.HabilitarBoton(kRecibirPedidos, false);
    const bool leida = Refrescar();
    FUI.CursorOcupado(false);
    // Only a list the shop has just given is imported.
    if (!leida) return;
    Importar();
    FUI.ProgresoLista(0, 0);
    // Cancelled: no more requests (the next refresh drops what was imported).
    if (FEspera.Cancelada()) {
        Log(1, "-", kCancelado);
        return;
    }
    // Orders just imported drop out: their link rows are there now.
    FUI.HabilitarBoton(kActualizarLista, false);
    Refrescar();
}

void TListaPedidosPendientes::Importar() {
    auto ini = FDM.Ini();
    const int cms = ini->ReadInteger("Ecommerce", "CMS", 0);
    if (FFilas.empty()) {
        Log(1, "-", "No hay pedidos pendientes en la lista de sincronización.");
        return;
    }
    if (ini->ReadString("PrestaShop", "Serie PrestaShop", "").empty() ||
        ini->ReadString("PrestaShop", "Almacen PrestaShop", "").empty()) {
        Log(0, "-",
            "Error: Error al importar pedidos: la serie o almacén por defecto no están asignados en el Tendalia.");
        return;
    }
    if (cms != 0 && cms != 1) return;
    const std::vector<TFilaPedidoPendiente> filas = FFilas;
    FUI.ProgresoLista(1, static_cast<int>(filas.size()));

    // The service's own walk: each order runs on the window's transaction,
    // committed with its link row when it succeeded, rolled back whole when
    // it failed; the next one starts clean.
    std::vector<std::string> lineas(filas.size());
    // "Cancelar" ends the pass after the order in hand.
    TRecorridoElementos recorrido(FTran, FEspera.Parada());
    recorrido.Recorrer(
        filas.size(),
        [&](size_t i) {
            const std::string idFila = filas[i].id;
            TPedidoCliente pedido;
            std::string id;
            if (cms == 0) {
                const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(FDM);
                const std::string ruta = "orders/" + net::UrlEncode(idFila);
                const std::string direccion = WebServicePS::ConClave(WebServicePS::Direccion(a, ruta), a,
                                                                     WebServicePS::TFormaClave::TrasId);
                const WebServicePS::TPeticion p =
                    WebServicePS::Preparar(FDM, FCliente, WebServicePS::TUso::Lectura, a);
                pugi::xml_document doc;
                try {
                    const net::HttpResponse r = WebServicePS::Enviar(FCliente, p, net::Method::Get, direccion);
                    WebServicePS::CargarXml(doc, r.body);
                    WebServicePS::ComprobarRegistro(doc, ruta);
                } catch (const std::exception& e) {
                    throw rtl::Exception("Error al obtener el pedido " + idFila + " de la tienda: " + Motivo(e));
                }
                const pugi::xml_node orden = doc.child("prestashop").child("order");
                TXmlTransform::ImportarPedido(orden, FQuery, pedido);
                id = WebServicePS::Valor(orden, "id");
            } else {
                const RestWC::TAjustes a = RestWC::LeerAjustes(FDM);
                const RestWC::TPeticion p =
                    RestWC::PrepararLectura(FDM, FCliente, a, RestWC::TCredenciales::ClaveSecreto);
                nlohmann::json orden;
                try {
                    const net::HttpResponse r = RestWC::Enviar(
                        FCliente, p, net::Method::Get,
                        RestWC::Direccion(a, "orders/" + net::UrlEncode(idFila), a.urlWebservice != 0));
                    orden = RestWC::LeerJson(r.body);
                } catch (const std::exception& e) {
                    throw rtl::Exception("Error al obtener el pedido " + idFila + " de la tienda: " + Motivo(e));
                }
                if (!orden.is_object())
                    throw rtl::Exception("Error al obtener el pedido " + idFila +
                                         " de la tienda: su respuesta no es un pedido.");
                TJsonTransform::ImportarPedido(orden, FQuery, pedido);
                id = RestWC::Texto(orden, "id");
            }
            lineas[i] = "Pedido " + id + " importado correctamente a Quilto ERP. (" +
                        Ustringsutils::RellenarCeros(std::to_string(pedido.GetSerie().GetCodigo()), 4) + "/" +
                        Ustringsutils::RellenarCeros(std::to_string(pedido.GetNumero()), 7) + ")";
            return true;
        },
        // The order the user's cancel stopped is no failure of its own.
        [&](size_t, const std::string& mensaje) {
            if (!FEspera.Cancelada()) Log(0, "-", mensaje);
        },
        [&](size_t i) { Log(3, "-", lineas[i]); });
}
