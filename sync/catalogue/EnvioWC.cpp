/*
 * Sends record updates to the WooCommerce batch endpoint and turns the single reply back into one
 * answer per record. RecorrerEnLotes works in blocks: it prepares bodies through the caller's
 * callback, groups them by collection, sends each group with ActualizarLote, then finishes the
 * elements through TRecorridoElementos. Preparing and finishing use the transaction TranSIS, and
 * sending takes the mutex of the shared writing client. Failures stay as local as possible: one
 * element while preparing or finishing, one group while sending.
 */
#include "sync/catalogue/EnvioWC.h"

#include <algorithm>
#include <mutex>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "shopdata/PrestaShopServerData.h"
#include "sync/catalogue/SentenciasPasada.h"

std::optional<RestWC::TAjustes> TEnvioWC::Ajustes(TPrestaShopServerData& dm) {
    if (dm.Ini()->ReadString("PrestaShop", "URL PrestaShop", "").empty() ||
        dm.LeerCredencial("PrestaShop", "Webservice API Key").empty())
        return std::nullopt;
    return RestWC::LeerAjustes(dm);
}

void TEnvioWC::SinStock(TJsonTransform::Objeto& cuerpo) {
    cuerpo.erase("manage_stock");
    cuerpo.erase("stock_quantity");
}

// Zero and negative numbers are refused as well as text that does not parse. The export jobs call
// this while preparing, so a bad id fails its own element before the request is built.
int64_t TEnvioWC::Id(const std::string& id) {
    const std::optional<int64_t> n = rtl::TryStrToInt64(id);
    if (!n || *n <= 0) throw rtl::Exception("El identificador " + id + " de la tienda online no es válido.");
    return *n;
}

std::vector<TEnvioWC::TRespuestaLote> TEnvioWC::ActualizarLote(TPrestaShopServerData& dm,
                                                               const RestWC::TAjustes& ajustes,
                                                               const std::string& coleccion,
                                                               const std::vector<TJsonTransform::Objeto>& cuerpos) {
    // RecorrerEnLotes cannot reach this limit, since a group comes from one block of at most
    // kMaxLote elements; it guards direct callers.
    if (cuerpos.size() > kMaxLote) throw rtl::Exception("Demasiados elementos para una sola petición a " + coleccion);
    TJsonTransform::Objeto lote = {{"update", TJsonTransform::Objeto::array()}};
    for (const auto& c : cuerpos) lote["update"].push_back(c);
    const std::string direccion =
        RestWC::Direccion(ajustes, coleccion + "/batch", ajustes.urlWebservice != 0, {}, true);
    net::HttpResponse r;
    {
        // The lock covers preparing and sending together, because both work on the same shared
        // client and another thread could otherwise change its setup in between.
        std::lock_guard<std::mutex> lock(dm.FMutexNetHTTPClient1);
        const RestWC::TPeticion p = RestWC::PrepararEscritura(dm, dm.NetHTTPClient1, ajustes);
        r = RestWC::Enviar(dm.NetHTTPClient1, p, net::Method::Post, direccion, TJsonTransform::Cuerpo(lote));
    }
    // Three bodies and a reply of 500 give three answers of 500 with the same text, so each
    // element is later refused and logged by itself.
    if (r.status != 200) return std::vector<TRespuestaLote>(cuerpos.size(), TRespuestaLote{r.status, r.body});

    const std::string noConfirmado =
        "La tienda online no ha confirmado la actualización de " + coleccion + ": su respuesta no es válida.";
    // In the order the shop wrote it: an item's error is logged as its text.
    const nlohmann::ordered_json respuesta = nlohmann::ordered_json::parse(r.body, nullptr, false);
    // Parsing was asked not to throw: invalid JSON yields a discarded value, which is not an
    // object and so ends in the same exception as a missing or short "update" list.
    const auto actualizados = respuesta.is_object() ? respuesta.find("update") : respuesta.end();
    if (!respuesta.is_object() || actualizados == respuesta.end() || !actualizados->is_array() ||
        actualizados->size() != cuerpos.size())
        throw rtl::Exception(noConfirmado);
    std::vector<TRespuestaLote> respuestas;
    respuestas.reserve(cuerpos.size());
    for (size_t i = 0; i < cuerpos.size(); ++i) {
        // Ids are compared as JSON values, so an id returned as the text "7" does not match the
        // number 7. One mismatch drops the answers gathered so far and fails the whole group.
        const nlohmann::ordered_json& item = (*actualizados)[i];
        // The shop answers in the order sent; an answer for another record
        // confirms nothing.
        if (!item.is_object() || !item.contains("id") || item["id"] != cuerpos[i].at("id"))
            throw rtl::Exception(noConfirmado);
        const auto error = item.find("error");
        if (error == item.end() || error->is_null()) {
            respuestas.push_back({200, item.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace)});
            continue;
        }
        // An error without an integer data.status counts as 400, so it is still a refusal for
        // callers that test for 200. With {"data":{"status":404}} the answer carries 404.
        int status = 400;
        if (error->is_object()) {
            const auto datos = error->find("data");
            if (datos != error->end() && datos->is_object()) {
                const auto s = datos->find("status");
                if (s != datos->end() && s->is_number_integer()) status = s->get<int>();
            }
        }
        // As the shop writes its bodies: non-ASCII characters as \u escapes.
        respuestas.push_back({status, error->dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace)});
    }
    return respuestas;
}

void TEnvioWC::RecorrerEnLotes(TPrestaShopServerData& dm, const RestWC::TAjustes& ajustes,
                               const std::atomic<bool>& parada, size_t elementos, const TPreparar& preparar,
                               const TTerminar& terminar, const TRecorridoElementos::TFallo& fallo,
                               const TRecorridoElementos::THecho& hecho) {
    // Carries one element between the phases. `elemento` is its index in the caller's list, which
    // differs from its place in `listos` after a failure: if element 1 of 0, 1, 2 fails,
    // listos[1].elemento is 2. After sending, either `respuesta` has a value or `error` holds the
    // reason.
    struct TListo {
        size_t elemento = 0;
        std::string coleccion;
        TJsonTransform::Objeto cuerpo;
        std::optional<TRespuestaLote> respuesta;
        std::string error;
    };
    // Opened here as well as inside Recorrer, because the preparing callbacks run their queries
    // outside that walk and the scope must span every block.
    TSentenciasPasada sentencias(dm.TranSIS.GetDatabase());
    TRecorridoElementos recorrido(dm.TranSIS, parada);
    for (size_t inicio = 0; inicio < elementos && !parada.load(); inicio += kMaxLote) {
        // With 250 elements the blocks start at 0, 100 and 200, and the last one has 50.
        const size_t n = std::min(kMaxLote, elementos - inicio);
        // Preparing only reads: nothing to commit; an element that fails
        // drops what was read in its transaction and fails alone.
        std::vector<TListo> listos;
        for (size_t k = 0; k < n && !parada.load(); ++k) {
            TListo l;
            l.elemento = inicio + k;
            try {
                l.cuerpo = preparar(l.elemento, l.coleccion);
            } catch (const std::exception& e) {
                // The rollback comes before the log callback, and its own exception is swallowed
                // so that the element's original message is still reported and the loop goes on.
                try {
                    if (dm.TranSIS.InTransaction()) dm.TranSIS.Rollback();
                } catch (...) {
                    // A lost attachment has already dropped the work.
                }
                fallo(l.elemento, e.what());
                continue;
            }
            listos.push_back(std::move(l));
        }
        // Stopped: what was prepared is not sent, and stays pending.
        if (parada.load()) return;

        // One request per collection, in the order of its first element.
        std::vector<bool> enviado(listos.size(), false);
        for (size_t a = 0; a < listos.size(); ++a) {
            if (enviado[a]) continue;
            std::vector<size_t> grupo;
            std::vector<TJsonTransform::Objeto> cuerpos;
            // Collects the later elements of the same collection. For collections A, B, A the
            // first request takes elements 0 and 2 and the second takes 1. The bodies are moved
            // out, so `cuerpo` must not be read after this.
            for (size_t b = a; b < listos.size(); ++b) {
                if (enviado[b] || listos[b].coleccion != listos[a].coleccion) continue;
                enviado[b] = true;
                grupo.push_back(b);
                cuerpos.push_back(std::move(listos[b].cuerpo));
            }
            try {
                std::vector<TRespuestaLote> respuestas = ActualizarLote(dm, ajustes, listos[a].coleccion, cuerpos);
                // ActualizarLote returns as many answers as bodies, in the same order, so position
                // g in both vectors is the same element.
                for (size_t g = 0; g < grupo.size(); ++g) listos[grupo[g]].respuesta = std::move(respuestas[g]);
            } catch (const std::exception& e) {
                for (size_t b : grupo) listos[b].error = e.what();
            }
        }

        // A stop raised while sending ends this walk early: elements the shop already took but
        // that were not finished stay unmarked and are sent again by a later pass.
        recorrido.Recorrer(
            listos.size(),
            [&](size_t k) {
                // The stored request error is raised again inside the walk, so it gets the same
                // rollback and failure line as an exception of the element itself.
                if (!listos[k].respuesta) throw rtl::Exception(listos[k].error);
                return terminar(listos[k].elemento, *listos[k].respuesta);
            },
            [&](size_t k, const std::string& mensaje) { fallo(listos[k].elemento, mensaje); },
            [&](size_t k) {
                if (hecho) hecho(listos[k].elemento);
            });
    }
}
