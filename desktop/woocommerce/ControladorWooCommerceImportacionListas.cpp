// The shop lists of the WooCommerce import window: every page of a list,
// each page's answer checked, the elements the link tables already hold
// left out.
#include <algorithm>
#include <exception>

#include "business/core/Ustringsutils.h"
#include "desktop/shop/EnlacesImportacion.h"
#include "desktop/woocommerce/ControladorWooCommerceImportacion.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"
#include "sync/orders/ImportarPedidosWC.h"

namespace {

// An empty text is not a number here: std::all_of alone would accept it, hence the separate test.
bool SoloDigitos(const std::string& texto) {
    return !texto.empty() && std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A shop id that goes into an address: digits only.
std::string IdTienda(const nlohmann::json& e) {
    // An element {"id": 57} gives "57". An id that is missing, empty or has other characters
    // raises, which ends the load instead of building an address or a link query with it.
    const std::string id = RestWC::Texto(e, "id");
    if (!SoloDigitos(id)) throw rtl::Exception("La tienda ha enviado un elemento sin ID válido: \"" + id + "\"");
    return id;
}

// A failure of one page of a list, with the body of that answer.
class TErrorPagina : public rtl::Exception {
public:
    // Carries the answer's body and whether the request timed out, which the message alone would
    // lose; CargarElementos picks its memo line from them. It is also a std::exception, so a
    // handler for it has to stand before the general one.
    TErrorPagina(const std::string& mensaje, std::string cuerpo, bool tiempo)
        : rtl::Exception(mensaje), FCuerpo(std::move(cuerpo)), FTiempo(tiempo) {}
    const std::string& Cuerpo() const { return FCuerpo; }
    bool TiempoAgotado() const { return FTiempo; }

private:
    std::string FCuerpo;
    bool FTiempo;
};

// The user cancelled the load between two pages; the memo has said so.
struct TCargaInterrumpida {};

// "yyyy-mm-ddT..." as "dd/mm/yyyy".
std::string FechaLegible(const std::string& iso) {
    // "2024-03-05T10:00:00" gives "05/03/2024". A text under 10 characters is returned as it is,
    // since substr would raise when its start lies beyond the end.
    if (iso.size() < 10) return iso;
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
}

}  // namespace

// Builds the request used both by the lists and by the reads of single elements. The content type
// is set last, over whatever the preparation left in it.
RestWC::TPeticion TControladorWooCommerceImportacion::Peticion(const std::string& contentType) {
    RestWC::TPeticion p = RestWC::PrepararLectura(FDm, FHttp, FAjustes, RestWC::TCredenciales::ClaveSecreto);
    p.contentType = contentType;
    return p;
}

std::string TControladorWooCommerceImportacion::DireccionLista(const std::string& recurso,
                                                               const std::vector<RestWC::TParametro>& parametros) const {
    return RestWC::Direccion(FAjustes, recurso, FAjustes.urlWebservice != 0, parametros);
}

// Tells whether the link query finds a row for this shop id. The statement must have a parameter
// called ID. A null statement means there is nothing to look up, and the element counts as not
// linked.
bool TControladorWooCommerceImportacion::Enlazado(const char* sql, const std::string& id) {
    if (!sql) return false;
    // Starts a transaction only if none is open and leaves it open on return, so a load with many
    // elements does all its lookups in one.
    if (!FTransaccion.InTransaction()) FTransaccion.StartTransaction();
    // FQuery is shared with the mapping calls of the runs, so it is closed and its text cleared
    // before use, and closed again once the answer is known.
    FQuery.Close();
    FQuery.SQL().Clear();
    FQuery.SQL().Add(sql);
    FQuery.ParamByName("ID").SetString(id);
    FQuery.Open();
    const bool hay = !FQuery.Eof();
    FQuery.Close();
    return hay;
}

// Takes the kind from the grid, so it is right only for elements of the kind on show. The methods
// for terms and variations name their kind themselves.
bool TControladorWooCommerceImportacion::ElementoEnlazado(const std::string& id) {
    return Enlazado(TEnlacesImportacion::Sql(FRejilla.TipoElemento()), id);
}

// Walks the pages in order and passes the elements on one by one, so rows appear while later pages
// are still to be read. An exception from alElemento also ends the walk. For nested lists
// primeraLista is false, and then the progress total is not touched.
bool TControladorWooCommerceImportacion::RecorrerLista(const std::string& direccion,
                                                       const std::function<void(const nlohmann::json&)>& alElemento,
                                                       bool primeraLista) {
    const RestWC::TPeticion p = Peticion();
    // One page is assumed until the first answer says otherwise. If its header says 3, the loop
    // goes on with page=2 and page=3; without the header it ends after the first page.
    int total = 1;
    for (int pagina = 1; pagina <= total; ++pagina) {
        // Between two pages (of this list, or of the lists a load walks one
        // after the other) the user may cancel: the rows read stay.
        if ((pagina > 1 || !primeraLista) && CargaCancelada()) throw TCargaInterrumpida{};
        const std::string url =
            pagina == 1 ? direccion : RestWC::ConParametro(direccion, "page", std::to_string(pagina));
        // The name of the page for error messages, such as "página 2 de 3". The first page has no
        // number because the total is not known before its answer.
        const std::string cual = pagina == 1 ? std::string("primera página") : "página " + std::to_string(pagina) +
                                                                                    " de " + std::to_string(total);
        net::HttpResponse r;
        try {
            r = RestWC::Enviar(FHttp, p, net::Method::Get, url);
        } catch (const net::HttpError& e) {
            // Turned into a page error so that the failed page, the answer's body and the timeout
            // reach CargarElementos. Other exceptions pass through unchanged.
            throw TErrorPagina("Error en la " + cual + " de la lista: " + e.what(), e.Body(),
                               e.GetCause() == net::HttpError::Cause::Timeout);
        }
        if (pagina == 1) {
            // Applies to the first page of the main list only. Nested lists and later pages are
            // judged by whether their body is a JSON array.
            if (r.status != 200 && primeraLista) {
                Info("Error enviando petición al servicio web: " + r.body);
                return false;
            }
            const bool paginada = r.headers.Has("X-WP-TotalPages");
            if (paginada) {
                // "3" is accepted, while "abc" or "-1" raises: with an unknown number of pages the
                // list could end early and look complete.
                const auto paginas = rtl::TryStrToInt(rtl::Trim(r.headers.Get("X-WP-TotalPages")));
                if (!paginas || *paginas < 0)
                    throw TErrorPagina("La respuesta de la tienda no indica su número de páginas (X-WP-TotalPages)",
                                       r.body, false);
                total = *paginas;
            }
            if (paginada && primeraLista) {
                // Used for the progress display only, so a total that cannot be read counts as 0
                // and does not stop the load.
                FTotalProgreso = rtl::TryStrToInt(rtl::Trim(r.headers.Get("X-WP-Total"))).value_or(0);
                Progreso(0, FTotalProgreso);
            }
            // Zero pages is a valid, empty list. It returns before the body is parsed and counts
            // as loaded.
            if (total == 0) return true;
            const nlohmann::json elementos = RestWC::LeerJson(r.body);
            if (!elementos.is_array())
                throw TErrorPagina("La " + cual + " de la lista no es una lista JSON", r.body, false);
            // Without paging headers the whole list is in this answer, so the size of the array is
            // the total.
            if (!paginada && primeraLista) {
                FTotalProgreso = static_cast<int>(elementos.size());
                Progreso(0, FTotalProgreso);
            }
            for (const auto& e : elementos) alElemento(e);
            // The first page is done. The loop's condition is now tested against the total just
            // read.
            continue;
        }
        const nlohmann::json elementos = RestWC::LeerJson(r.body);
        if (!elementos.is_array())
            throw TErrorPagina("La " + cual + " de la lista no es una lista JSON", r.body, false);
        for (const auto& e : elementos) alElemento(e);
    }
    return true;
}

std::string TControladorWooCommerceImportacion::InicioPedidos() {
    // The same start as the service's order job when the minimum order
    // cannot be read.
    const std::string porDefecto = TImportarPedidosWC::kInicioPorDefecto;
    // Returns the creation date of the minimum order, which becomes the "after" filter of the
    // order list. An empty or non-numeric id skips the request. A failed request, an answer that
    // is not an object and an order without a date all end in the default start below, with a memo
    // line saying so; none of them stops the load.
    if (SoloDigitos(FPedidoMinimo)) {
        try {
            RestWC::TPeticion p = Peticion();
            const net::HttpResponse r = RestWC::Enviar(FHttp, p, net::Method::Get,
                                                       DireccionLista("orders/" + FPedidoMinimo, {}));
            const nlohmann::json pedido = RestWC::LeerJson(r.body);
            const std::string fecha = pedido.is_object() ? RestWC::Texto(pedido, "date_created") : std::string();
            if (!fecha.empty()) return fecha;
        } catch (const std::exception&) {
        }
    }
    Info("No existe el pedido mínimo con ID " + FPedidoMinimo + " en WooCommerce...Obteniendo todos los pedidos a partir de " +
         FechaLegible(porDefecto) + ".");
    return porDefecto;
}

// Loads the list of the grid's current kind. It picks an address and a function for each element,
// and RecorrerLista joins the two. Failures end as memo lines here and do not reach the caller.
void TControladorWooCommerceImportacion::CargarElementos() {
    FTodosMarcados = false;
    const int tipo = FRejilla.TipoElemento();
    if (tipo == kSeleccionar) return;
    if (!FErrorAjustes.empty()) {
        Info(FErrorAjustes);
        return;
    }
    // Created after the early returns, so it covers only loads that go on to ask the shop, and it
    // ends them on every way out, exceptions included.
    TFinCarga fin(*this);
    FTotalProgreso = FPosicionProgreso = 0;
    try {
        std::string direccion;
        // Used as it is for products, attributes, customers and categories. The other kinds
        // replace it below.
        std::function<void(const nlohmann::json&)> alElemento = [this](const nlohmann::json& e) {
            if (!e.is_object()) throw rtl::Exception("La lista de la tienda contiene un elemento que no es un objeto");
            if (!ElementoEnlazado(IdTienda(e))) AgregarFila(e);
        };
        switch (tipo) {
            case kProductos: direccion = DireccionLista("products", {}); break;
            case kPropiedades: direccion = DireccionLista("products/attributes", {}); break;
            case kClientes: direccion = DireccionLista("customers", {}); break;
            case kCategorias: direccion = DireccionLista("products/categories", {}); break;
            case kValores:
                direccion = DireccionLista("products/attributes", {});
                // Attributes are only steps on the way here: each one starts a nested walk over
                // its terms, and the terms become the rows. With 4 attributes there are at least 4
                // more requests. The attribute's id is passed along because the row has to keep
                // it.
                alElemento = [this](const nlohmann::json& atributo) {
                    const std::string id = IdTienda(atributo);
                    RecorrerLista(DireccionLista("products/attributes/" + id + "/terms", {}),
                                  [&](const nlohmann::json& t) { AgregarTermino(t, id); }, false);
                };
                break;
            case kCombinaciones:
                direccion = DireccionLista("products", {});
                alElemento = [this](const nlohmann::json& producto) {
                    const std::string id = IdTienda(producto);
                    const auto v = producto.find("variations");
                    // A product with no variations is skipped without a request, so only products
                    // that list some cost a nested walk.
                    if (v == producto.end() || !v->is_array() || v->empty()) return;
                    RecorrerLista(DireccionLista("products/" + id + "/variations", {{"per_page", "100"}}),
                                  [&](const nlohmann::json& variacion) { AgregarVariacion(variacion, id); }, false);
                };
                break;
            case kPedidos:
                // InicioPedidos may send a request of its own and write to the memo, both before
                // the address of the list is complete.
                direccion = DireccionLista("orders", {{"after", InicioPedidos()}, {"per_page", "100"}});
                alElemento = [this](const nlohmann::json& e) { AgregarPedido(e); };
                break;
            default: return;
        }
        // Only the masked address is stored and shown. The request below uses the full one.
        FUltimaDireccion = WebServicePS::OcultarCredenciales(direccion);
        Info("Enviando petición al servicio web en la url: " + FUltimaDireccion + ".");
        // A false result has already written its own error line, so the success line must not
        // follow it.
        if (RecorrerLista(direccion, alElemento, true)) Info("Datos cargados correctamente.");
    } catch (const TCargaInterrumpida&) {
        // The rows of the pages read stay.
    } catch (const TErrorPagina& e) {
        // The rows of the pages read stay.
        if (e.TiempoAgotado())
            Info(std::string("Error enviando petición al servicio web: tiempo de espera superado. ") + e.what());
        else
            Info(std::string("Excepción enviando petición al servicio web: ") + e.what() + " - " + e.Cuerpo());
    } catch (const std::exception& e) {
        // AvisarCancelacion is asked first; the general error line is written only if it returns
        // false.
        if (!AvisarCancelacion(e)) Info(std::string("Excepción enviando petición al servicio web: ") + e.what() + " - ");
    }
}

// --- rows ----------------------------------------------------------------------------

void TControladorWooCommerceImportacion::AgregarFila(const nlohmann::json& e) {
    TModeloRejilla& lista = FRejilla.Lista();
    const int tipo = FRejilla.TipoElemento();
    // "N" and the id come first, in that order; the remaining fields are set by name.
    const std::size_t fila = lista.Agregar({"N", RestWC::Texto(e, "id")});
    auto poner = [&](const char* campo, const std::string& valor) { lista.Asignar(fila, campo, valor); };
    // A text that is not a number gives 0 and does not stop the load. With rounding and FDecimales
    // at 2, "19.994" becomes 19.99; without it the value is kept as sent.
    auto numero = [&](const char* miembro, bool redondear) {
        const double v = rtl::TryStrToFloat(rtl::Trim(RestWC::Texto(e, miembro))).value_or(0);
        return rtl::FloatToStr(redondear ? Ustringsutils::Redondear(v, FDecimales) : v);
    };
    switch (tipo) {
        case kProductos:
            poner("name", RestWC::Texto(e, "name"));
            // Taken from regular_price, so a product on offer shows its normal price. The weight
            // below is not rounded.
            poner("price", numero("regular_price", true));
            poner("weight", numero("weight", false));
            poner("description", RestWC::Texto(e, "description"));
            poner("description_short", RestWC::Texto(e, "short_description"));
            break;
        case kPropiedades:
            poner("name", RestWC::Texto(e, "name"));
            poner("public_name", RestWC::Texto(e, "name"));
            break;
        case kClientes:
            poner("firstname", RestWC::Texto(e, "first_name"));
            poner("lastname", RestWC::Texto(e, "last_name"));
            poner("email", RestWC::Texto(e, "email"));
            break;
        case kCategorias:
            poner("name", RestWC::Texto(e, "name"));
            break;
        // Terms, variations and orders never come this way: each has its own method below.
        default:
            break;
    }
    // The position counts rows added, not elements read. Of 40 elements with 10 already linked, 30
    // steps are made.
    Progreso(++FPosicionProgreso, FTotalProgreso);
}

void TControladorWooCommerceImportacion::AgregarTermino(const nlohmann::json& termino, const std::string& atributo) {
    if (!termino.is_object()) throw rtl::Exception("La lista de términos contiene un elemento que no es un objeto");
    const std::string id = IdTienda(termino);
    // The kind is named here and not taken from the grid. A term already linked adds no row and
    // does not move the progress.
    if (Enlazado(TEnlacesImportacion::Sql(kValores), id)) return;
    TModeloRejilla& lista = FRejilla.Lista();
    const std::size_t fila = lista.Agregar({"N", id});
    // The run needs this id to build the address of the term.
    lista.Asignar(fila, "id_attribute_group", atributo);
    lista.Asignar(fila, "name", RestWC::Texto(termino, "name"));
    Progreso(++FPosicionProgreso, FTotalProgreso);
}

void TControladorWooCommerceImportacion::AgregarVariacion(const nlohmann::json& variacion,
                                                          const std::string& producto) {
    if (!variacion.is_object())
        throw rtl::Exception("La lista de variaciones contiene un elemento que no es un objeto");
    const std::string id = IdTienda(variacion);
    if (Enlazado(TEnlacesImportacion::Sql(kCombinaciones), id)) return;
    // Keeps the window responding during a long load. Variations already linked return before this
    // point.
    rtl::ProcessMessages();
    TModeloRejilla& lista = FRejilla.Lista();
    // The product's id is passed by position, as the third value of the row, and not by field
    // name.
    const std::size_t fila = lista.Agregar({"N", id, producto});
    const auto atributos = variacion.find("attributes");
    if (atributos != variacion.end() && atributos->is_array()) {
        // The grid has columns for two attributes, so a third one is not shown; index 0 fills the
        // fields ending in 1. This limits only the display, because the run reads the variation
        // again from the shop. A variation with one attribute leaves the second set as it was.
        for (std::size_t i = 0; i < 2 && i < atributos->size(); ++i) {
            const auto& a = (*atributos)[i];
            const std::string n = std::to_string(i + 1);
            lista.Asignar(fila, "id_attribute_group" + n, RestWC::Texto(a, "id"));
            lista.Asignar(fila, "id_product_option_value" + n, RestWC::Texto(a, "name"));
            lista.Asignar(fila, "valor" + n, RestWC::Texto(a, "option"));
        }
    }
    // A stock that is not a number is shown as 0.
    const double stock = rtl::TryStrToFloat(rtl::Trim(RestWC::Texto(variacion, "stock_quantity"))).value_or(0);
    lista.Asignar(fila, "stock_quantity", rtl::FloatToStr(stock));
    lista.Asignar(fila, "price", RestWC::Texto(variacion, "price"));
    Progreso(++FPosicionProgreso, FTotalProgreso);
}

void TControladorWooCommerceImportacion::AgregarPedido(const nlohmann::json& e) {
    if (!e.is_object()) throw rtl::Exception("La lista de pedidos contiene un elemento que no es un objeto");
    const std::string id = IdTienda(e);
    if (ElementoEnlazado(id)) return;
    const std::string estado = RestWC::Texto(e, "status");
    // The state filter works only while FPedidosEstado is set. It comes before the amounts are
    // checked, so an order left out by its state cannot end the load with a bad amount.
    if (FPedidosEstado && !FDm.EstadoPedidoImportableWC(FQuery, estado)) return;
    // Amounts are checked before the row is added: a bad one ends the load
    // without a half-filled row.
    std::vector<std::pair<const char*, std::string>> importes;
    // These names are both the members of the shop's order and the fields of the grid, so one list
    // serves for reading here and for filling the row below.
    for (const char* c : {"shipping_total", "shipping_tax", "discount_total", "discount_tax", "total", "total_tax"}) {
        const std::string texto = rtl::Trim(RestWC::Texto(e, c));
        const auto v = rtl::TryStrToFloat(texto);
        // An empty text raises, and so does "12,50", whatever the conversion makes of the comma;
        // "12.50" passes.
        if (!v || texto.find(',') != std::string::npos)
            throw rtl::Exception("El importe " + std::string(c) + " del pedido " + id + " no es un número: " + texto);
        // Kept as text with two decimals, so 12.5 is shown as 12.50.
        importes.emplace_back(c, rtl::FloatToStrF(*v, 2));
    }
    TModeloRejilla& lista = FRejilla.Lista();
    const std::size_t fila = lista.Agregar({"", id});
    lista.Asignar(fila, "current_state", estado);
    lista.Asignar(fila, "reference", RestWC::Texto(e, "order_key"));
    lista.Asignar(fila, "payment_method", RestWC::Texto(e, "payment_method"));
    lista.Asignar(fila, "payment_method_title", RestWC::Texto(e, "payment_method_title"));
    lista.Asignar(fila, "id_customer", RestWC::Texto(e, "customer_id"));
    lista.Asignar(fila, "date_add", RestWC::Texto(e, "date_created"));
    for (const auto& [campo, valor] : importes) lista.Asignar(fila, campo, valor);
    Progreso(++FPosicionProgreso, FTotalProgreso);
}
