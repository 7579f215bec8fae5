// The data module's brand export: an ERP brand created in the shop (a
// PrestaShop manufacturer, or a term of the WooCommerce brands extension)
// and linked in PS_MARCA.
#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "shopdata/ConsultasComun.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"
#include "shopdata/WebServicePS.h"

namespace {

// Both texts stay empty when the brand has no row, and the exports then send them as they are.
struct TMarcaERP {
    std::string nombre;
    std::string descripcion;
};

// The brand row; a code without a row gives empty texts.
TMarcaERP LeerMarca(db::Query& query, const std::string& marca) {
    ConsultasComun::Sentencia(query, {"SELECT * FROM MARCA WHERE MARCA_ = :MARCA_"});
    query.ParamByName("MARCA_").SetString(marca);
    TMarcaERP m;
    if (ConsultasComun::Abrir(query)) {
        m.nombre = query.FieldByName("MARCA").AsString();
        // FindField is tested for null because the query is a SELECT *: a MARCA table without a
        // DESCRIPCION column leaves the description empty instead of stopping the export.
        if (db::Field* d = query.FindField("DESCRIPCION")) m.descripcion = d->AsString();
    }
    return m;
}

// The link row, committed at once: the brand now exists in the shop, and a
// link lost to a later rollback of the caller's element would make the
// next export create it a second time.
void Enlazar(db::Query& query, int32_t id, const std::string& marca) {
    // The brand code alone decides the match: if the brand already has a row, its ID_MANUFACTURER
    // is replaced by the new id instead of a second row being added.
    ConsultasComun::Sentencia(query, {"UPDATE OR INSERT INTO PS_MARCA (ID_MANUFACTURER,MARCA_) VALUES (:ID,:MARCA_)",
                                      "MATCHING (MARCA_)"});
    query.ParamByName("ID").SetInteger(id);
    query.ParamByName("MARCA_").SetString(marca);
    query.ExecSQL();
    // This ends the transaction of the query, so whatever the caller wrote in it beforehand is
    // committed too and can no longer be rolled back.
    query.GetTransaction().Commit();
}

// Takes off one leading tab at most, so "\t<a/>" becomes "<a/>", while a tab further in stays. An
// empty answer is returned unchanged.
std::string SinTabulador(std::string texto) {
    if (!texto.empty() && texto.front() == '\t') texto.erase(0, 1);
    return texto;
}

}  // namespace

int32_t TPrestaShopServerData::ObtenerIdMarca(db::Query& query, const std::string& marca) {
    // Rows with a null id count as not linked, and the ordering puts the lowest id first should a
    // brand have several rows.
    ConsultasComun::Sentencia(query, {"SELECT ID_MANUFACTURER FROM PS_MARCA",
                                      "WHERE MARCA_ = :MARCA_ AND ID_MANUFACTURER IS NOT NULL",
                                      "ORDER BY ID_MANUFACTURER"});
    query.ParamByName("MARCA_").SetString(marca);
    return ConsultasComun::PrimerEntero(query, -1);
}

// Fetches the shop's blank manufacturer, fills it in, posts it and links the id that comes back.
// The result is that id, or 0 when the shop gave none or an exception was caught; both cases are
// logged here, so a caller has only the 0 to test.
int32_t TPrestaShopServerData::ExportarMarca(const std::string& marca, db::Query& query) {
    // Declared outside the try, with respuesta, so that the handler can tell a failure before the
    // POST from a later one and log what the shop answered.
    bool enviando = false;
    std::string respuesta;
    try {
        const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(*this);
        const TMarcaERP m = LeerMarca(query, marca);

        pugi::xml_document doc;
        {
            // The client is shared, so its mutex covers both preparing and sending. It is released
            // before the record is filled in, and since another thread may use the client in
            // between, the POST takes it and prepares the client again.
            std::lock_guard<std::mutex> lock(FMutexNetHTTPClient1);
            const WebServicePS::TPeticion p =
                WebServicePS::Preparar(*this, NetHTTPClient1, WebServicePS::TUso::Escritura, a);
            const net::HttpResponse r = WebServicePS::Enviar(
                NetHTTPClient1, p, net::Method::Get,
                WebServicePS::ConClave(WebServicePS::Direccion(a, "manufacturers/?schema=blank"), a));
            if (r.status != 200)
                throw rtl::Exception("la tienda no ha entregado la plantilla de marcas (" +
                                     WebServicePS::LineaEstado(r) + "): " + r.body);
            WebServicePS::CargarXml(doc, r.body);
        }
        pugi::xml_node raiz = doc.child("prestashop");
        pugi::xml_node fabricante = raiz.child("manufacturer");
        // A template without the element still works: an empty manufacturer is added and the
        // fields below are put in it.
        if (!fabricante) fabricante = raiz.append_child("manufacturer");
        // A new record carries no id, and the shop writes the link text
        // itself (it refuses the field).
        fabricante.remove_child("id");
        fabricante.remove_child("link_rewrite");
        SetNodoTexto("name", m.nombre, fabricante);
        SetNodoTexto("active", "1", fabricante);
        SetNodoIdioma("description", m.descripcion, fabricante);

        // From here on the shop may already hold the brand, even if a later step such as the link
        // fails.
        enviando = true;
        net::HttpResponse r;
        {
            std::lock_guard<std::mutex> lock(FMutexNetHTTPClient1);
            const WebServicePS::TPeticion p =
                WebServicePS::Preparar(*this, NetHTTPClient1, WebServicePS::TUso::Escritura, a);
            r = WebServicePS::Enviar(NetHTTPClient1, p, net::Method::Post,
                                     WebServicePS::ConClave(WebServicePS::Direccion(a, "manufacturers"), a,
                                                            WebServicePS::TFormaClave::TrasId),
                                     WebServicePS::TextoXml(raiz));
        }
        // Kept before the status is looked at or the XML parsed, so that either kind of failure
        // can log the body.
        respuesta = SinTabulador(r.body);
        std::string id;
        // Any other status leaves id empty, so the single check below catches both a refused brand
        // and a success answer that carries no id.
        if (r.status == 201 || r.status == 200) {
            pugi::xml_document creado;
            WebServicePS::CargarXml(creado, respuesta);
            id = WebServicePS::Valor(creado.child("prestashop").child("manufacturer"), "id");
        }
        if (id.empty()) {
            EscribirLog(0, true, "Sistema", "-", "No se ha exportado la marca " + marca + ":" + respuesta);
            return 0;
        }
        const int32_t idFabricante = rtl::StrToInt(id);
        Enlazar(query, idFabricante, marca);
        return idFabricante;
    } catch (const std::exception& e) {
        if (enviando)
            EscribirLog(0, true, "Sistema", "-",
                        std::string("Error al insertar la marca en PS: ") + e.what() + " - " + respuesta);
        else
            EscribirLog(0, true, "Sistema", "-", std::string("Error al exportar marca: ") + e.what());
        return 0;
    }
}

// Checks that the brands address answers, posts the brand and links the new term, or the existing
// one when the shop says the name is taken. As in ExportarMarca, the result is the linked id, or 0
// after logging the error.
int32_t TPrestaShopServerData::ExportarMarcaWC(const std::string& marca, db::Query& query) {
    try {
        const RestWC::TAjustes a = RestWC::LeerAjustes(*this);
        const TMarcaERP m = LeerMarca(query, marca);
        // The consumer key and secret always travel in the query here.
        const std::string direccion = RestWC::Direccion(a, "brands", true, {}, true);

        // A client of this call alone, so none of the module's client mutexes is taken.
        net::HttpClient cliente;
        UnirCliente(cliente);
        RestWC::TPeticion p = RestWC::PrepararLectura(*this, cliente, a, RestWC::TCredenciales::Ninguna);
        cliente.SetUserAgent(FUserAgent);
        // Reading the list first shows whether the extension is there before anything is created.
        // Whatever the failure, a lost connection included, the message is the same.
        try {
            RestWC::Enviar(cliente, p, net::Method::Get, direccion);
        } catch (const std::exception&) {
            throw rtl::Exception("No se encuentra el plugin necesario para crear la marca en Wordpress!");
        }

        nlohmann::ordered_json cuerpo;
        cuerpo["name"] = m.nombre;
        cuerpo["description"] = m.descripcion;
        // Set only after the check above, where an error status has to count as a failure. The
        // POST needs its error answers back as responses, because the term_exists case is read
        // from their body.
        p.fallaPorEstado = false;
        net::HttpResponse r;
        try {
            // With the replace handler, bytes that are not valid UTF-8 go out as the replacement
            // character; the default handler would throw and the brand would not be sent.
            r = RestWC::Enviar(cliente, p, net::Method::Post, direccion,
                               cuerpo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        } catch (const net::HttpError& e) {
            throw rtl::Exception(std::string("No se ha exportado correctamente: ") + e.what());
        }

        const nlohmann::json respuesta = RestWC::LeerJson(r.body, true);
        int32_t id = 0;
        if (r.status == 201 || r.status == 200) {
            // The extension answers the new term's "term_id"; a plain term
            // answer has only "id".
            std::string texto = RestWC::Texto(respuesta, "term_id");
            if (texto.empty()) texto = RestWC::Texto(respuesta, "id");
            // Text that is not a number becomes 0, as does a missing id, and is refused: "37"
            // gives 37, "" gives the error with the whole body.
            id = rtl::TryStrToInt(texto).value_or(0);
            if (id <= 0)
                throw rtl::Exception("Ha ocurrido un problema insertando la marca en la tabla de enlace: " + r.body);
        } else {
            // A body that is not JSON has no code to look at, so its raw text becomes the error
            // message.
            if (respuesta.is_discarded()) throw rtl::Exception(r.body);
            if (RestWC::Texto(respuesta, "code") != "term_exists")
                throw rtl::Exception("No se ha exportado la marca " + marca + ": " + r.body);
            // A brand of that name is already there: link it instead.
            const auto datos = respuesta.find("data");
            // For {"code":"term_exists","data":{"resource_id":37}} the id is 37 and the brand is
            // linked to that term. Without data or a usable number id stays 0, and the next line
            // gives up rather than store a bad link.
            if (datos != respuesta.end()) id = rtl::TryStrToInt(RestWC::Texto(*datos, "resource_id")).value_or(0);
            if (id <= 0) throw rtl::Exception("La marca ya se encuentra en WooCommerce");
            EscribirLog(1, true, "Sistema", "-",
                        "La marca " + marca + " ya se encuentra en WooCommerce; se enlaza con la existente (ID " +
                            std::to_string(id) + ")");
        }
        // Reached with a positive id only, whether the term was just created or already existed.
        Enlazar(query, id, marca);
        return id;
    } catch (const std::exception& e) {
        EscribirLog(0, true, "Sistema", "-", std::string("Error al exportar marca: ") + e.what());
        return 0;
    }
}
