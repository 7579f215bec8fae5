/*
 * Tries out the shop settings on screen. Two short tests send one GET each and accept status 200
 * alone; the long one creates a product in PrestaShop, changes it, reads it back and deletes it,
 * counting errors on the way. Each test first asks the controller whether it may start, then holds
 * a TPrueba while it runs and works with a client from Cliente. Results of the short tests go to
 * message boxes or the information line, those of the long one to the log, and error texts pass
 * through Ocultar first.
 */
#include "desktop/config/PruebasConexion.h"

#include <charconv>
#include <optional>

#include <pugixml.hpp>

#include "desktop/config/ControladorConfig.h"
#include "desktop/window/EsperaCancelable.h"
#include "platform/net/Url.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TextoRespuesta.h"
#include "shopdata/WebServicePS.h"

namespace {

// The whole trimmed text must be a number with a decimal point, whatever the locale: "55.550000"
// passes and "55,55" fails. On failure `v` may already hold the part read, so check the result
// before using it.
bool LeerDouble(const std::string& texto, double& v) {
    const std::string s = rtl::Trim(texto);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The first "language" child of the field whose id is `idioma`.
std::string Idioma(pugi::xml_node producto, const char* campo, const std::string& idioma) {
    for (pugi::xml_node l : producto.child(campo).children("language"))
        if (idioma == l.attribute("id").value()) return l.text().get();
    return {};
}

// Takes the body by value because it may drop one leading tab before parsing. The text is read as
// UTF-8 whatever its declaration says, and a body that does not parse throws, which the functional
// test counts as an error.
void CargarXml(pugi::xml_document& doc, std::string cuerpo) {
    if (!cuerpo.empty() && cuerpo[0] == '\t') cuerpo.erase(0, 1);
    const auto r = doc.load_buffer(cuerpo.data(), cuerpo.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r) throw rtl::Exception(std::string("La respuesta de la tienda no es un documento XML: ") + r.description());
}

}  // namespace

// Only a reference is kept, so the controller must outlive this object.
TPruebasConexion::TPruebasConexion(TControladorConfig& config) : FConfig(config) {}

// The four credentials are read from the fields at each call, so the result follows what the
// window holds at that moment.
std::string TPruebasConexion::Ocultar(std::string texto) const {
    return TextoRespuesta::SinClaves(std::move(texto),
                                     TextoRespuesta::Claves(FConfig.Valor("edWebserviceAPIKey"), FConfig.Valor("edKeySecret"),
                                                            FConfig.Valor("edUserWP"), FConfig.Valor("edPassWP")));
}

// `timeout` limits the connection alone; the limit set by SetTimeout stays at 60 whatever the
// caller passes.
std::unique_ptr<net::HttpClient> TPruebasConexion::Cliente(int timeout) {
    auto c = std::make_unique<net::HttpClient>();
    c->SetUserAgent(FConfig.Valor("edUserAgent"));
    c->SetMinTlsVersion(net::TlsVersion::Tls1_2);
    // The CA file comes from the stored settings, unlike the user agent, which is read from the
    // window's field.
    c->SetCaFile(FConfig.Datos().Ini()->ReadString("PrestaShop", TPrestaShopServerData::kClaveFicheroCA, ""));
    c->SetMaxRedirects(5);
    c->SetConnectTimeout(timeout);
    c->SetTimeout(60);
    // A 401 or 404 comes back as a normal response, so callers must compare the status themselves;
    // their catch blocks are left for failures such as a lost connection or a cancel.
    c->SetRaiseOnErrorStatus(false);
    // The window paints while the shop answers, and its "Cancelar" ends the
    // request.
    c->SetProgress(FConfig.Espera().Observador());
    return c;
}

// Letting events run shows the line at once, but it also lets the user act in the middle of a
// test. That is why a test asks PuedeEmpezarPrueba before it starts.
void TPruebasConexion::Log(const std::string& texto) {
    FConfig.UI().LogTest(rtl::FormatDateTime("hh:nn:ss", rtl::Now()) + " - " + Ocultar(texto));
    FConfig.UI().ProcesarEventos();
}

void TPruebasConexion::TestConexion() {
    auto& ui = FConfig.UI();
    const int cms = FConfig.CMS();
    const std::string url = FConfig.Valor("edURLPrestaShop");
    const std::string clave = FConfig.Valor("edWebserviceAPIKey");
    const std::string secreto = FConfig.Valor("edKeySecret");
    const bool enUrl = FConfig.Valor("cbWebserviceUrl") == "1";
    // The required fields are checked before the test is started, so a missing value gives its
    // message without touching the controller's test state.
    if (cms == 0 && (url.empty() || clave.empty())) {
        ui.Error("Es necesario el WebserviceKey y la URL de la tienda para realizar el test de conexión");
        return;
    }
    if (cms == 1 && (url.empty() || clave.empty() || secreto.empty())) {
        ui.Error("Es necesario la clave cliente, secreta y la URL de la tienda para realizar el test de conexión");
        return;
    }
    if (cms != 0 && cms != 1) return;
    if (!FConfig.PuedeEmpezarPrueba()) return;
    // Must stay a named local: it has to live until the function returns, and it is released on
    // every way out, the timeout error below included.
    const TControladorConfig::TPrueba prueba(FConfig);
    const std::string tienda = cms == 0 ? "PrestaShop" : "WordPress";
    int timeout = 0;
    const std::string t = rtl::Trim(FConfig.Valor("edTimeout"));
    // A number at the start is enough: "30s" gives 30. Empty text, "abc" or a value too large for
    // an int ends the test with a message.
    if (std::from_chars(t.data(), t.data() + t.size(), timeout).ec != std::errc() || t.empty()) {
        ui.Error("\"" + t + "\" no es un valor entero válido para el tiempo de espera.");
        return;
    }
    try {
        auto c = Cliente(timeout);
        net::Headers h;
        h.Add("Accept", cms == 0 ? "text/xml, */*" : "text/html, */*");
        std::string direccion;
        if (cms == 0) {
            // PrestaShop takes the key as the user name with an empty password. Preemptive mode
            // sends it with the first request instead of waiting for a 401.
            c->SetCredentials(clave, "", net::AuthMode::Preemptive);
            direccion = url + "/api/" + (enUrl ? "?ws_key=" + net::UrlEncode(clave) : "");
        } else {
            // WooCommerce takes the client key as user and the secret as password. With
            // cbWebserviceUrl set, both go in the query as well.
            c->SetCredentials(clave, secreto, net::AuthMode::Preemptive);
            direccion = url + "/wp-json/wc/v3/" +
                        (enUrl ? "?consumer_key=" + net::UrlEncode(clave) + "&consumer_secret=" + net::UrlEncode(secreto)
                               : "");
        }
        c->SetRaiseOnErrorStatus(false);
        const auto r = c->Send({net::Method::Get, direccion, h, {}, "application/x-www-form-urlencoded"});
        if (r.status == 200) ui.Mensaje("Conexión correcta con " + tienda + "!");
        else ui.Error("Error de conexión con " + tienda + "!");
    } catch (const std::exception& e) {
        Fallo(e);
    }
}

// The client's message may contain the address, and with it a key, so it goes through Ocultar
// before reaching the box.
void TPruebasConexion::Fallo(const std::exception& e) {
    // The user's own cancel needs no box: the information line says it.
    if (TEsperaCancelable::EsCancelacion(e))
        FConfig.UI().Informacion(TEsperaCancelable::kCancelado);
    else
        FConfig.UI().Error(Ocultar(e.what()));
}

// Does not look at the CMS setting; it needs just the address, the user and the password, and asks
// the root of the WordPress REST API.
void TPruebasConexion::TestLoginWP() {
    auto& ui = FConfig.UI();
    const std::string url = FConfig.Valor("edURLPrestaShop");
    const std::string usuario = FConfig.Valor("edUserWP");
    const std::string password = FConfig.Valor("edPassWP");
    if (url.empty() || usuario.empty() || password.empty()) {
        ui.Error("Es necesario la URL de la tienda, usuario y contraseña WP para realizar el test de conexión");
        return;
    }
    if (!FConfig.PuedeEmpezarPrueba()) return;
    const TControladorConfig::TPrueba prueba(FConfig);
    try {
        // from_chars leaves the variable untouched when it fails, so an empty or invalid field
        // means 30 here, where TestConexion would refuse it.
        int timeout = 30;
        const std::string t = rtl::Trim(FConfig.Valor("edTimeout"));
        std::from_chars(t.data(), t.data() + t.size(), timeout);
        auto c = Cliente(timeout);
        net::Headers h;
        h.Add("Accept", "application/json, */*");
        h.Add("Authorization", net::BasicAuthHeader(usuario, password));
        const auto r = c->Send({net::Method::Get, url + "/wp-json/wp/v2/", h, {}, "application/json"});
        if (r.status == 200) ui.Mensaje("Conexión correcta con WordPress!");
        else ui.Error("Error de conexión con WordPress!");
    } catch (const std::exception& e) {
        Fallo(e);
    }
}

// The steps are nested, template, POST, GET, PUT and GET again, so a refused one skips those that
// depend on it. The deletion stands outside the change steps and runs once the product exists. A
// result of 0 also comes back when the test did not start, for WordPress or when the controller
// refuses.
int TPruebasConexion::TestFuncionamiento() {
    auto& ui = FConfig.UI();
    if (FConfig.CMS() == 1) {
        ui.Mensaje("El test de funcionamiento solamente está disponible para tiendas online PrestaShop.");
        return 0;
    }
    if (!FConfig.PuedeEmpezarPrueba()) return 0;
    // Held in an optional so that the catch block below can end this wait and begin another for
    // the deletion.
    std::optional<TControladorConfig::TPrueba> prueba(std::in_place, FConfig);
    ui.Habilitar("bTestWeb", false);
    int errores = 0;
    int paso = 0;
    // The total of 7 matches the calls on a run without failures: start, user agent, template
    // requested, template received, read-back begun, read-back judged and product deleted. Adding
    // a step means changing this total and the two resets to 0.
    auto avanzar = [&] { ui.Progreso(++paso, 7); };
    const std::string url = FConfig.Valor("edURLPrestaShop");
    const std::string clave = FConfig.Valor("edWebserviceAPIKey");
    const std::string idioma = FConfig.Valor("edIdLang");
    const bool enUrl = FConfig.Valor("cbWebserviceUrl") == "1";
    const std::string ua = FConfig.Valor("edUserAgent");
    ui.LogTest("", true);
    ui.Progreso(0, 7);
    TPrestaShopServerData& dm = FConfig.Datos();
    std::string id;       // the test product, once created
    bool eliminado = false;
    // The connection limit is fixed at 60 here; edTimeout is not consulted.
    auto cliente = Cliente(60);
    // The key travels one way or the other: in the address with authentication off, or as
    // credentials sent once the server asks for them.
    if (enUrl) cliente->SetCredentials("", "", net::AuthMode::None);
    else cliente->SetCredentials(clave, clave, net::AuthMode::OnChallenge);
    net::Headers h;
    h.Add("Accept", "text/html,*/*");
    // Begins with "?", so it fits addresses that have no query yet; the template's address already
    // has one and adds "&ws_key=" itself.
    const std::string conClave = enUrl ? "?ws_key=" + net::UrlEncode(clave) : "";
    auto enviar = [&](net::Method m, const std::string& direccion, std::string cuerpo = {}) {
        return cliente->Send({m, direccion, h, std::move(cuerpo), "text/xml"});
    };
    // `id` is captured by reference and must be filled before the call. The flag is set once an
    // answer arrives, even a refusal, so the catch block does not repeat a refused deletion; if
    // sending throws, the flag stays false and the catch block tries again.
    auto eliminar = [&] {
        const auto r = enviar(net::Method::Delete, url + "/api/products/" + id + conClave);
        eliminado = true;
        if (r.status == 200) {
            Log("El producto " + id + " ha sido eliminado correctamente.");
        } else {
            ++errores;
            Log("No se ha podido eliminar el producto " + id + ". Proceda a eliminarlo a mano.");
        }
        avanzar();
    };
    try {
        Log("Comenzando test de funcionamiento de la tienda online...");
        avanzar();
        Log("User-Agent utilizado: " + ua +
            (enUrl ? " || Enviando Webservice Key en la URL" : " || Enviando Webservice Key como usuario"));
        avanzar();
        // Kept apart from the address really requested because this one is written to the log,
        // without the key.
        const std::string plantilla = url + "/api/products/?schema=blank";
        const std::string t = plantilla + (enUrl ? "&ws_key=" + net::UrlEncode(clave) : "");
        Log("Obteniendo plantilla para insertar producto a la url: " + plantilla);
        avanzar();
        auto r = enviar(net::Method::Get, t);
        if (r.status != 200) {
            ++errores;
            Log("Error al obtener la plantilla para insertar producto. (" + std::to_string(r.status) +
                "). Asegúrese de que la URL y el WSKey están correctos.");
        } else {
            pugi::xml_document doc;
            CargarXml(doc, r.body);
            Log("Plantilla XML de artículos recibida correctamente.");
            avanzar();
            pugi::xml_node producto = doc.document_element().child("product");
            dm.SetNodoIdioma("name", kNombreCreado, producto);
            dm.SetNodoReal("price", 50, producto);
            dm.SetNodoEntero("weight", 5, producto);
            // "state" is sent when the stored version number is above 0; a missing setting reads
            // as 0 and leaves the field alone.
            if (dm.Ini()->ReadInteger("PrestaShop", "Version PrestaShop", 0) > 0) dm.SetNodoTexto("state", "1", producto);
            producto.remove_child("position_in_category");
            // The edited template goes back whole, to the same address it came from. Success is
            // 201, Created, not 200.
            r = enviar(net::Method::Post, t, WebServicePS::TextoXml(doc.document_element()));
            if (r.status != 201) {
                ++errores;
                Log("Error al hacer petición POST del nuevo artículo...(" + std::to_string(r.status) + "): " + r.body);
            } else {
                pugi::xml_document creado;
                CargarXml(creado, r.body);
                // From here on a filled `id` means there is a product in the shop to remove, which
                // both the normal path and the catch block rely on.
                id = rtl::Trim(creado.document_element().child("product").child("id").text().get());
                // Without an id the later addresses would point at the whole product list. The
                // exception counts as one error, and no deletion is tried because `id` is empty.
                if (id.empty()) throw rtl::Exception("La tienda no ha devuelto el id del producto creado.");
                const std::string direccion = url + "/api/products/" + id;
                r = enviar(net::Method::Get, direccion + conClave);
                if (r.status != 200) {
                    ++errores;
                    Log("Error al obtener el producto " + id + " para modificarlo (" + std::to_string(r.status) + ").");
                } else {
                    pugi::xml_document leido;
                    CargarXml(leido, r.body);
                    pugi::xml_node p = leido.document_element().child("product");
                    // The new name differs from the first by its final dot, and price and weight
                    // change too, so the read-back can tell an applied update from an ignored one.
                    dm.SetNodoIdioma("name", kNombreModificado, p);
                    dm.SetNodoReal("price", 55.55, p);
                    dm.SetNodoEntero("weight", 10, p);
                    // The GET returns these fields, but PrestaShop refuses a write that includes
                    // read-only ones such as manufacturer_name and quantity.
                    for (const char* campo : {"manufacturer_name", "quantity", "position_in_category"})
                        p.remove_child(campo);
                    // For product 12 this gives ".../products/12/?ws_key=..." with the key in the
                    // address and ".../products/12" without it.
                    r = enviar(net::Method::Put, direccion + (enUrl ? "/" + conClave : ""),
                               WebServicePS::TextoXml(leido.document_element()));
                    if (r.status != 200) {
                        ++errores;
                        Log("Ha ocurrido un error actualizando el producto " + id);
                    } else {
                        Log("Artículo " + id + " modificado correctamente");
                        Log("Consultando que todas las modificaciones han sido correctas...");
                        avanzar();
                        r = enviar(net::Method::Get, direccion + conClave);
                        // Starts as false so that a refused read-back falls into the same error
                        // branch below and is counted once.
                        bool correcto = false;
                        if (r.status != 200) {
                            Log("No se ha podido consultar el producto " + id + " modificado (" +
                                std::to_string(r.status) + ").");
                        } else {
                            pugi::xml_document final;
                            CargarXml(final, r.body);
                            pugi::xml_node f = final.document_element().child("product");
                            double precio = 0, peso = 0;
                            // Exact comparison works because the text and the literal round to the
                            // same double: "55.550000" equals 55.55 and "10.000000" equals 10. The
                            // name is looked up in the language of edIdLang, and its absence
                            // counts as a mismatch.
                            correcto = Idioma(f, "name", idioma) == kNombreModificado &&
                                       LeerDouble(f.child("price").text().get(), precio) && precio == 55.55 &&
                                       LeerDouble(f.child("weight").text().get(), peso) && peso == 10;
                        }
                        if (correcto) {
                            Log("Las modificaciones han sido correctas, procedemos a eliminar el articulo de pruebas");
                        } else {
                            ++errores;
                            Log("El producto no se ha actualizado correctamente. Es posible que estos errores se deban "
                                "a bugs relacionados con el webservice de la versión de PrestaShop que está instalada en "
                                "la tienda online.");
                        }
                        avanzar();
                    }
                }
                // Reached after a refused GET, a refused PUT or either read-back result, so the
                // product is removed whether or not the changes worked.
                eliminar();
            }
        }
    } catch (const std::exception& e) {
        // A cancel also lands here: it is counted and logged like other failures, not passed to
        // Fallo.
        ++errores;
        Log(std::string("Error: ") + e.what());
        // Both conditions matter: no product was created if `id` is empty, and the shop has
        // already answered the deletion if the flag is set.
        if (!id.empty() && !eliminado) {
            try {
                // A cancelled test still removes its product: the deletion
                // is a wait of its own, which "Cancelar" may end again.
                if (TEsperaCancelable::EsCancelacion(e)) {
                    prueba.reset();
                    prueba.emplace(FConfig);
                }
                eliminar();
            } catch (const std::exception& e2) {
                // Counted on top of the error that led here, so one broken connection can give a
                // total of 2.
                ++errores;
                Log("No se ha podido eliminar el producto " + id + ". Proceda a eliminarlo a mano. " + e2.what());
            }
        }
    }
    // The normal end and a caught exception both arrive here, so the bar is cleared and the button
    // enabled again after either.
    ui.Progreso(0, 7);
    Log("Total errores: " + std::to_string(errores));
    ui.Habilitar("bTestWeb", true);
    return errores;
}
