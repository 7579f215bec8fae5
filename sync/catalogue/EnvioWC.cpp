#include "sync/catalogue/EnvioWC.h"

#include <mutex>

#include "platform/rtl/Exception.h"
#include "shopdata/PrestaShopServerData.h"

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

net::HttpResponse TEnvioWC::Actualizar(TPrestaShopServerData& dm, const RestWC::TAjustes& ajustes,
                                       const std::string& recurso, const TJsonTransform::Objeto& cuerpo) {
    const std::string direccion = RestWC::Direccion(ajustes, recurso, ajustes.urlWebservice != 0, {}, true);
    net::HttpResponse r;
    {
        std::lock_guard<std::mutex> lock(dm.FMutexNetHTTPClient1);
        const RestWC::TPeticion p = RestWC::PrepararEscritura(dm, dm.NetHTTPClient1, ajustes);
        r = RestWC::Enviar(dm.NetHTTPClient1, p, net::Method::Put, direccion, TJsonTransform::Cuerpo(cuerpo));
    }
    if (r.status == 200 && !RestWC::LeerJson(r.body).is_object())
        throw rtl::Exception("La tienda online no ha confirmado la actualización de " + recurso +
                             ": su respuesta no es válida.");
    return r;
}
