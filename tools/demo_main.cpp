// The demo's own steps around a pass of the service (scripts/demo runs
// them):
//
//   shopbridge_demo preparar --tienda prestashop|woocommerce --erp CARPETA
//                            --fixtures CARPETA --semillas CARPETA --url URL
//                            [--ca FICHERO] [--wp-user USUARIO]
//       builds the ERP databases, the connector's settings for the shop and
//       the demo's rows (see PreparacionDemo.h); the shop's keys come from
//       the variables the stand-in shop reads (SHOPBRIDGE_STANDIN_KEY,
//       SHOPBRIDGE_STANDIN_CONSUMER_KEY, SHOPBRIDGE_STANDIN_CONSUMER_SECRET,
//       SHOPBRIDGE_STANDIN_WP_PASSWORD), never from the command line.
//   shopbridge_demo informe --tienda prestashop|woocommerce --erp CARPETA
//       says what the pass left in the shop's ERP database.
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

#include "tools/InformeDemo.h"
#include "tools/PreparacionDemo.h"

namespace {

int Uso() {
    std::cerr << "uso: shopbridge_demo preparar --tienda prestashop|woocommerce --erp <carpeta>\n"
                 "                      --fixtures <carpeta con los .sql del ERP> --semillas <carpeta>\n"
                 "                      --url <URL de la tienda> [--ca <fichero CA>] [--wp-user <usuario>]\n"
                 "       shopbridge_demo informe --tienda prestashop|woocommerce --erp <carpeta>\n"
                 "Las claves de la tienda se toman de SHOPBRIDGE_STANDIN_KEY, SHOPBRIDGE_STANDIN_CONSUMER_KEY,\n"
                 "SHOPBRIDGE_STANDIN_CONSUMER_SECRET y SHOPBRIDGE_STANDIN_WP_PASSWORD.\n";
    return 2;
}

std::string Variable(const char* nombre) {
    const char* v = std::getenv(nombre);
    return v ? v : "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Uso();
    const std::string orden = argv[1];
    std::map<std::string, std::string> opciones;
    for (int i = 2; i < argc; i += 2) {
        const std::string nombre = argv[i];
        if (nombre.rfind("--", 0) != 0 || i + 1 >= argc) return Uso();
        opciones[nombre.substr(2)] = argv[i + 1];
    }
    auto opcion = [&](const char* nombre) {
        auto it = opciones.find(nombre);
        return it == opciones.end() ? std::string() : it->second;
    };
    const std::string tienda = opcion("tienda");
    if (tienda != "prestashop" && tienda != "woocommerce") return Uso();
    const auto cms = tienda == "prestashop" ? TTiendaDemo::TCms::PrestaShop : TTiendaDemo::TCms::WooCommerce;
    if (opcion("erp").empty()) return Uso();

    try {
        if (orden == "preparar") {
            if (opcion("fixtures").empty() || opcion("semillas").empty() || opcion("url").empty()) return Uso();
            TTiendaDemo t;
            t.cms = cms;
            t.url = opcion("url");
            t.ficheroCA = opcion("ca");
            if (cms == TTiendaDemo::TCms::PrestaShop) {
                t.clave = Variable("SHOPBRIDGE_STANDIN_KEY");
            } else {
                t.clave = Variable("SHOPBRIDGE_STANDIN_CONSUMER_KEY");
                t.secreto = Variable("SHOPBRIDGE_STANDIN_CONSUMER_SECRET");
                t.usuarioWP = opcion("wp-user");
                t.passwordWP = Variable("SHOPBRIDGE_STANDIN_WP_PASSWORD");
            }
            if (t.clave.empty()) {
                std::cerr << "Falta la clave de la tienda (variables SHOPBRIDGE_STANDIN_...)\n";
                return 2;
            }
            TPreparacionDemo(opcion("erp"), opcion("fixtures"), opcion("semillas")).Preparar(t, std::cout);
            return 0;
        }
        if (orden == "informe") {
            TPreparacionDemo rutas(opcion("erp"), "", "");
            TInformeDemo::Escribir(TInformeDemo::Leer(rutas.RutaERP(cms)), std::cout);
            return 0;
        }
        return Uso();
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << "\n";
        return 1;
    }
}
