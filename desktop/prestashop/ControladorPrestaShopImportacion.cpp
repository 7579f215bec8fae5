/*
 * Fills the import window's grid with shop records that have no link row in the ERP. Choosing a
 * kind sets the columns, and for the simple kinds the columns also name the fields to request. An
 * answer is parsed and checked before the list is rebuilt, and then each record is looked up
 * through FQuery and added if it is not linked. Orders have their own path, read page by page
 * after the state names, and combinations with option values need one more request each. The
 * requests share the settings in FAjustes, read by the constructor.
 */
#include "desktop/prestashop/ControladorPrestaShopImportacion.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "business/core/Ustringsutils.h"
#include "desktop/shop/EnlacesImportacion.h"
#include "desktop/window/InterfazVentana.h"
#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

// recurso is both the path in the address and the name of the list node in the answer; elemento is
// the name of a single record.
struct TTipoInfo {
    const char* recurso;
    const char* elemento;
};

// The kind itself is the index, so the order here must follow the kind constants. kSeleccionar has
// no entry, and CargarElementos returns before it could be used as an index.
const TTipoInfo kTipos[] = {
    {"products", "product"},     {"product_options", "product_option"},
    {"product_option_values", "product_option_value"},
    {"customers", "customer"},   {"categories", "category"},
    {"combinations", "combination"}, {"orders", "order"},
};

// Each entry gives field, title and width. For the kinds before kCombinaciones the field names are
// also sent to the shop as the display list, so each must be a field the shop knows; renaming one
// here changes the request as well.
std::vector<TColumnaRejilla> ColumnasPS(int tipo) {
    switch (tipo) {
        case TControladorPrestaShopImportacion::kProductos:
            return {{"name", "Nombre", 150},         {"price", "Precio", 60},
                    {"ecotax", "Ecotasa", 60},       {"description", "Descripción", 60},
                    {"description_short", "Resumen", 60}, {"weight", "Peso", 40},
                    {"id_manufacturer", "ID Marca", 40}, {"id_category_default", "Categoria defecto", 90},
                    {"id_tax_rules_group", "Grupo de IVA", 80}};
        case TControladorPrestaShopImportacion::kPropiedades:
            return {{"name", "Nombre", 200}, {"public_name", "Descripción", 200}};
        case TControladorPrestaShopImportacion::kValores:
            return {{"id_attribute_group", "Cód. Propiedad", 80}, {"name", "Valor", 100}};
        case TControladorPrestaShopImportacion::kClientes:
            return {{"firstname", "Nombre", 100}, {"lastname", "Apellidos", 200}, {"email", "Email", 150}};
        case TControladorPrestaShopImportacion::kCategorias:
            return {{"name", "Nombre", 200}};
        case TControladorPrestaShopImportacion::kCombinaciones:
            // The names ending in 1 or 2 are built by AgregarCombinacion from a base name and the
            // position of the option value, so both places must agree.
            return {{"id_product", "ID articulo", 60},
                    {"id_attribute_group1", "ID propiedad 1", 80},
                    {"id_product_option_value1", "ID valor 1", 50},
                    {"valor1", "Valor", 60},
                    {"id_attribute_group2", "ID propiedad 2", 80},
                    {"id_product_option_value2", "ID valor 2", 50},
                    {"valor2", "Valor 2", 60},
                    {"price", "Impacto", 60},
                    {"quantity", "Stock", 60}};
        case TControladorPrestaShopImportacion::kPedidos:
            return {{"current_state", "Estado", 140},
                    {"reference", "Referencia", 80},
                    {"id_customer", "ID Cliente", 60},
                    {"id_carrier", "ID transportista", 80},
                    {"id_address_delivery", "Dir. Envío", 60},
                    {"date_add", "Fecha pedido", 80},
                    {"total_shipping_tax_excl", "Portes s/IVA", 70},
                    {"total_shipping_tax_incl", "Portes", 50},
                    {"total_discounts_tax_incl", "Dto (€)", 60},
                    {"total_paid_tax_excl", "Subtotal", 80},
                    {"total_paid_tax_incl", "Importe total", 80}};
        // kSeleccionar ends here, as does any unknown kind: no columns of its own.
        default:
            return {};
    }
}

// An empty text is refused. With digits only, no bracket, comma or ampersand can slip into a
// filter and change the request.
bool SoloDigitos(const std::string& texto) {
    return !texto.empty() && std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Texto(pugi::xml_node nodo, const char* campo) { return WebServicePS::Valor(nodo, campo); }

// A missing amount stays blank instead of appearing as a zero; any other is shown with two
// decimals, so 12.500000 loses its last four zeros.
std::string Total(const std::string& texto) {
    return texto.empty() ? std::string() : rtl::FloatToStrF(rtl::StrToFloat(texto), 2);
}

}  // namespace

TControladorPrestaShopImportacion::TControladorPrestaShopImportacion(TPrestaShopServerData& dm, TInterfazVentana* ui)
    : TControladorImportacion(dm, ui, TConfiguracionRejilla::Importacion()) {
    auto ini = dm.Ini();
    FAjustes = WebServicePS::LeerAjustes(dm);
    FIdIdioma = ini->ReadString("PrestaShop", "Id lang", "1");
    // The upper end of the order range is kept as text, because it is only passed on to the shop
    // and never calculated with here.
    FPedidoMaximo = rtl::Trim(ini->ReadString("PrestaShop", "Pedido maximo", "50000000000"));
    // This comes last so that whatever it starts finds the settings above already filled in.
    Iniciar();
}

TControladorPrestaShopImportacion::~TControladorPrestaShopImportacion() = default;

std::vector<TColumnaRejilla> TControladorPrestaShopImportacion::ColumnasTipo(int tipo) const { return ColumnasPS(tipo); }

// --- kind --------------------------------------------------------------------

bool TControladorPrestaShopImportacion::CambiarTipoElemento(int tipo) {
    // A refusal changes nothing in the grid. The range test also protects the index into Tipos()
    // below.
    if (!PuedeEmpezar() || tipo < kSeleccionar || tipo > kPedidos) return false;
    // Both objects live until the method returns and so span the whole load, during which
    // ProcessMessages lets further user events in.
    TEnCurso enCurso(*this);
    TCargaCancelable carga(*this);
    // A refresh keeps the rows shown until the shop has answered with the
    // new list: a failed request leaves them in place.
    const bool refresco = tipo == FRejilla.TipoElemento() && FRejilla.Lista().Abierta();
    // Tipos() begins with the entry for kSeleccionar, hence the shift by one: kind 0, the
    // products, takes entry 1.
    FRejilla.CambiarTipoElemento(tipo, Tipos()[static_cast<std::size_t>(tipo + 1)],
                                 [this, refresco](TControladorRejilla&) {
                                     // A new kind needs its columns before the load, since
                                     // CargarElementos builds the display list from them. On a
                                     // refresh they already fit, and rebuilding them is left until
                                     // the shop has answered.
                                     if (!refresco) ConfigurarColumnas();
                                     CargarElementos();
                                 });
    return true;
}

void TControladorPrestaShopImportacion::CargarElementos() {
    FTodosMarcados = false;
    const int tipo = FRejilla.TipoElemento();
    if (tipo == kSeleccionar) return;
    try {
        std::string display = "full";
        // The simple kinds ask only for the fields shown, which keeps the answer small.
        // Combinations and orders ask for the full record; a combination's row needs the nested
        // option values, and several of its columns are not shop fields at all.
        if (tipo < kCombinaciones) {
            display.clear();
            const auto& columnas = FRejilla.Columnas();
            // The first column is skipped because it holds the grid's own "N" mark and is no field
            // of the shop.
            for (std::size_t i = 1; i < columnas.size(); ++i) {
                if (!display.empty()) display += ",";
                display += columnas[i].Campo;
            }
        }
        CargarListaTienda(kTipos[tipo].recurso, display);
    } catch (const std::exception& e) {
        // AvisarCancelacion returns true when the exception is the user's cancellation, which is
        // then not shown as an error.
        if (!AvisarCancelacion(e)) Info(std::string("Exception: ") + e.what());
    }
}

bool TControladorPrestaShopImportacion::CampoEnLista(const std::string& campo) const {
    return FRejilla.Lista().IndiceCampo(campo) >= 0;
}

// Returns true only for a 200. Each failure has been shown to the user by then, so callers simply
// stop, and r holds a usable answer only after true.
bool TControladorPrestaShopImportacion::PedirLista(const std::string& ruta, net::HttpResponse& r) {
    const std::string direccion = WebServicePS::ConClave(WebServicePS::Direccion(FAjustes, ruta), FAjustes);
    // The address is kept and shown without its credentials; only the local copy with the key is
    // sent.
    FUltimaDireccion = WebServicePS::OcultarCredenciales(direccion);
    Info("Enviando petición al servicio web en la url: " + FUltimaDireccion + ".");
    try {
        WebServicePS::TPeticion p = WebServicePS::Preparar(FDm, FHttp, WebServicePS::TUso::Lectura, FAjustes);
        // A status other than 200 has to come back as an answer and not as an exception, so that
        // the shop's own error text can be shown below.
        p.fallaPorEstado = false;
        r = WebServicePS::Enviar(FHttp, p, net::Method::Get, direccion);
    } catch (const net::HttpError& e) {
        if (e.GetCause() == net::HttpError::Cause::Timeout)
            Info(std::string("Error enviando petición al servicio web: tiempo de espera superado. ") + e.what());
        else
            Info(std::string("Excepción enviando petición al servicio web: ") + e.what() + " - ");
        return false;
    } catch (const std::exception& e) {
        if (!AvisarCancelacion(e)) Info(std::string("Excepción enviando petición al servicio web: ") + e.what() + " - ");
        return false;
    }
    if (r.status != 200) {
        Info("Error enviando petición al servicio web: " + r.body);
        return false;
    }
    return true;
}

// Builds the address and loads a whole list in one request, for every kind but the orders. Until
// the answer has been accepted the grid keeps its rows.
void TControladorPrestaShopImportacion::CargarListaTienda(const std::string& recurso, const std::string& display) {
    if (recurso == "orders") return CargarPedidosTienda(display);
    std::string ruta = recurso + "/?display=";
    if (recurso == "combinations") {
        ruta += display;
        TControlesFiltro controles = FRejilla.Controles();
        const std::string texto = rtl::Trim(controles.Buscar);
        if (controles.CampoFiltro == "ID articulo" && !texto.empty()) {
            // The product filter is the only typed text that reaches the
            // shop: it must be a product id.
            if (!SoloDigitos(texto)) {
                Info("El ID de artículo del filtro debe ser un número: " + texto);
                return;
            }
            // The trimmed text is written back, so the search box shows exactly what was asked of
            // the shop.
            controles.Buscar = texto;
            FRejilla.Controles(controles);
            // For product 25 the path becomes
            // combinations/?display=full&filter[id_product]=25&sort=[id_ASC].
            ruta += "&filter[id_product]=" + texto;
        }
    } else {
        // A list of fields goes in brackets, as in categories/?display=[id,name], while the word
        // full used for combinations goes without them.
        ruta += "[" + display + "]";
    }
    ruta += "&sort=[id_ASC]";
    net::HttpResponse r;
    if (!PedirLista(ruta, r)) return;

    // Created only after the request has succeeded, and destroyed on either way out, after the
    // last row or after an error.
    TFinCarga fin(*this);
    try {
        pugi::xml_document doc;
        WebServicePS::CargarXml(doc, r.body);
        WebServicePS::ComprobarRegistro(doc, recurso + "/");
        const pugi::xml_node lista = doc.child("prestashop").child(recurso.c_str());
        // The list is rebuilt only from an answer that is the shop's list.
        ConfigurarColumnas();
        // Each element's link is looked up once; the window keeps painting
        // while a long list is looked through.
        std::vector<pugi::xml_node> nuevos;
        // Counts the rows to expect, for the progress bar. Combinations of an unlinked product are
        // not counted, because AgregarCombinacion passes over them.
        int pendientes = 0;
        for (pugi::xml_node e : lista.children()) {
            if (e.type() != pugi::node_element) continue;
            if (!EstaEnlazado(Texto(e, "id"))) {
                // The stored nodes are only handles into doc, so the second loop has to run while
                // doc still exists.
                nuevos.push_back(e);
                if (recurso != "combinations" || ProductoEnlazado(Texto(e, "id_product"))) ++pendientes;
            }
            rtl::ProcessMessages();
        }
        Progreso(0, pendientes);
        int posicion = 0;
        for (pugi::xml_node e : nuevos) {
            // AgregarFila may add nothing, as for a combination with three option values, so the
            // row count tells whether the bar should move.
            const std::size_t antes = FRejilla.Lista().NumFilas();
            AgregarFila(recurso, e);
            if (FRejilla.Lista().NumFilas() != antes) Progreso(++posicion, pendientes);
            rtl::ProcessMessages();
        }
        Info("Datos cargados correctamente.");
    } catch (const std::exception& e) {
        if (!AvisarCancelacion(e))
            Info(std::string("Excepción enviando petición al servicio web: ") + e.what() + " - " + r.body);
    }
}

// Returns the state names by id, in the configured language. PedirLista has already shown the
// details of a failed request; the exception only stops the load.
std::map<int, std::string> TControladorPrestaShopImportacion::LeerNombresEstados() {
    net::HttpResponse r;
    if (!PedirLista("order_states/?display=full", r)) throw rtl::Exception("No se han podido leer los estados de pedido");
    pugi::xml_document doc;
    WebServicePS::CargarXml(doc, r.body);
    WebServicePS::ComprobarRegistro(doc, "order_states/");
    std::map<int, std::string> estados;
    // A state without a numeric id is passed over, as it could not be matched with an order's
    // state.
    for (pugi::xml_node e : doc.child("prestashop").child("order_states").children("order_state"))
        if (const auto id = rtl::TryStrToInt(Texto(e, "id"))) estados[*id] = GetNodoIdioma("name", e);
    return estados;
}

// Reads the orders in ascending id, one page after another, until a page comes back short. With
// pages of 50, 120 orders would arrive as 50, 50 and 20; with exactly 100, a third and empty page
// would end the loop.
void TControladorPrestaShopImportacion::CargarPedidosTienda(const std::string& display) {
    // The range comes from the settings only; it travels encoded all the
    // same (a hand-edited value must not change the request).
    const std::string base = "orders/?display=" + display + "&filter[id]=[" + net::UrlEncode(FPedidoMinimo) + "," +
                             net::UrlEncode(FPedidoMaximo) + "]&sort=[id_ASC]&limit=";
    // State names do not change within a load: one request for all of them
    // instead of one per order.
    std::map<int, std::string> estados;
    try {
        // The names come first: if they cannot be read, the method leaves before the list is
        // touched.
        estados = LeerNombresEstados();
    } catch (const std::exception& e) {
        if (!FEspera.Cancelada()) Info(std::string("Excepción enviando petición al servicio web: ") + e.what() + " - ");
        return;
    }
    // Filled at the first accepted page and only then, which also makes it the flag for rebuilding
    // the list once. It lives until the method returns and so covers all the pages.
    std::optional<TFinCarga> fin;
    int leidos = 0;
    // desde is the offset in the shop's "limit=offset,count", so it grows by a full page each
    // time, not by the rows added.
    for (std::size_t desde = 0;; desde += kPedidosPorPagina) {
        // The pages read stay when the user cancels between two pages.
        if (desde > 0 && CargaCancelada()) return;
        net::HttpResponse r;
        // If a later page fails, the rows of the earlier pages stay, but the final message is not
        // shown.
        if (!PedirLista(base + std::to_string(desde) + "," + std::to_string(kPedidosPorPagina), r)) return;
        try {
            pugi::xml_document doc;
            WebServicePS::CargarXml(doc, r.body);
            WebServicePS::ComprobarRegistro(doc, "orders/");
            // The list is rebuilt only once the first page is the shop's
            // list: a failed first request leaves the rows shown in place.
            if (!fin) {
                fin.emplace(*this);
                ConfigurarColumnas();
            }
            std::size_t enPagina = 0;
            for (pugi::xml_node e : doc.child("prestashop").child("orders").children()) {
                if (e.type() != pugi::node_element) continue;
                // Linked orders count too, because the size of the page as sent decides whether
                // another follows. Counting only the added rows could end the loop too early.
                ++enPagina;
                if (!EstaEnlazado(Texto(e, "id"))) AgregarPedido(e, estados);
                rtl::ProcessMessages();
            }
            leidos += static_cast<int>(enPagina);
            const bool ultima = enPagina < kPedidosPorPagina;
            // The total is not known before the last page: the bar shows the
            // orders read against those read plus a page while more may come.
            Progreso(leidos, ultima ? leidos : leidos + static_cast<int>(kPedidosPorPagina));
            if (ultima) break;
        } catch (const std::exception& e) {
            if (!AvisarCancelacion(e))
                Info(std::string("Excepción enviando petición al servicio web: ") + e.what() + " - " + r.body);
            return;
        }
    }
    Info("Datos cargados correctamente.");
}

// Translated fields hold one language child per shop language. The child whose id attribute equals
// FIdIdioma as text is taken, and if there is none the result is empty.
std::string TControladorPrestaShopImportacion::GetNodoIdioma(const std::string& nombre, pugi::xml_node nodo) const {
    for (pugi::xml_node l : nodo.child(nombre.c_str()).children("language"))
        if (FIdIdioma == l.attribute("id").value()) return l.text().get();
    return {};
}

// An empty field stays empty. Otherwise the number is rounded to FDecimales places: with 2, the
// text 19.990000 becomes 19.99.
std::string TControladorPrestaShopImportacion::Precio(pugi::xml_node entrada, const char* campo) const {
    const std::string texto = Texto(entrada, campo);
    if (texto.empty()) return {};
    return rtl::FloatToStr(Ustringsutils::Redondear(rtl::StrToFloat(texto), FDecimales));
}

// Adds one row for the simple kinds. The mark and the id go in with the new row, and the other
// cells are set by field name, so their order does not depend on the columns.
void TControladorPrestaShopImportacion::AgregarFila(const std::string& recurso, pugi::xml_node e) {
    TModeloRejilla& lista = FRejilla.Lista();
    const int tipo = FRejilla.TipoElemento();
    if (tipo == kCombinaciones) return AgregarCombinacion(e);
    // Orders are added by AgregarPedido, which also needs the state names.
    if (tipo == kPedidos) return;
    const std::size_t fila = lista.Agregar({"N", Texto(e, "id")});
    auto poner = [&](const char* campo, const std::string& valor) { lista.Asignar(fila, campo, valor); };
    switch (tipo) {
        case kProductos: {
            poner("name", GetNodoIdioma("name", e));
            poner("price", Precio(e, "price"));
            poner("ecotax", Precio(e, "ecotax"));
            poner("description", GetNodoIdioma("description", e));
            poner("description_short", GetNodoIdioma("description_short", e));
            const std::string peso = Texto(e, "weight");
            // Converting to a number and back drops the trailing zeros, so 0.500000 is shown as
            // 0.5; unlike the prices, the weight is not rounded.
            poner("weight", peso.empty() ? std::string() : rtl::FloatToStr(rtl::StrToFloat(peso)));
            const std::string marca = Texto(e, "id_manufacturer");
            // An id of 0 means that the product has no manufacturer, so the cell is left blank.
            poner("id_manufacturer", marca == "0" ? std::string() : marca);
            poner("id_category_default", Texto(e, "id_category_default"));
            poner("id_tax_rules_group", Texto(e, "id_tax_rules_group"));
            break;
        }
        case kPropiedades:
            poner("name", GetNodoIdioma("name", e));
            poner("public_name", GetNodoIdioma("public_name", e));
            break;
        case kValores:
            poner("id_attribute_group", Texto(e, "id_attribute_group"));
            poner("name", GetNodoIdioma("name", e));
            break;
        case kClientes:
            for (const char* c : {"firstname", "lastname", "email"}) poner(c, Texto(e, c));
            break;
        case kCategorias:
            poner("name", GetNodoIdioma("name", e));
            break;
        default:
            break;
    }
    (void)recurso;
}

// Adds a combination only if its product is linked, since a variant needs its article in the ERP.
// The record itself holds only the ids of its option values, so their names and groups come from a
// second request.
void TControladorPrestaShopImportacion::AgregarCombinacion(pugi::xml_node e) {
    if (!ProductoEnlazado(Texto(e, "id_product"))) return;
    std::vector<std::string> valores;
    for (pugi::xml_node v : e.child("associations").child("product_option_values").children())
        if (v.type() == pugi::node_element) valores.push_back(Texto(v, "id"));
    // More than two option values cannot become a variant of the ERP.
    if (valores.size() > 2) return;
    rtl::ProcessMessages();
    TModeloRejilla& lista = FRejilla.Lista();
    const std::size_t fila = lista.Agregar({"N", Texto(e, "id"), Texto(e, "id_product")});
    // A combination without option values makes no second request, and its property and value
    // cells stay blank.
    if (!valores.empty()) {
        std::string filtro;
        for (const auto& v : valores) {
            if (!SoloDigitos(v)) throw rtl::Exception("El valor de propiedad " + v + " no es un ID de la tienda.");
            // The ids are joined with the webservice's "or" sign: values 7 and 12 give
            // filter[id]=[7|12], so one request brings both.
            filtro += (filtro.empty() ? "" : "|") + v;
        }
        const std::string direccion = WebServicePS::ConClave(
            WebServicePS::Direccion(FAjustes, "product_option_values/?display=full&filter[id]=[" + filtro + "]"),
            FAjustes, WebServicePS::TFormaClave::BarraTrasId, WebServicePS::TClave::SoloUno);
        const WebServicePS::TPeticion p = WebServicePS::Preparar(FDm, FHttp, WebServicePS::TUso::Lectura, FAjustes);
        const net::HttpResponse r = WebServicePS::Enviar(FHttp, p, net::Method::Get, direccion);
        rtl::ProcessMessages();
        pugi::xml_document doc;
        WebServicePS::CargarXml(doc, r.body);
        int n = 0;
        for (pugi::xml_node v : doc.child("prestashop").child("product_option_values").children()) {
            // The grid has just two groups of value columns, so n stops at 2 and further elements
            // are ignored.
            if (v.type() != pugi::node_element || n == 2) continue;
            // The first value fills id_attribute_group1 and valor1, the second id_attribute_group2
            // and valor2. The numbering follows the order of the shop's answer, not that of the
            // combination's own list.
            const std::string sufijo = std::to_string(++n);
            lista.Asignar(fila, "id_attribute_group" + sufijo, Texto(v, "id_attribute_group"));
            lista.Asignar(fila, "id_product_option_value" + sufijo, Texto(v, "id"));
            lista.Asignar(fila, "valor" + sufijo, GetNodoIdioma("name", v));
        }
    }
    lista.Asignar(fila, "price", Precio(e, "price"));
    // The stock is asked for by combination id through the data module and not taken from the
    // record.
    lista.Asignar(fila, "quantity", FDm.ObtenerStockCombinacion(Texto(e, "id")));
}

void TControladorPrestaShopImportacion::AgregarPedido(pugi::xml_node e, const std::map<int, std::string>& estados) {
    const std::string estado = Texto(e, "current_state");
    const int idEstado = rtl::StrToInt(estado);
    // With FPedidosEstado set, an order whose state is not importable gets no row at all.
    if (FPedidosEstado && !FDm.EstadoPedidoImportable(FQuery, idEstado)) return;
    TModeloRejilla& lista = FRejilla.Lista();
    const std::size_t fila = lista.Agregar({"N", Texto(e, "id")});
    const auto nombre = estados.find(idEstado);
    // The cell shows number and name, as in "5 - Entregado"; for a state missing from the map only
    // the number and the dash remain.
    lista.Asignar(fila, "current_state", estado + " - " + (nombre != estados.end() ? nombre->second : std::string()));
    for (const char* c : {"reference", "id_customer", "id_carrier", "id_address_delivery"})
        lista.Asignar(fila, c, Texto(e, c));
    std::string fecha = Texto(e, "date_add");
    std::replace(fecha.begin(), fecha.end(), '-', '/');
    lista.Asignar(fila, "date_add", fecha);
    for (const char* c : {"total_discounts_tax_incl", "total_shipping_tax_incl", "total_shipping_tax_excl",
                          "total_paid_tax_excl", "total_paid_tax_incl"})
        lista.Asignar(fila, c, Total(Texto(e, c)));
}

// --- look-ups ----------------------------------------------------------------

bool TControladorPrestaShopImportacion::EstaEnlazado(const std::string& id) {
    // Looks the shop id up in the link table of the current kind. The query is still open on
    // return, which is why each look-up through FQuery begins with Close.
    const int tipo = FRejilla.TipoElemento();
    if (tipo == kSeleccionar) return false;
    FQuery.Close();
    FQuery.SQL().Clear();
    FQuery.SQL().Add(TEnlacesImportacion::Sql(tipo));
    FQuery.ParamByName("ID").SetString(id);
    FQuery.Open();
    return !FQuery.Eof();
}

// Asks about products whatever the current kind is, which the combinations need for the product
// they belong to.
bool TControladorPrestaShopImportacion::ProductoEnlazado(const std::string& id) {
    FQuery.Close();
    FQuery.SQL().Clear();
    FQuery.SQL().Add("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ID_PRODUCT= :ID");
    FQuery.ParamByName("ID").SetString(id);
    FQuery.Open();
    return !FQuery.Eof();
}

std::string TControladorPrestaShopImportacion::ObtenerPropiedad(const std::string& idOpcion) {
    return FDm.ObtenerPropiedad(FQuery, idOpcion);
}

// Reads one record by id. The returned node points into doc, so the caller must keep doc alive
// while using it; if the answer has no such element, the node is empty.
pugi::xml_node TControladorPrestaShopImportacion::LeerRegistroWeb(pugi::xml_document& doc, const std::string& recurso,
                                                                  const std::string& elemento, const std::string& id) {
    // The id is encoded because it becomes part of the path and is not checked for digits here.
    const std::string ruta = recurso + "/" + net::UrlEncode(id);
    const std::string direccion = WebServicePS::ConClave(WebServicePS::Direccion(FAjustes, ruta), FAjustes);
    const WebServicePS::TPeticion p = WebServicePS::Preparar(FDm, FHttp, WebServicePS::TUso::Lectura, FAjustes);
    const net::HttpResponse r = WebServicePS::Enviar(FHttp, p, net::Method::Get, direccion);
    WebServicePS::CargarXml(doc, r.body);
    WebServicePS::ComprobarRegistro(doc, ruta);
    return doc.child("prestashop").child(elemento.c_str());
}
