#pragma once
// One load of a PrestaShop list for the pick-from-shop dialog: the request
// address with the dialog's filters, the GET, the reading of the answer
// (with the option values of each combination) and the messages for the
// dialog's information area. It runs on a background thread and never
// touches the dialog: what it finds goes out through the callbacks, which
// the dialog turns into calls on the main thread.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "platform/net/HttpClient.h"
#include "shopdata/WebServicePS.h"

class TPrestaShopGetElementsTask {
public:
    struct TParametros {
        int tipo = -1;             // the dialog's element type
        std::string recurso;       // "products", "combinations", ...
        std::string url;           // "URL PrestaShop"
        std::string clave;         // "Webservice API Key"
        std::string idioma = "1";  // "Id lang"
        int urlWebservice = 0;     // 1: the key travels as "ws_key" as well
        std::string pedidoMinimo = "1";
        std::string pedidoMaximo = "50000000000";
        std::string campoFiltro, textoFiltro;
        std::string campoRango, desde, hasta;
    };
    // A row: (field, value) pairs; "id" first.
    using TFila = std::vector<std::pair<std::string, std::string>>;
    using TInfo = std::function<void(const std::string&)>;
    using TFilas = std::function<void(std::vector<TFila>)>;

    explicit TPrestaShopGetElementsTask(TParametros p) : FP(std::move(p)) {}

    // The list request's address (with "ws_key" when "Url webservice" is 1).
    std::string Direccion() const;
    // The address as the information line shows it: without its "ws_key".
    static std::string SinClave(const std::string& direccion);

    // The load, on the caller's thread, with a client set up by the caller
    // (its stop ends a pending request when the load is cancelled). Info
    // lines and rows go out in the order they arise; the rows read before a
    // failure go out too.
    void Ejecutar(net::HttpClient& cliente, const WebServicePS::TPeticion& peticion, const TInfo& info,
                  const TFilas& filas) const;

    // The rows of a list answer; throws on an answer that is not the list
    // or an item whose id is not an integer (the rows read until then are
    // in `filas`).
    void LeerElementos(const pugi::xml_document& doc, net::HttpClient* cliente, const WebServicePS::TPeticion* peticion,
                       std::vector<TFila>& filas) const;
    // The value of a multilingual field in the configured language; "".
    std::string TextoIdioma(pugi::xml_node nodo, const char* campo) const;

private:
    void ValoresCombinacion(pugi::xml_node item, net::HttpClient& cliente, const WebServicePS::TPeticion& peticion,
                            TFila& fila) const;
    TParametros FP;
};
