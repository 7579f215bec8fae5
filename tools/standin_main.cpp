// Runs the stand-in shops on one port for the demo and for tests run by
// hand: the PrestaShop web service under /api and the WooCommerce REST
// interface with the WordPress media library under /wp-json, both seeded
// from the fixture documents. Every request is printed on standard output
// without its credentials. Ends on SIGINT or SIGTERM.
//
// WooCommerce and WordPress take their keys and passwords over HTTPS only,
// as the real site does: serve with --cert/--cert-key, or with --tls for a
// throw-away CA whose file the settings name in "Fichero CA".
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "platform/net/Headers.h"
#include "platform/rtl/Number.h"
#include "tests/support/PrestaShopStandIn.h"
#include "tests/support/TestPki.h"
#include "tests/support/WooCommerceStandIn.h"
#include "tools/SmtpAvisos.h"

namespace {

int Usage() {
    std::cerr << "uso: shopbridge_standin [--port N] [--address IP] [--fixtures CARPETA]\n"
                 "                        [--key CLAVE_PRESTASHOP] [--consumer-key CK] [--consumer-secret CS]\n"
                 "                        [--wp-user USUARIO] [--wp-password CONTRASEÑA]\n"
                 "                        [--no-challenge] [--cert PEM --cert-key PEM | --tls]\n"
                 "                        [--smtp-port N]  (servidor SMTP de prueba para el correo de avisos)\n"
                 "WooCommerce solo acepta las claves por HTTPS: sirva con --cert y --cert-key, o con --tls\n"
                 "(una CA de prueba cuyo fichero se indica en \"Fichero CA\").\n"
                 "La clave y los secretos se pueden dar también en las variables SHOPBRIDGE_STANDIN_KEY,\n"
                 "SHOPBRIDGE_STANDIN_CONSUMER_KEY, SHOPBRIDGE_STANDIN_CONSUMER_SECRET y\n"
                 "SHOPBRIDGE_STANDIN_WP_PASSWORD.\n";
    return 2;
}

void FromEnv(const char* name, std::string& value) {
    if (const char* v = std::getenv(name)) value = v;
}

// "GET /api/products?display=full&ws_key=***": the request line with the
// values of the credentials in the query hidden.
std::string Line(const testsupport::StandInRequest& r) {
    std::string line = r.method + " " + r.path;
    char sep = '?';
    for (const auto& [name, value] : r.query) {
        const bool secret = net::EqualsNoCase(name, "ws_key") || net::EqualsNoCase(name, "consumer_key") ||
                            net::EqualsNoCase(name, "consumer_secret");
        line += sep + name + "=" + (secret ? "***" : value);
        sep = '&';
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    net::HttpServer::Options server;
    server.port = 8080;
    testsupport::PrestaShopStandIn::Options ps;
    testsupport::WooCommerceStandIn::Options wc;
    FromEnv("SHOPBRIDGE_STANDIN_KEY", ps.key);
    FromEnv("SHOPBRIDGE_STANDIN_CONSUMER_KEY", wc.consumerKey);
    FromEnv("SHOPBRIDGE_STANDIN_CONSUMER_SECRET", wc.consumerSecret);
    FromEnv("SHOPBRIDGE_STANDIN_WP_PASSWORD", wc.wpPassword);
    std::string fixtures;
    bool tls = false;
    int smtpPort = -1;  // -1: no SMTP stand-in

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(arg);
            return argv[++i];
        };
        try {
            if (arg == "--port") {
                const auto port = rtl::TryStrToInt(next());
                if (!port || *port < 0 || *port > 65535) return Usage();
                server.port = static_cast<std::uint16_t>(*port);
            } else if (arg == "--address") {
                server.address = next();
            } else if (arg == "--fixtures") {
                fixtures = next();
            } else if (arg == "--key") {
                ps.key = next();
            } else if (arg == "--consumer-key") {
                wc.consumerKey = next();
            } else if (arg == "--consumer-secret") {
                wc.consumerSecret = next();
            } else if (arg == "--wp-user") {
                wc.wpUser = next();
            } else if (arg == "--wp-password") {
                wc.wpPassword = next();
            } else if (arg == "--no-challenge") {
                ps.challenge = false;
                wc.checkCredentials = false;
            } else if (arg == "--smtp-port") {
                const auto port = rtl::TryStrToInt(next());
                if (!port || *port < 0 || *port > 65535) return Usage();
                smtpPort = *port;
            } else if (arg == "--cert") {
                server.certFile = next();
            } else if (arg == "--cert-key") {
                server.keyFile = next();
            } else if (arg == "--tls") {
                tls = true;
            } else {
                return Usage();
            }
        } catch (const std::invalid_argument&) {
            return Usage();
        }
    }
    if (!fixtures.empty()) {
        ps.fixturesDir = fixtures + "/prestashop";
        wc.fixturesDir = fixtures + "/woocommerce";
    }

    // Signals are taken by sigwait on the main thread only.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        std::unique_ptr<testsupport::TestPki> pki;
        if (tls && server.certFile.empty()) {
            pki = std::make_unique<testsupport::TestPki>();
            server.certFile = pki->serverCert;
            server.keyFile = pki->serverKey;
        }
        testsupport::StandInServer host(server);
        testsupport::PrestaShopStandIn prestashop(host, ps);
        testsupport::WooCommerceStandIn woocommerce(host, wc);
        host.Start();
        const auto smtp = smtpPort >= 0 ? IniciarSmtpAvisos(static_cast<std::uint16_t>(smtpPort)) : nullptr;
        std::cout << "Tiendas de prueba en " << host.BaseUrl() << "\n"
                  << "  PrestaShop:  URL PrestaShop=" << prestashop.ShopUrl() << " (servicio web en /api)\n"
                  << "  WooCommerce: URL PrestaShop=" << woocommerce.SiteUrl() << " (REST en /wp-json/wc/v3)\n"
                  << "  WordPress:   usuario " << wc.wpUser << "\n";
        if (pki) std::cout << "  Fichero CA=" << pki->caCert << "\n";
        if (!host.Tls())
            std::cout << "  Aviso: sin HTTPS, WooCommerce y WordPress rechazan las claves (401); use --tls\n";
        std::cout << std::flush;

        // Requests are printed as they come, each without its credentials,
        // and leave the record as they are printed: it does not grow, and
        // none that arrives while it is taken is lost.
        auto print = [&] {
            for (const auto& request : host.TakeRequests()) std::cout << Line(request) << "\n";
            std::cout << std::flush;
        };
        for (;;) {
            timespec wait{0, 200 * 1000 * 1000};
            const bool stop = sigtimedwait(&signals, nullptr, &wait) > 0;
            print();
            if (stop) break;
        }
        host.Stop();
    } catch (const std::exception& e) {
        std::cerr << "shopbridge_standin: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
