#pragma once
// What the WooCommerce product and variation export jobs share: whether the
// shop is configured, the stock left out of a body when no rule chooses
// the warehouses, and the updates of records through their collection's
// batch endpoint.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "connectors/woocommerce/JsonTransform.h"
#include "shopdata/RestWC.h"
#include "sync/catalogue/RecorridoElementos.h"

class TPrestaShopServerData;

class TEnvioWC {
public:
    // The request settings; none when "URL PrestaShop" or "Webservice API
    // Key" is empty (the job then does nothing and logs nothing).
    static std::optional<RestWC::TAjustes> Ajustes(TPrestaShopServerData& dm);
    // Without a stock rule the body carries no stock: the shop keeps its own
    // quantity instead of being emptied.
    static void SinStock(TJsonTransform::Objeto& cuerpo);

    // A record's id as the shop writes it in a body: a number; text that is
    // not one raises rtl::Exception.
    static int64_t Id(const std::string& id);

    // Items the shop takes in one batch request.
    static constexpr size_t kMaxLote = 100;
    // What the shop answered for one item of a batch, as a PUT of that item
    // alone would have come: its status and body (the record, or the error
    // {"code","message","data"}).
    struct TRespuestaLote {
        int status = 0;
        std::string cuerpo;
    };
    // Updates of up to kMaxLote records of `coleccion` ("products",
    // "products/7/variations") in one POST to its "batch", each body with
    // the record's "id". One answer per body, in the order sent; a request
    // the shop refused as a whole gives every item its answer. A 200 that
    // does not answer every item raises rtl::Exception (nothing confirmed).
    static std::vector<TRespuestaLote> ActualizarLote(TPrestaShopServerData& dm, const RestWC::TAjustes& ajustes,
                                                      const std::string& coleccion,
                                                      const std::vector<TJsonTransform::Objeto>& cuerpos);

    // The body of element `i` (with its "id") and the collection it goes to
    // (`coleccion`); raises when the element is not to be sent.
    using TPreparar = std::function<TJsonTransform::Objeto(size_t i, std::string& coleccion)>;
    // What follows the shop's answer for element `i`: true once it is done
    // and marked, false when refused (having logged why).
    using TTerminar = std::function<bool(size_t i, const TRespuestaLote& respuesta)>;
    // An export pass over `elementos` in blocks of kMaxLote: each block's
    // elements are prepared one by one (only reading; one that fails fails
    // alone), sent in
    // one batch request per collection, then finished one by one as
    // TRecorridoElementos walks them, each committed or rolled back on its
    // own. A failure of a whole request is each of its elements' failure.
    static void RecorrerEnLotes(TPrestaShopServerData& dm, const RestWC::TAjustes& ajustes,
                                const std::atomic<bool>& parada, size_t elementos, const TPreparar& preparar,
                                const TTerminar& terminar, const TRecorridoElementos::TFallo& fallo,
                                const TRecorridoElementos::THecho& hecho);
};
