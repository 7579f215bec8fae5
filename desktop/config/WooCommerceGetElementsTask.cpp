/*
 * Loads a list of shop elements over HTTP and turns it into rows of field and value texts.
 * Ejecutar builds the address, gathers the elements of the pages into one JSON array, has Filas
 * convert them and only then hands over the rows. Filas and its two helpers throw on an unusable
 * element, and Ejecutar turns that, like a network failure, into a message. Texts that may carry
 * the keys pass through SinClaves before they reach the callback.
 */
#include "desktop/config/WooCommerceGetElementsTask.h"

#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"
#include "shopdata/TextoRespuesta.h"

namespace {

std::string Miembro(const nlohmann::json& e, const char* m) {
    if (!e.is_object() || !e.contains(m)) throw rtl::Exception(std::string("el elemento no tiene \"") + m + "\"");
    return RestWC::Texto(e, m);
}

std::string IdEntero(const nlohmann::json& e) {
    const std::string id = Miembro(e, "id");
    // Digits only: "12" passes, while "", "-5" and "1.0" throw. The id stays text, so its size is
    // not limited here.
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
        throw rtl::Exception("el id \"" + id + "\" no es un número entero");
    return id;
}

}  // namespace

std::string TWooCommerceGetElementsTask::Direccion() const {
    return RestWC::Direccion(FAjustes, FRecurso, FAjustes.urlWebservice == 1, {}, true);
}

std::string TWooCommerceGetElementsTask::SinClaves(std::string texto) const {
    return TextoRespuesta::SinClaves(std::move(texto), TextoRespuesta::Claves(FAjustes.clave, FAjustes.secreto, FAjustes.usuarioWP, FAjustes.passwordWP));
}

std::vector<TWooCommerceGetElementsTask::TFila> TWooCommerceGetElementsTask::Filas(int tipo, const std::string& idPadre,
                                                                                  const nlohmann::json& elementos) {
    std::vector<TFila> filas;
    for (const nlohmann::json& e : elementos) {
        TFila f;
        switch (tipo) {
            case 0:
                f = {{"id", IdEntero(e)}, {"name", Miembro(e, "name")}, {"reference", Miembro(e, "slug")}};
                break;
            case 1:
            case 2:
            case 6:
                f = {{"id", IdEntero(e)}, {"name", Miembro(e, "name")}};
                break;
            case 3: {
                // The parent's id comes from the caller; the variation's own data is not asked for
                // it.
                f = {{"id", IdEntero(e)}, {"id_product", idPadre}};
                // The two branches differ in kind, so the conditional yields a temporary copy,
                // which the const reference keeps alive until the case ends. Without the member
                // the row has just its two ids.
                const nlohmann::json& at = e.contains("attributes") ? e["attributes"] : nlohmann::json::array();
                // Two pairs of columns: a variation with more attributes
                // shows none rather than an incomplete pair.
                if (at.is_array() && at.size() <= 2) {
                    int n = 1;
                    for (const nlohmann::json& a : at) {
                        const std::string s = std::to_string(n++);
                        // The first attribute fills the columns ending in 1, the second those
                        // ending in 2: id 3, name "Color" and option "Rojo" give "3 - Color" and
                        // "Rojo".
                        f.emplace_back("id_product_option_value" + s, Miembro(a, "id") + " - " + Miembro(a, "name"));
                        f.emplace_back("valor" + s, Miembro(a, "option"));
                    }
                }
                break;
            }
            case 4:
                f = {{"id", IdEntero(e)}, {"firstname", Miembro(e, "first_name")}, {"lastname", Miembro(e, "last_name")}};
                break;
            case 5:
                // Here the slug serves as the row's id, so it is not held to digits.
                f = {{"id", Miembro(e, "slug")}, {"name", Miembro(e, "name")}};
                break;
            default:
                f = {{"id", Miembro(e, "id")}, {"name", Miembro(e, "title")}};
                break;
        }
        filas.push_back(std::move(f));
    }
    return filas;
}

void TWooCommerceGetElementsTask::Ejecutar(net::HttpClient& cliente, const RestWC::TPeticion& peticion,
                                           const TInfo& info, const TFilas& filas,
                                           const std::function<bool()>& cancelada) const {
    const std::string direccion = Direccion();
    // The address can carry the keys in its query, so it is masked for the message; the request
    // below uses it unmasked.
    info("Enviando petición al servicio web en la url: " + SinClaves(direccion) + ".");
    try {
        nlohmann::json elementos = nlohmann::json::array();
        RestWC::RecorrerPaginas(cliente, peticion, direccion, RestWC::TSinTotalPaginas::UnaPagina,
                                [&](const nlohmann::json& pagina) {
                                    // Asked before the page is added; false ends the walk.
                                    if (cancelada()) return false;
                                    for (const auto& e : pagina) elementos.push_back(e);
                                    return true;
                                });
        // A cancelled walk can leave a partial list, which must not go out as if it were complete.
        if (cancelada()) return;
        // The conversion finishes before the callback is called, so one bad element means no rows
        // at all, not a shortened list.
        filas(Filas(FTipo, FIdPadre, elementos));
        info("Datos cargados correctamente.");
    } catch (const net::HttpError& e) {
        // With an error status the shop's own answer is shown, as it tells more than the
        // exception's text.
        if (e.GetCause() == net::HttpError::Cause::Status)
            info("Error enviando petición al servicio web: " + SinClaves(e.Body()));
        else if (e.GetCause() == net::HttpError::Cause::Timeout)
            info("Error enviando petición al servicio web: tiempo de espera superado. " + SinClaves(e.what()));
        else
            info("Excepción enviando petición al servicio web: " + SinClaves(e.what()));
    } catch (const std::exception& e) {
        // Conversion errors from Filas end here too; their text can quote what the shop sent, so
        // it is masked as well.
        info("Excepción enviando petición al servicio web: " + SinClaves(e.what()));
    }
}
