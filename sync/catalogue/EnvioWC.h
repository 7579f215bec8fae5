#pragma once
// What the WooCommerce product and variation export jobs share: whether the
// shop is configured, the stock left out of a body when no rule chooses
// the warehouses, and the update of one record by PUT.
#include <optional>
#include <string>

#include "connectors/woocommerce/JsonTransform.h"
#include "shopdata/RestWC.h"

class TPrestaShopServerData;

class TEnvioWC {
public:
    // The request settings; none when "URL PrestaShop" or "Webservice API
    // Key" is empty (the job then does nothing and logs nothing).
    static std::optional<RestWC::TAjustes> Ajustes(TPrestaShopServerData& dm);
    // Without a stock rule the body carries no stock: the shop keeps its own
    // quantity instead of being emptied.
    static void SinStock(TJsonTransform::Objeto& cuerpo);
    // PUT of the body to `recurso` ("products/7") on the module's writing
    // client; the keys follow "/?" with "Url webservice". The answer as it
    // came; a 200 whose body is not a JSON object raises rtl::Exception, as
    // the shop did not confirm the update.
    static net::HttpResponse Actualizar(TPrestaShopServerData& dm, const RestWC::TAjustes& ajustes,
                                        const std::string& recurso, const TJsonTransform::Objeto& cuerpo);
};
