/*
 * Runs the maintenance actions of the configuration window: bulk updates of the ERP tables,
 * removal of links whose element is gone from the shop, and deletion of the additional tariffs
 * exported to PrestaShop. Actions that consult the shop first call Sondear, because a wrong
 * address could answer 404 just as a deleted element does. They then read the rows into memory,
 * close that transaction and handle the rows one by one, each change with its own commit.
 * Questions, progress, log lines and errors go through FConfig.UI().
 */
#include "desktop/config/UtilidadesConfig.h"

#include <charconv>
#include <memory>

#include "desktop/config/ControladorConfig.h"
#include "desktop/window/EsperaCancelable.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TextoRespuesta.h"
#include "shopdata/WebServicePS.h"

namespace {

// With nowait, a row locked by another user makes the statement fail at once instead of holding up
// the window.
const std::vector<std::string> kParametrosUtilidades{"read_committed", "rec_version", "nowait"};

// The whole trimmed text has to be a number: " 3 " gives 3, while "3a", an empty text or a value
// too large for int gives defecto. Comparing r.ptr with the end is what rejects trailing
// characters.
int EnteroDe(const std::string& v, int defecto) {
    int n = 0;
    const std::string s = rtl::Trim(v);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() ? n : defecto;
}

// Keeps the headers beside the client because they are passed again on each Get.
struct TCliente {
    net::HttpClient http;
    net::Headers cabeceras;
};

// A client for the shop requests of the checks: its own credentials, TLS
// 1.2 at least, certificates verified.
std::unique_ptr<TCliente> Cliente(TControladorConfig& config, int cms, const std::string& clave,
                                  const std::string& userAgent, bool claveEnUrl) {
    TPrestaShopServerData& dm = config.Datos();
    auto c = std::make_unique<TCliente>();
    // The window paints while the shop answers; its "Cancelar" ends the request.
    c->http.SetProgress(config.Espera().Observador());
    c->http.SetUserAgent(userAgent);
    c->http.SetMinTlsVersion(net::TlsVersion::Tls1_2);
    c->http.SetCaFile(dm.Ini()->ReadString("PrestaShop", TPrestaShopServerData::kClaveFicheroCA, ""));
    c->http.SetMaxRedirects(5);
    c->http.SetConnectTimeout(60);
    c->http.SetTimeout(60);
    // A 404 must come back as a status to be examined, not as an exception, since the checks
    // decide by it.
    c->http.SetRaiseOnErrorStatus(false);
    if (cms == 0) {
        // The key goes as user name and password, and just when the server asks for them. With
        // claveEnUrl it travels as ws_key in the address instead, which the callers add.
        if (!claveEnUrl) c->http.SetCredentials(clave, clave, net::AuthMode::OnChallenge);
        c->cabeceras.Add("Accept", "text/html,*/*");
    } else {
        c->cabeceras.Add("Accept", "application/json,*/*");
    }
    return c;
}

}  // namespace

TUtilidadesConfig::TUtilidadesConfig(TControladorConfig& config) : FConfig(config) {}

void TUtilidadesConfig::Log(const std::string& texto) {
    FConfig.UI().LogUtilidades(rtl::FormatDateTime("hh:nn:ss", rtl::Now()) + " - " + texto);
}

// Runs the statements in one transaction, so they all take effect or none does. A refused question
// ends it with no message; a failure of any statement is shown with the given prefix, and the
// success line is logged after the commit.
void TUtilidadesConfig::TablaEntera(const char* pregunta, const std::vector<const char*>& sentencias,
                                    const char* hecho, const char* error) {
    if (!FConfig.UI().Pregunta(pregunta)) return;
    try {
        // Thrown so that a missing connection reaches the user through the same handler as a
        // failed statement.
        if (!FConfig.Conectada()) throw db::Error("No hay conexión con la base de datos de la empresa.", 0);
        db::Transaction tr(FConfig.BD(), kParametrosUtilidades);
        try {
            for (const char* sql : sentencias) {
                db::Query q(FConfig.BD(), tr);
                q.SQL().Add(sql);
                q.ExecSQL();
            }
            tr.Commit();
        } catch (...) {
            // Commit itself may be what failed, so the transaction is checked before it is rolled
            // back. The exception then goes on to the outer handler, which shows it.
            if (tr.InTransaction()) tr.Rollback();
            throw;
        }
        Log(hecho);
    } catch (const std::exception& e) {
        FConfig.UI().Error(std::string(error) + e.what());
    }
}

// The update has no WHERE and the earlier ARTWEB values are kept nowhere, hence the warning in the
// question.
void TUtilidadesConfig::MarcarArticulosWeb() {
    TablaEntera("Se marcarán todos los artículos como artículos web. Esta acción no se puede deshacer. Estás seguro de "
                "continuar?",
                {"UPDATE ARTICULO SET ARTWEB = 1"},
                "Todos los artículos de la base de datos se han marcado como ARTÍCULOS WEB",
                "Error al marcar artículos como web: ");
}

void TUtilidadesConfig::DesmarcarArticulosWeb() {
    TablaEntera("Se desmarcarán todos los artículos como artículos web. Esta acción no se puede deshacer. Estás seguro "
                "de continuar?",
                {"UPDATE ARTICULO SET ARTWEB = 0"},
                "Todos los artículos de la base de datos se han desmarcado como ARTÍCULOS WEB",
                "Error al desmarcado artículos como web: ");
}

// Setting 'N' on every link also makes all of them candidates for ComprobarEnlaces, which reads
// the rows with that value. If the second update fails, the first one is undone too.
void TUtilidadesConfig::MarcarNoSincronizados() {
    TablaEntera("Se marcarán todos los artículos y combinaciones como no sincronizados. Estás seguro de continuar?",
                {"UPDATE PS_ARTICULO SET PS_SINC = 'N'", "UPDATE PS_COMBINACION SET PS_SINC = 'N'"},
                "Todos los artículos y combinaciones de la base de datos se han marcado como no sincronizados.",
                "Error al marcar artículos y combinaciones como no sincronizados: ");
}

// Returns an empty text when the root of the shop's API answers 200, and otherwise the reason,
// worded to fit inside a log line. A 401 for a wrong key, for instance, is reported and stops the
// caller before any link is touched.
std::string TUtilidadesConfig::Sondear(const std::string& url, const std::string& clave, const std::string& secreto,
                                       int cms, bool claveEnUrl, int versionWC) {
    auto c = Cliente(FConfig, cms, clave, FConfig.Valor("edUserAgent"), claveEnUrl);
    std::string direccion;
    if (cms == 0) {
        // A cms of 0 is PrestaShop, where the key may be in the address; the other branch is
        // WooCommerce, where key and secret are always in the query.
        direccion = url + "/api/" + (claveEnUrl ? "?ws_key=" + net::UrlEncode(clave) : "");
    } else {
        direccion = url + "/wp-json/wc/v" + std::to_string(versionWC) + "/?consumer_key=" + net::UrlEncode(clave) +
                    "&consumer_secret=" + net::UrlEncode(secreto);
    }
    try {
        const auto r = c->http.Get(direccion, c->cabeceras);
        if (r.status == 200) return {};
        // The address can hold the key, so it is masked before it reaches the log; the exception
        // text below gets the same treatment.
        return "la dirección " + WebServicePS::OcultarCredenciales(direccion) + " ha respondido " +
               std::to_string(r.status) + " en lugar de 200";
    } catch (const std::exception& e) {
        return "la dirección " + WebServicePS::OcultarCredenciales(direccion) + " no responde (" +
               TextoRespuesta::SinClaves(e.what(), TextoRespuesta::Claves(clave, secreto, "", "")) + ")";
    }
}

// Asks the shop for each link marked 'N' and clears the ones it reports as gone, for articles or
// for combinations. The link row stays and just loses its id, so the element is listed as unlinked
// again.
void TUtilidadesConfig::ComprobarEnlaces(bool combinaciones) {
    auto& ui = FConfig.UI();
    const char* pregunta =
        combinaciones ? "Esta acción comprobará y eliminará la asociación de combinaciones no sincronizadas que se "
                        "hayan eliminado manualmente en la tienda online. Estás seguro de continuar?"
                      : "Esta acción comprobará y eliminará la asociación de productos no sincronizados que se hayan "
                        "eliminado manualmente en la tienda online. Estás seguro de continuar?";
    const std::string error = combinaciones ? "Error comprobando asociación de combinaciones: "
                                            : "Error comprobando asociación de artículos: ";
    if (!FConfig.PuedeEmpezarPrueba() || !ui.Pregunta(pregunta)) return;
    // Held until the method returns, so it also covers the early exits.
    const TControladorConfig::TPrueba prueba(FConfig);
    const int cms = FConfig.CMS();
    if (cms != 0 && cms != 1) return;
    // These are the values of the configuration's fields, while EliminarTarifasAdicionales works
    // with the settings read by LeerAjustes.
    const std::string url = FConfig.Valor("edURLPrestaShop");
    const std::string clave = FConfig.Valor("edWebserviceAPIKey");
    const std::string secreto = FConfig.Valor("edKeySecret");
    const bool claveEnUrl = cms == 0 && FConfig.Valor("cbWebserviceUrl") == "1";
    // The field counts from 0 and the API version from 1: "1" gives v2, and an empty or unreadable
    // value gives v3.
    const int version = EnteroDe(FConfig.Valor("cbVersionWP"), 2) + 1;
    ui.Progreso(0, 1);
    try {
        if (const std::string motivo = Sondear(url, clave, secreto, cms, claveEnUrl, version); !motivo.empty()) {
            Log("No se ha comprobado ninguna asociación: " + motivo +
                ". Revise la URL de la tienda y la clave del webservice.");
            ui.Progreso(0, 0);
            return;
        }
        if (!FConfig.Conectada()) throw db::Error("No hay conexión con la base de datos de la empresa.", 0);
        struct TFila {
            std::string articulo;
            // The product id is needed for combinations as well, because a WooCommerce variation
            // is addressed under its product. The two fields after it stay 0 when articles are
            // checked.
            int idProducto = 0;
            int idCombinacion = 0;
            int desglose = 0;
        };
        std::vector<TFila> filas;
        {
            // The rows are copied and the transaction closed before the first request, so none
            // stays open while the shop answers.
            db::Transaction tr(FConfig.BD(), kParametrosUtilidades);
            db::Query q(FConfig.BD(), tr);
            if (combinaciones) {
                // ID_PRODUCT is not taken from PS_COMBINACION, so it comes from the article's link
                // row; a combination whose article has no such row is left out.
                q.SQL().Add("SELECT PS_ARTICULO.ID_PRODUCT, PS_COMBINACION.* FROM PS_COMBINACION ");
                q.SQL().Add("INNER JOIN PS_ARTICULO ON PS_ARTICULO.ARTICULO_ = PS_COMBINACION.ARTICULO_ ");
                q.SQL().Add("WHERE PS_COMBINACION.PS_SINC='N'");
            } else {
                q.SQL().Add("SELECT * FROM PS_ARTICULO WHERE PS_SINC='N'");
            }
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                const auto& id = combinaciones ? q.FieldByName("ID_COMBINACION") : q.FieldByName("ID_PRODUCT");
                // A link without a shop id has nothing to ask the shop for.
                if (id.IsNull()) continue;
                TFila f;
                f.articulo = q.FieldByName("ARTICULO_").AsString();
                f.idProducto = q.FieldByName("ID_PRODUCT").AsInteger();
                if (combinaciones) {
                    f.idCombinacion = q.FieldByName("ID_COMBINACION").AsInteger();
                    f.desglose = q.FieldByName("DESGLOSE_").AsInteger();
                }
                filas.push_back(f);
            }
            tr.Commit();
        }
        ui.Progreso(0, static_cast<int>(filas.size()));
        // One client serves all the rows; the one used by Sondear ended with that call.
        auto c = Cliente(FConfig, cms, clave, FConfig.Valor("edUserAgent"), claveEnUrl);
        int posicion = 0;
        for (const TFila& f : filas) {
            ui.Informacion(combinaciones ? "Comprobando la combinación con id " + std::to_string(f.idCombinacion)
                                         : "Comprobando artículo con id " + std::to_string(f.idProducto));
            std::string direccion;
            if (cms == 0) {
                // PrestaShop addresses a combination by its own id, as in /api/combinations/40.
                // The WooCommerce branch needs both, as in /products/15/variations/40/.
                direccion = url + (combinaciones ? "/api/combinations/" + std::to_string(f.idCombinacion)
                                                 : "/api/products/" + std::to_string(f.idProducto)) +
                            (claveEnUrl ? "?ws_key=" + net::UrlEncode(clave) : "");
            } else {
                direccion = url + "/wp-json/wc/v" + std::to_string(version) + "/products/" +
                            std::to_string(f.idProducto) +
                            (combinaciones ? "/variations/" + std::to_string(f.idCombinacion) : "") +
                            "/?consumer_key=" + net::UrlEncode(clave) + "&consumer_secret=" + net::UrlEncode(secreto);
            }
            const auto r = c->http.Get(direccion, c->cabeceras);
            // For WooCommerce variations a 400 counts as gone too. Any other status, such as 401
            // or 500, leaves the link untouched.
            const bool borrado = r.status == 404 || (combinaciones && cms == 1 && r.status == 400);
            if (borrado) {
                // One transaction per link, so a later failure or cancellation does not undo the
                // ones already cleared.
                db::Transaction tr(FConfig.BD(), kParametrosUtilidades);
                db::Query u(FConfig.BD(), tr);
                if (combinaciones) {
                    // Matches by shop id, so every row holding that id is cleared. On the next run
                    // the null id makes the reading loop skip the row.
                    u.SQL().Add("UPDATE PS_COMBINACION SET ID_COMBINACION = NULL");
                    u.SQL().Add("WHERE ID_COMBINACION = :ID_COMBINACION");
                    u.ParamByName("ID_COMBINACION").SetInteger(f.idCombinacion);
                } else {
                    // The mark and the date go with the id. The article's combinations are not
                    // changed, but the Combinaciones kind stops listing them, since it requires
                    // ID_PRODUCT.
                    u.SQL().Add("UPDATE PS_ARTICULO SET ID_PRODUCT = NULL, ENLAZADO='N', FECHA = NULL");
                    u.SQL().Add("WHERE ID_PRODUCT = :ID_PRODUCT");
                    u.ParamByName("ID_PRODUCT").SetInteger(f.idProducto);
                }
                u.ExecSQL();
                tr.Commit();
                Log(combinaciones ? "Eliminada asociación de la combinación con ID " + std::to_string(f.idCombinacion) +
                                        " ( Desglose " + std::to_string(f.desglose) + " del artículo " + f.articulo + ")"
                                  : "Eliminada asociación del artículo con ID " + std::to_string(f.idProducto) + " (" +
                                        f.articulo + ")");
            }
            ui.Progreso(++posicion, static_cast<int>(filas.size()));
            // Lets the window handle its pending events between two rows.
            ui.ProcesarEventos();
        }
    } catch (const std::exception& e) {
        // Cancelled: each link already checked stays as it was written.
        if (TEsperaCancelable::EsCancelacion(e))
            Log(TEsperaCancelable::kCancelado);
        else
            ui.Error(error + TextoRespuesta::SinClaves(e.what(), TextoRespuesta::Claves(clave, secreto, "", "")));
    }
    // Placed after the handler, so the bar is reset on success, error and cancellation alike.
    ui.Progreso(0, 0);
}

void TUtilidadesConfig::ComprobarProductos() { ComprobarEnlaces(false); }

void TUtilidadesConfig::ComprobarCombinaciones() { ComprobarEnlaces(true); }

// Deletes from the shop each tariff recorded in PS_PRECIOART, after the question and the probe of
// the saved shop.
void TUtilidadesConfig::EliminarTarifasAdicionales() {
    auto& ui = FConfig.UI();
    if (!ui.Pregunta("Esta acción eliminará las tarifas adicionales exportadas como precios específicos en PrestaShop. "
                     "Estás seguro de continuar?"))
        return;
    if (!FConfig.PuedeEmpezarPrueba()) return;
    const TControladorConfig::TPrueba prueba(FConfig);
    TPrestaShopServerData& dm = FConfig.Datos();
    try {
        // The tariffs go to the saved shop: it must answer before a 404 of
        // one of them is taken as "already gone".
        const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(dm);
        // This is always the PrestaShop case, so the secret is empty and the version, which just
        // the WooCommerce address uses, has no effect.
        if (const std::string motivo = Sondear(a.url, a.clave, "", 0, a.urlWebservice != 0, 3); !motivo.empty()) {
            Log("No se ha eliminado ninguna tarifa: " + motivo + ". Revise la URL guardada de la tienda y su clave.");
            return;
        }
        if (!FConfig.Conectada()) throw db::Error("No hay conexión con la base de datos de la empresa.", 0);
        std::vector<std::pair<int, std::string>> filas;
        {
            // Read in full first, so that the deletions below do not run while this query is open.
            db::Transaction tr(FConfig.BD(), kParametrosUtilidades);
            db::Query q(FConfig.BD(), tr);
            q.SQL().Add("SELECT * FROM PS_PRECIOART");
            q.Open();
            for (q.First(); !q.Eof(); q.Next())
                filas.emplace_back(q.FieldByName("ID_SPECIFIC_PRICE").AsInteger(), q.FieldByName("ARTICULO_").AsString());
            tr.Commit();
        }
        ui.Progreso(0, static_cast<int>(filas.size()));
        int posicion = 0;
        for (const auto& [id, articulo] : filas) {
            // Each deletion in the shop is followed by the commit of its row.
            db::Transaction tr(FConfig.BD(), kParametrosUtilidades);
            db::Query q(FConfig.BD(), tr);
            // The query passed in belongs to tr, so whatever is executed through it is settled by
            // the commit below. That commit is made whatever the result; borrada just decides
            // whether a line is logged.
            const bool borrada = dm.EliminarTarifaAdicional(id, q);
            tr.Commit();
            if (borrada) Log("Eliminada la tarifa específica con ID " + std::to_string(id) + " (" + articulo + ")");
            ui.Progreso(++posicion, static_cast<int>(filas.size()));
            ui.ProcesarEventos();
        }
    } catch (const std::exception& e) {
        // Tariffs already handled were committed one by one, so a cancellation is logged and not
        // shown as an error.
        if (TEsperaCancelable::EsCancelacion(e))
            Log(TEsperaCancelable::kCancelado);
        else
            ui.Error("Error eliminando tarifas adicionales de artículos / desgloses: " +
                     TextoRespuesta::SinClaves(e.what(), TextoRespuesta::Claves(dm)));
    }
    // Also reached after an error or a cancellation, so the progress bar does not stay half
    // filled.
    ui.Progreso(0, 0);
}
