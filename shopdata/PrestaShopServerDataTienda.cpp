// The data module's shop-side look-ups, the XML field helpers of the
// PrestaShop records, the product's shop category, the debug copies and the
// writing clients' answer to an authentication challenge.
#include <filesystem>
#include <fstream>

#include "business/customers/DireccionEnvio.h"
#include "platform/net/Url.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"
#include "shopdata/WebServicePS.h"

namespace {

// A text as single-byte (Windows-1252) text holds it, kept in UTF-8: a
// character that code page cannot hold becomes '?'.
std::string UnByte(const std::string& texto) {
    // Only the round trip matters here: "é" and "€" come back unchanged, while "日" comes back as
    // "?".
    return rtl::Win1252ToUtf8(rtl::Utf8ToWin1252(texto));
}

// The first n characters (not bytes) of a UTF-8 text.
std::string Primeros(const std::string& texto, size_t n) {
    // `pos` counts bytes and the loop counts characters, so the cut never splits a character. For
    // "añb" and n = 2, `pos` goes 0, 1, 3 and the result is "añ", three bytes long. A text shorter
    // than n is returned whole.
    size_t pos = 0;
    for (size_t i = 0; i < n && pos < texto.size(); ++i) rtl::NextUtf8Char(texto, pos);
    return texto.substr(0, pos);
}

// The child of that name, appended when missing.
pugi::xml_node Hijo(pugi::xml_node nodo, const std::string& nombre) {
    // With several children of that name the first one is used. A null `nodo` gives a null handle
    // back, on which pugixml's later writes do nothing.
    pugi::xml_node hijo = nodo.child(nombre.c_str());
    if (!hijo) hijo = nodo.append_child(nombre.c_str());
    return hijo;
}

}  // namespace

// --- look-ups in the shop ----------------------------------------------------------

std::unique_ptr<TDireccionEnvio> TPrestaShopServerData::ObtenerDireccionEnvio(net::HttpClient& cliente,
                                                                              const std::string& idDireccion) {
    pugi::xml_document doc;
    // When `Leer` answers true, `doc` is already filled and the shop is not asked. Otherwise the
    // request goes through the caller's own client, for which no mutex is taken here.
    if (!FLecturasAdelantadas.Leer("addresses/" + net::UrlEncode(idDireccion), doc)) {
        const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(*this);
        const WebServicePS::TPeticion p = WebServicePS::Preparar(*this, cliente, WebServicePS::TUso::Lectura, a);
        const std::string url =
            WebServicePS::ConClave(WebServicePS::Direccion(a, "addresses/" + net::UrlEncode(idDireccion)), a);
        const net::HttpResponse r = WebServicePS::Enviar(cliente, p, net::Method::Get, url);
        WebServicePS::CargarXml(doc, r.body);
    }
    // pugixml answers a null handle for a child of a null handle, so the one test below covers a
    // missing "prestashop" root as well as a missing "address".
    const pugi::xml_node address = doc.child("prestashop").child("address");
    // A page that is no address record (a maintenance page answered 200)
    // must not give the order an empty delivery address.
    if (!address) throw rtl::Exception("La tienda no ha devuelto la dirección " + idDireccion + ".");

    // The object is created only after the record has been checked, so a caller never receives a
    // half-filled address. The two street lines share one field of 100 characters: with 70
    // characters in address1, the joining space leaves room for 29 of address2.
    auto direccion = std::make_unique<TDireccionEnvio>();
    using WebServicePS::Valor;
    // As the shop wrote them: what the ERP's columns cannot hold is made
    // storable, and said, with the order's other texts.
    direccion->SetDireccion(Primeros(Valor(address, "address1") + " " + Valor(address, "address2"), 100));
    direccion->SetPoblacion(Primeros(Valor(address, "city"), 35));
    direccion->SetCPostal(Primeros(Valor(address, "postcode"), 10));
    direccion->SetTelefono1(Primeros(Valor(address, "phone"), 15));
    direccion->SetTelefono2(Primeros(Valor(address, "phone_mobile"), 15));
    return direccion;
}

// Address, timeout and key come from the caller instead of `LeerAjustes`; only the "Url
// webservice" switch is read from the settings.
std::string TPrestaShopServerData::ObtenerIsoPais(const std::string& url, int timeout, const std::string& clave,
                                                  const std::string& idPais) {
    WebServicePS::TAjustes a;
    a.url = url;
    a.timeout = timeout;
    a.clave = clave;
    a.urlWebservice = Ini()->ReadInteger("PrestaShop", "Url webservice", 0);

    // A pass asks for the same few countries again and again: kept for it.
    const std::string ruta = "countries/" + net::UrlEncode(idPais);
    pugi::xml_document doc;
    // The shared client and its mutex are needed only on a miss; a kept country is answered
    // without waiting for another thread's request.
    if (!FLecturasAdelantadas.Leer(ruta, doc)) {
        std::lock_guard<std::mutex> lock(FMutexIdHTTP);
        const WebServicePS::TPeticion p = WebServicePS::Preparar(*this, IdHTTP, WebServicePS::TUso::Lectura, a);
        const std::string direccion = WebServicePS::ConClave(WebServicePS::Direccion(a, ruta), a);
        const net::HttpResponse r = WebServicePS::Enviar(IdHTTP, p, net::Method::Get, direccion);
        WebServicePS::CargarXml(doc, r.body);
        WebServicePS::ComprobarRegistro(doc, "countries/" + idPais);
        // The body is kept only after `ComprobarRegistro` has returned and a country element is
        // present. Storing it earlier would let a page that is no country record answer the later
        // look-ups too.
        if (doc.child("prestashop").child("country")) FLecturasAdelantadas.GuardarPasada(ruta, r.body);
    }
    return UnByte(WebServicePS::Valor(doc.child("prestashop").child("country"), "iso_code"));
}

// Asks for a filtered list, not for one record, because the stock entry is found by its
// combination and not by its own id. The quantity is returned as the text the shop sent, not as a
// number.
std::string TPrestaShopServerData::ObtenerStockCombinacion(const std::string& idCombinacion) {
    const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(*this);
    const std::string direccion = WebServicePS::ConClave(
        WebServicePS::Direccion(a, "stock_availables/?display=[quantity]&filter[id_product_attribute]=" +
                                       net::UrlEncode(idCombinacion)),
        a);

    // Pending events run outside the client's lock: one of them may need
    // the same client.
    rtl::ProcessMessages();
    // Declared outside the block so that the response outlives the lock. `FMutexIdHTTP` is a
    // std::mutex, which the thread that holds it must not lock again, so the second
    // `ProcessMessages` also has to stay after the closing brace.
    net::HttpResponse r;
    {
        std::lock_guard<std::mutex> lock(FMutexIdHTTP);
        const WebServicePS::TPeticion p = WebServicePS::Preparar(*this, IdHTTP, WebServicePS::TUso::Lectura, a);
        r = WebServicePS::Enviar(IdHTTP, p, net::Method::Get, direccion);
    }
    rtl::ProcessMessages();

    // Any status but 200 is refused before the body is parsed, and the shop's own text goes into
    // the message.
    if (r.status != 200)
        throw rtl::Exception("Error obteniendo el stock de la combinación " + idCombinacion + ": " + r.body);
    pugi::xml_document doc;
    WebServicePS::CargarXml(doc, r.body);
    // Only the first entry of the list is read, even if the filter matches several.
    const pugi::xml_node stock = doc.child("prestashop").child("stock_availables").child("stock_available");
    return UnByte(WebServicePS::Valor(stock, "quantity"));
}

std::string TPrestaShopServerData::ObtenerNombreEstadoPedido(net::HttpClient& cliente, int idEstado) {
    const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(*this);
    const WebServicePS::TPeticion p = WebServicePS::Preparar(*this, cliente, WebServicePS::TUso::LecturaEstado, a);
    const std::string direccion =
        WebServicePS::ConClave(WebServicePS::Direccion(a, "order_states/" + std::to_string(idEstado)), a,
                               WebServicePS::TFormaClave::TrasId, WebServicePS::TClave::SoloUno);
    const net::HttpResponse r = WebServicePS::Enviar(cliente, p, net::Method::Get, direccion);
    pugi::xml_document doc;
    WebServicePS::CargarXml(doc, r.body);
    // The name comes in the language set under "Id lang". If the state has no entry in that
    // language the result is an empty string, not an exception.
    return GetNodoIdioma("name", doc.child("prestashop").child("order_state"));
}

// Looks for the term by walking the attribute's list page by page and comparing names exactly, so
// "Rojo" does not match "rojo". An empty result means that no term has the name; a failure is
// thrown, so callers can tell the two apart.
std::string TPrestaShopServerData::ObtenerIdTerminoWC(net::HttpClient& cliente, int idAtributo,
                                                      const std::string& nombre) {
    const std::string prefijo = "Error al obtener el ID del valor de propiedad: ";
    try {
        const RestWC::TAjustes a = RestWC::LeerAjustes(*this);
        const RestWC::TPeticion p =
            RestWC::PrepararLectura(*this, cliente, a, RestWC::TCredenciales::ClaveSecreto, false);
        const std::string direccion = RestWC::Direccion(
            a, "products/attributes/" + std::to_string(idAtributo) + "/terms/", a.urlWebservice == 1);
        // Filled by the callback through its reference capture; it stays empty if no page holds
        // the name.
        std::string id;
        RestWC::RecorrerPaginas(cliente, p, direccion, RestWC::TSinTotalPaginas::Error,
                                [&](const nlohmann::json& pagina) {
                                    for (const auto& termino : pagina) {
                                        if (RestWC::Texto(termino, "name") == nombre) {
                                            // The id is stored before the callback answers false,
                                            // its sign that the search is over; a page without the
                                            // name answers true.
                                            id = RestWC::Texto(termino, "id");
                                            return false;
                                        }
                                    }
                                    return true;
                                });
        return id;
    } catch (const net::HttpError& e) {
        // Handled before the general case so that status and body survive the added prefix. The
        // handler below would reduce the failure to its text.
        throw net::HttpError(prefijo + e.what(), e.Status(), e.Body());
    } catch (const std::exception& e) {
        throw rtl::Exception(prefijo + e.what());
    }
}

// --- XML field helpers --------------------------------------------------------------

void TPrestaShopServerData::SetNodoTexto(const std::string& elemento, const std::string& texto, pugi::xml_node nodo) {
    // Replaces any text already there. The text is passed unescaped, since pugixml escapes "&" and
    // "<" when the document is written out.
    Hijo(nodo, elemento).text().set(texto.c_str());
}

void TPrestaShopServerData::SetNodoEntero(const std::string& elemento, int64_t valor, pugi::xml_node nodo) {
    SetNodoTexto(elemento, rtl::IntToStr(valor), nodo);
}

void TPrestaShopServerData::SetNodoReal(const std::string& elemento, double valor, pugi::xml_node nodo) {
    SetNodoTexto(elemento, rtl::FloatToStr(valor), nodo);
}

void TPrestaShopServerData::SetNodoIdioma(const std::string& elemento, const std::string& texto,
                                          pugi::xml_node nodo) {
    // Ids are compared as text. With "Id lang" = "1" and entries 1 and 2, only entry 1 changes.
    // `Hijo` may add the element itself, but no "language" child is ever added, so the record must
    // already carry the entry for the text to be stored.
    const std::string idioma = Ini()->ReadString("PrestaShop", "Id lang", "1");
    for (pugi::xml_node language : Hijo(nodo, elemento).children("language"))
        if (idioma == language.attribute("id").value()) language.text().set(texto.c_str());
}

std::string TPrestaShopServerData::GetNodoIdioma(const std::string& elemento, pugi::xml_node nodo) {
    // Reading leaves the document as it is: a missing field is not created.
    const std::string idioma = Ini()->ReadString("PrestaShop", "Id lang", "1");
    // Returns the first entry whose id matches, with characters outside Windows-1252 replaced by
    // `UnByte`.
    for (pugi::xml_node language : nodo.child(elemento.c_str()).children("language"))
        if (idioma == language.attribute("id").value()) return UnByte(language.text().get());
    return {};
}

// --- shop category of a product ---------------------------------------------------

void TPrestaShopServerData::ObtenerIdCategoria(db::Query& query, const std::string& subfamilia,
                                               std::string& idCategoria) {
    // The query belongs to the caller: whatever it had open is closed and its SQL replaced, and it
    // is left open on this result.
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("Select id_categoria from ps_categoria where subfamilia_=:subfamilia");
    query.ParamByName("subfamilia").SetString(subfamilia);
    query.Open();
    // A subfamily without a row overwrites `idCategoria` with an empty string, so no value from an
    // earlier call remains.
    idCategoria = query.IsEmpty() ? std::string() : UnByte(query.FieldByName("ID_CATEGORIA").AsString());
}

// With categories 2 and 5 in the record and 7 as the new one, keeping gives 2, 5, 7 and not
// keeping gives only 7.
void TPrestaShopServerData::MantenerCategoriasProducto(pugi::xml_node producto, const std::string& idCategoria) {
    const bool mantener = Ini()->ReadInteger("PrestaShop", "MantenerCategorias", 0) != 0;
    // Set before the branches because the keeping branch may return early: a product already in
    // category 5 keeps its list as it is, but still gets 5 as its default.
    SetNodoTexto("id_category_default", idCategoria, producto);
    pugi::xml_node categorias = Hijo(Hijo(producto, "associations"), "categories");
    if (mantener) {
        for (pugi::xml_node categoria : categorias.children("category"))
            if (idCategoria == categoria.child("id").text().get()) return;
    } else {
        while (pugi::xml_node primero = categorias.first_child()) categorias.remove_child(primero);
    }
    // Reached with an emptied list, or with a kept one that lacks the id, so the category is never
    // entered twice.
    categorias.append_child("category").append_child("id").text().set(idCategoria.c_str());
}

// --- debug copies and credentials ---------------------------------------------------

const char* TPrestaShopServerData::NombreTipoDebug(int tipo) {
    // Types without a case of their own, such as 0, 5 or 7, are named "product". The literals live
    // as long as the program, so the caller frees nothing.
    switch (tipo) {
        case 1: return "product_option";
        case 2: return "product_option_value";
        case 3: return "combination";
        case 4: return "client";
        case 6: return "order";
        case 8: return "specific_price";
        default: return "product";
    }
}

void TPrestaShopServerData::SetRelojDebug(std::function<rtl::TDateTime()> reloj) {
    // `GuardarFicheroDebug` reads the clock under the same mutex, possibly from another thread. An
    // empty function brings back the system time.
    std::lock_guard<std::mutex> lock(FMutexRelojDebug);
    FRelojDebug = std::move(reloj);
}

void TPrestaShopServerData::GuardarFicheroDebug(std::string_view cuerpo, int tipo) noexcept {
    // A debug copy must not disturb the operation it records, so failures end as log lines. Since
    // the method is noexcept, an exception leaving one of the handlers would end the program.
    try {
        if (Ini()->ReadInteger("PrestaShop", "Debug", 0) == 0) return;
        const std::string carpeta = FRutaDatos + "/Debug";
        std::error_code ec;
        std::filesystem::create_directories(carpeta, ec);
        // The error code is tested instead of the return value, because `create_directories` also
        // answers false when the folder already exists.
        if (ec) throw rtl::Exception("No se puede crear la carpeta " + carpeta + ": " + ec.message());

        rtl::TDateTime ahora;
        {
            // The lock is held while the clock runs, so a clock function must not call
            // `SetRelojDebug` itself.
            std::lock_guard<std::mutex> lock(FMutexRelojDebug);
            ahora = FRelojDebug ? FRelojDebug() : rtl::Now();
        }
        // In the format "nn" stands for minutes. The name is exact to the second: a second copy of
        // the same type within that second replaces the first.
        const std::string nombre =
            std::string(NombreTipoDebug(tipo)) + "_" + rtl::FormatDateTime("yyyymmdd.hhnnss", ahora) + ".xml";
        const std::string ruta = carpeta + "/" + nombre;
        std::ofstream out(ruta, std::ios::binary | std::ios::trunc);
        if (out) out.write(cuerpo.data(), static_cast<std::streamsize>(cuerpo.size()));
        // Closing flushes the buffer, so a full disk may show only now. The test after it covers a
        // failed open, write or flush at once.
        out.close();
        if (!out) throw rtl::Exception("No se puede escribir el fichero " + ruta);
        EscribirLog(1, true, "Sistema", "-", "Fichero debug guardado correctamente en: " + ruta);
    } catch (const std::exception& e) {
        EscribirLog(0, true, "Sistema", "-", std::string("Error al generar el fichero de debug: ") + e.what());
    } catch (...) {
        EscribirLog(0, true, "Sistema", "-", "Error al generar el fichero de debug: error desconocido");
    }
}

void TPrestaShopServerData::NetHTTPClient1AuthEvent(TObjetivoAutenticacion objetivo, std::string& usuario,
                                                    std::string& password, bool& /*abortar*/) {
    // For any other target the user and password stay as they came in.
    if (objetivo != TObjetivoAutenticacion::Servidor) return;
    const std::string clave = LeerCredencial("PrestaShop", "Webservice API Key");
    // The key is given both as user and as password, as `ExisteReferenciaEnTienda` does with its
    // own client.
    usuario = clave;
    password = clave;
}

// `PrepararComprobacion` uses the result as the lowest version accepted, not as the exact one.
net::TlsVersion TPrestaShopServerData::VersionTls() const {
    switch (FMetodoSSL) {
        case TMetodoSSL::SSLv2: return net::TlsVersion::Ssl2;
        case TMetodoSSL::SSLv3: return net::TlsVersion::Ssl3;
        case TMetodoSSL::TLSv1: return net::TlsVersion::Tls1_0;
        case TMetodoSSL::TLSv1_1: return net::TlsVersion::Tls1_1;
        case TMetodoSSL::TLSv1_2: return net::TlsVersion::Tls1_2;
        // These two name no single version, so they leave the choice to the library through
        // `Default`.
        case TMetodoSSL::SinCambio:
        case TMetodoSSL::SSLv23: break;
    }
    return net::TlsVersion::Default;
}
