// The data module's additional-tariff specific prices: the price of a second
// tariff for one customer group, held by the shop as a specific price and
// linked to the article (or variant) in PS_PRECIOART.
#include "business/catalogue/Articulo.h"
#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "shopdata/ConsultasComun.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"

namespace {

// Removes the rows that link a specific price id, inside the query's open transaction. It does not
// commit, so the deletion becomes permanent only when the caller, or InsertarTarifaAdicional,
// commits.
void BorrarEnlace(db::Query& query, int32_t idPrecio) {
    ConsultasComun::Sentencia(query, {"DELETE FROM PS_PRECIOART", "WHERE ID_SPECIFIC_PRICE = :ID_SPECIFIC_PRICE"});
    query.ParamByName("ID_SPECIFIC_PRICE").SetInteger(idPrecio);
    query.ExecSQL();
}

}  // namespace

// Looks up the linked specific price; 0 stands for no link. A negative desglose means the article
// itself, stored as null, and SQL needs "is null" because "= null" matches no row. Zero is a
// variant like 7 or 12. Should several rows match, the ordering puts the lowest id first.
int32_t TPrestaShopServerData::ObtenerIdTarifaAdicional(const std::string& articulo, int32_t desglose,
                                                        db::Query& query) {
    ConsultasComun::Sentencia(query, {"SELECT ID_SPECIFIC_PRICE FROM PS_PRECIOART WHERE ARTICULO_ = :ARTICULO_",
                                      desglose < 0 ? "AND DESGLOSE_ is null" : "AND DESGLOSE_ = :DESGLOSE_",
                                      "ORDER BY ID_SPECIFIC_PRICE"});
    query.ParamByName("ARTICULO_").SetString(articulo);
    // The parameter exists only in the variant form of the statement, so it is bound under the
    // same condition that chose the text.
    if (desglose >= 0) query.ParamByName("DESGLOSE_").SetInteger(desglose);
    return ConsultasComun::PrimerEntero(query, 0);
}

// Reads a record from the shop, lets rellenar fill it and sends it back. With a link, say id 57,
// it gets specific_prices/57 and puts it back; without one it gets the blank schema, posts it and
// stores the id the shop assigns.
void TPrestaShopServerData::EnviarTarifaAdicional(TArticulo& articulo, int32_t desglose, db::Query& query,
                                                  const TRellenoTarifaAdicional& rellenar) {
    const std::string codigo = articulo.GetCodigo();
    int32_t id = ObtenerIdTarifaAdicional(codigo, desglose, query);
    const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(*this);

    // Declared outside the locked block because pugixml nodes are handles that do not own their
    // tree, which must live until it is serialised below.
    pugi::xml_document doc;
    {
        // Held from preparing the client to the last read, since both requests share its state,
        // and released before rellenar runs.
        std::lock_guard<std::mutex> lock(FMutexIdHTTP1);
        const WebServicePS::TPeticion p =
            WebServicePS::Preparar(*this, IdHTTP1, WebServicePS::TUso::LecturaPrecios, a);
        net::HttpResponse r;
        if (id > 0) {
            try {
                r = WebServicePS::Enviar(
                    IdHTTP1, p, net::Method::Get,
                    WebServicePS::ConClave(WebServicePS::Direccion(a, "specific_prices/" + std::to_string(id)), a,
                                           WebServicePS::TFormaClave::BarraTrasId, WebServicePS::TClave::SoloUno));
            } catch (const net::HttpError& e) {
                // Any other HTTP error goes to the caller before anything is written to the shop.
                if (e.Status() != 404) throw;
                // Deleted in the shop by hand: the stale link goes (with
                // the caller's transaction) and the price is created anew.
                BorrarEnlace(query, id);
                id = 0;
            }
        }
        // A separate test instead of an else, because id may have just become 0 above: a stale
        // link 57 continues here with the blank schema and ends in a POST.
        if (id <= 0)
            r = WebServicePS::Enviar(IdHTTP1, p, net::Method::Get,
                                     WebServicePS::ConClave(WebServicePS::Direccion(a, "specific_prices/?schema=blank"),
                                                            a, WebServicePS::TFormaClave::BarraTrasId,
                                                            WebServicePS::TClave::SoloUno));
        WebServicePS::CargarXml(doc, r.body);
    }

    pugi::xml_node raiz = rellenar(doc.child("prestashop"), query, articulo, desglose);
    // A new record carries no id.
    if (id <= 0) raiz.child("specific_price").remove_child("id");

    net::HttpResponse r;
    {
        std::lock_guard<std::mutex> lock(FMutexNetHTTPClient1);
        const WebServicePS::TPeticion p =
            WebServicePS::Preparar(*this, NetHTTPClient1, WebServicePS::TUso::EscrituraPrecios, a);
        if (id > 0)
            r = WebServicePS::Enviar(
                NetHTTPClient1, p, net::Method::Put,
                WebServicePS::ConClave(WebServicePS::Direccion(a, "specific_prices/" + std::to_string(id)), a),
                WebServicePS::TextoXml(raiz));
        else
            r = WebServicePS::Enviar(NetHTTPClient1, p, net::Method::Post,
                                     WebServicePS::ConClave(WebServicePS::Direccion(a, "specific_prices/"), a,
                                                            WebServicePS::TFormaClave::TrasId),
                                     WebServicePS::TextoXml(raiz));
    }
    // A rejected write is logged, not thrown, and no link is stored for it.
    if (r.status != 201 && r.status != 200) {
        EscribirLog(0, true, "Sistema", "-",
                    "La tarifa adicional del producto " + codigo + " no se ha exportado correctamente: " + r.body);
        return;
    }
    // An updated price keeps its id, so its link row is already right.
    if (id > 0) return;

    std::string texto = r.body;
    if (!texto.empty() && texto.front() == '\t') texto.erase(0, 1);
    pugi::xml_document creado;
    WebServicePS::CargarXml(creado, texto);
    const std::string nuevo = WebServicePS::Valor(creado.child("prestashop").child("specific_price"), "id");
    InsertarTarifaAdicional(query, rtl::StrToInt(nuevo), desglose, codigo);
    EscribirLog(3, true, "Sistema", "-", "Tarifa adicional del producto " + codigo + " insertada correctamente.");
}

// Stores the link of a newly created price. The commit ends the query's whole transaction, so
// whatever the caller had pending in it becomes permanent too, including the removal of a stale
// link.
void TPrestaShopServerData::InsertarTarifaAdicional(db::Query& query, int32_t idPrecio, int32_t desglose,
                                                    const std::string& articulo) {
    ConsultasComun::Sentencia(query, {"INSERT INTO PS_PRECIOART (ID_SPECIFIC_PRICE,ARTICULO_,DESGLOSE_)",
                                      "VALUES (:ID,:ARTICULO_,:DESGLOSE_)"});
    query.ParamByName("ID").SetInteger(idPrecio);
    query.ParamByName("ARTICULO_").SetString(articulo);
    // Must mirror ObtenerIdTarifaAdicional: a stored -1 would not be found by its "is null"
    // search, and the next export would create another price.
    if (desglose < 0)
        query.ParamByName("DESGLOSE_").SetNull();
    else
        query.ParamByName("DESGLOSE_").SetInteger(desglose);
    query.ExecSQL();
    // Committed at once: the specific price exists in the shop now, and a
    // link lost to a later rollback of the caller's element would make the
    // next export create a second one.
    query.GetTransaction().Commit();
}

// Deletes in the shop first and then drops the link, so a refused deletion keeps the id for
// another attempt. The link's removal is left for the caller to commit.
bool TPrestaShopServerData::EliminarTarifaAdicional(int32_t idPrecio, db::Query& query) {
    const std::string id = std::to_string(idPrecio);
    try {
        const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(*this);
        net::HttpResponse r;
        {
            std::lock_guard<std::mutex> lock(FMutexNetHTTPClient1);
            const WebServicePS::TPeticion p =
                WebServicePS::Preparar(*this, NetHTTPClient1, WebServicePS::TUso::Escritura, a);
            r = WebServicePS::Enviar(NetHTTPClient1, p, net::Method::Delete,
                                     WebServicePS::ConClave(WebServicePS::Direccion(a, "specific_prices/" + id), a,
                                                            WebServicePS::TFormaClave::TrasId));
        }
        // A 404 status counts as done: the price is already gone and only the link remains to be
        // removed.
        if (r.status != 200 && r.status != 204 && r.status != 404) return false;
        BorrarEnlace(query, idPrecio);
        EscribirLog(3, true, "Sistema", "-",
                    "Tarifa adicional con ID " + id + " eliminada de la tienda online correctamente.");
        return true;
    } catch (const std::exception& e) {
        // Also reached when removing the link fails after the shop has deleted the price, so false
        // does not prove that the price still exists there.
        EscribirLog(0, true, "Sistema", "-",
                    "Error al eliminar la tarifa adicional con ID " + id + ": " + e.what());
        return false;
    }
}
