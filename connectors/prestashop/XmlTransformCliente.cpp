// Shop customers into ERP customers: a new customer with its addresses and
// link, and the update of a linked one from an address.
#include <memory>

#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "connectors/prestashop/NodosXml.h"
#include "connectors/prestashop/XmlTransform.h"
#include "platform/net/Url.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "shopdata/ClienteTienda.h"
#include "shopdata/WebServicePS.h"

using namespace NodosXml;

namespace {

// The ISO code of the address's country, asked of the shop.
std::string IsoPais(pugi::xml_node direccion) {
    TPrestaShopServerData& dm = DM();
    const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(dm);
    // Id refuses an id_country that is not plain digits before it can reach the request.
    return dm.ObtenerIsoPais(a.url, a.timeout, a.clave, Id(direccion, "id_country"));
}

// The ERP country of an ISO code; refused when no country carries it.
int32_t PaisErp(const std::string& iso, db::Query& query) {
    const std::string codigo = DM().ObtenerPaisPorIso(iso, query);
    // A code that does not read as an integer, such as an empty one, counts as no country found.
    if (auto v = rtl::TryStrToInt(codigo)) return *v;
    throw rtl::ConvertError("El país con código ISO '" + iso + "' no existe en Quilto ERP.");
}

// The first n characters of a shop's text as the shop wrote it: what the
// ERP's columns cannot hold is made storable, and said, when the customer
// is stored (TClienteTienda::AjustarTextos).
std::string Primeros(const std::string& texto, size_t n) { return rtl::FirstUtf8Chars(texto, n); }

// Name, address, postcode, phone, tax id and town of an address.
void DatosDireccion(pugi::xml_node d, TCliente& c) {
    // The two lines are joined before the cut, so the second loses its end first: with 90
    // characters in address1, the space and the first 9 of address2 fill the 100. A field missing
    // from the address arrives as "", which on an update replaces the value the customer had.
    c.SetDireccion(Primeros(Texto(d, "address1") + " " + Texto(d, "address2"), 100));
    c.SetCPostal(Primeros(Texto(d, "postcode"), 10));
    c.SetTlfMovil(Primeros(Texto(d, "phone"), 15));
    c.SetNIF(Primeros(Texto(d, "dni"), 20));
    c.SetPoblacion(Primeros(Texto(d, "city"), 35));
}

// Province from the postcode, for Spanish addresses only: loaded into
// `provincia` and its code answered; 0, leaving it, when there is none.
int32_t Provincia(const std::string& iso, pugi::xml_node d, db::Query& query, TProvincia& provincia) {
    // Both refusals answer 0, so the caller cannot tell a foreign address from a Spanish postcode
    // without a match.
    if (iso != "ES") return 0;
    if (!TClienteTienda::ProvinciaDeCodigoPostal(query, Texto(d, "postcode"), provincia)) return 0;
    return provincia.GetCodigo();
}

}  // namespace

void TXmlTransform::ImportarCliente(pugi::xml_node clienteShop, net::HttpClient& cliente, db::Query& query,
                                    TCliente& erp) {
    // Neither this method nor InsertarClienteTienda rolls back on failure; the transaction is left
    // to the caller. The log entry waits for the commit, so it speaks only of a stored customer.
    const bool ajustado = InsertarClienteTienda(clienteShop, cliente, query, erp);
    try {
        query.GetTransaction().Commit();
    } catch (const std::exception& e) {
        throw rtl::Exception(std::string("Error al insertar el cliente: ") + e.what());
    }
    if (ajustado) DM().EscribirLog(1, true, "Sistema", "-", TClienteTienda::TextoAjustado(erp.GetCodigo()));
}

bool TXmlTransform::InsertarClienteTienda(pugi::xml_node clienteShop, net::HttpClient& cliente, db::Query& query,
                                          TCliente& erp) {
    TPrestaShopServerData& dm = DM();
    const std::string id = Id(clienteShop, "id");
    // Comes first so that a linked customer is refused before erp is changed or the shop is asked
    // for addresses.
    if (dm.ExisteIdCliente(query, id)) throw rtl::Exception("El cliente ya existe en Quilto ERP");

    erp.SetCodigo(erp.PrimerCodigoLibre(query, 1, 999999));
    erp.SetNombre(Primeros(Texto(clienteShop, "firstname") + " " + Texto(clienteShop, "lastname"), 80));
    erp.SetEmail(Primeros(Texto(clienteShop, "email"), 100));
    erp.SetEnvioDocsEmail(true);
    erp.SetObservaciones("Cliente importado desde PrestaShop.");

    pugi::xml_document doc;
    // The addresses and their countries are resolved before the first insert, so a failed request
    // or an unknown country leaves no customer rows behind.
    Leer(cliente, "addresses/?display=full&filter[id_customer]=" + net::UrlEncode(id), doc);
    int posicion = 0;
    for (pugi::xml_node d : doc.child("prestashop").child("addresses").children()) {
        // Nodes that are not elements must not count, or one of them would take position 0 from
        // the first address.
        if (d.type() != pugi::node_element) continue;
        const std::string iso = IsoPais(d);
        const int32_t pais = PaisErp(iso, query);
        // The old value is compared and then raised: the first address sees 0 and fills the
        // customer, the second sees 1 and goes on to the shipping part. Without addresses the loop
        // does nothing, and the customer gets no address, country or accounts here.
        if (posicion++ == 0) {
            DatosDireccion(d, erp);
            Provincia(iso, d, query, erp.GetProvincia());
            const int32_t longitud = dm.ObtenerLongitudCuenta(query);
            // Accounts are generated only for a length from 7 to 10; with 6 or 11 the customer is
            // still imported, without this step.
            if (longitud >= 7 && longitud <= 10) erp.GenerarCuentasContables(longitud);
            erp.GetPais().SetCodigo(pais);
            continue;
        }
        auto envio = std::make_unique<TDireccionEnvio>();
        envio->Limpiar();
        envio->SetDireccion(Primeros(Texto(d, "address1") + " " + Texto(d, "address2"), 100));
        envio->SetCPostal(Primeros(Texto(d, "postcode"), 10));
        envio->SetTelefono1(Primeros(Texto(d, "phone"), 15));
        envio->SetPoblacion(Primeros(Texto(d, "city"), 35));
        // The look-up needs an object to load, but the shipping address takes only the code from
        // it, 0 when there is none.
        TProvincia provincia;
        envio->Provincia.SetCodigo(Provincia(iso, d, query, provincia));
        envio->Pais.SetCodigo(pais);
        envio->Pais.Cargar(query);
        // The address refers back to erp, whose list takes it over on the next line; envio is
        // empty after that move.
        envio->Cliente = &erp;
        erp.GetDireccionesEnvio().push_back(std::move(envio));
    }

    try {
        // Runs once the customer and the shipping addresses are filled, and before any of them is
        // written.
        const bool ajustado = TClienteTienda::AjustarTextos(erp, query);
        db::Statement st(query.GetDatabase(), query.GetTransaction());
        if (erp.InsertarConCodigoLibre(st, query, 999999) < 1)
            throw rtl::Exception("No se ha insertado el cliente correctamente.");
        erp.InsertarDireccionesEnvio(st);
        // The code is read from erp after the insert, so the link names the customer as stored.
        // StrToInt cannot fail here, because Id already tested the text.
        TClienteTienda::Enlazar(query, rtl::StrToInt(id), erp.GetCodigo());
        return ajustado;
    } catch (const std::exception& e) {
        throw rtl::Exception(std::string("Error al insertar el cliente: ") + e.what());
    }
}

bool TXmlTransform::ActualizarCliente(pugi::xml_node direccion, db::Query& query, TCliente& erp) {
    erp.SetNombre(Primeros(Texto(direccion, "firstname") + " " + Texto(direccion, "lastname"), 80));
    // From here on erp holds the new data in memory, even if a country look-up below then fails
    // with no row changed. After an exception the object no longer matches its row and should be
    // loaded again before further use.
    DatosDireccion(direccion, erp);
    const std::string iso = IsoPais(direccion);
    const int32_t pais = PaisErp(iso, query);
    Provincia(iso, direccion, query, erp.GetProvincia());
    // The shop address brings no municipality code, so the one from the former address is cleared
    // instead of standing beside the new town.
    if (erp.GetMunicipio().GetCodigo() != 0) erp.GetMunicipio().SetCodigo(0);
    erp.GetPais().SetCodigo(pais);
    try {
        const bool ajustado = TClienteTienda::AjustarTextos(erp, query);
        db::Statement st(query.GetDatabase(), query.GetTransaction());
        // An update that reaches no row is raised as an error, so a customer missing from the
        // table does not pass as updated.
        if (erp.Actualizar(st) < 1) throw rtl::Exception("No se ha actualizado el cliente correctamente.");
        return ajustado;
    } catch (const std::exception& e) {
        throw rtl::Exception(std::string("Error actualizando el cliente: ") + e.what());
    }
}
