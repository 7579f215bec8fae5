#pragma once
// Reading and sending back one record of the PrestaShop web service
// ("products/7", "combinations/31"), as the export jobs refill them: read
// with the module's reading client, sent with its writing client, the key
// in the address when "Url webservice" asks for it.
#include <string>

#include <pugixml.hpp>

#include "platform/net/HttpClient.h"
#include "shopdata/WebServicePS.h"

class TPrestaShopServerData;

class TRegistroPS {
public:
    // Reads the record into `doc`. A 404 raises the status line ("HTTP/1.1
    // 404 Not Found"), another status other than 200 raises `errorLectura`,
    // an answer that is not a document raises its parse error.
    static void Leer(TPrestaShopServerData& dm, const WebServicePS::TAjustes& ajustes, const std::string& ruta,
                     const std::string& errorLectura, pugi::xml_document& doc);
    // Sends the document back; the shop's answer, whatever its status.
    static net::HttpResponse Enviar(TPrestaShopServerData& dm, const WebServicePS::TAjustes& ajustes,
                                    const std::string& ruta, pugi::xml_node raiz);
};
