// A WooCommerce customer becomes a new, linked ERP customer or refreshes
// the ERP customer linked to it.
#include <memory>

#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "business/masterdata/Municipio.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Number.h"
#include "shopdata/ClienteTienda.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"

using nlohmann::json;

namespace {

using RestWC::Texto;

// Fits a shop text to the length given by the caller. The limit counts characters, not bytes, so
// an accented letter takes one place and is not cut in half.
std::string Primeros(const std::string& texto, size_t n) {
    return rtl::FirstUtf8Chars(texto, n);
}

// The shop's role of the customer, asked with a reading client of its own.
std::string Rol(TPrestaShopServerData& dm, const std::string& id) {
    const RestWC::TAjustes a = RestWC::LeerAjustes(dm);
    net::HttpClient cliente;
    dm.UnirCliente(cliente);
    const RestWC::TPeticion p = RestWC::PrepararLectura(dm, cliente, a, RestWC::TCredenciales::ClaveSecreto);
    const net::HttpResponse r = RestWC::Enviar(cliente, p, net::Method::Get,
                                               RestWC::Direccion(a, "customers/" + net::UrlEncode(id),
                                                                 a.urlWebservice == 1));
    const json respuesta = RestWC::LeerJson(r.body);
    // A reply that is valid JSON but not an object is refused here. Read as an empty role, it
    // would just differ from the configured profile and pass unnoticed.
    if (!respuesta.is_object())
        throw rtl::Exception("La respuesta de la tienda al pedir el cliente " + id + " no es un objeto JSON.");
    return Texto(respuesta, "role");
}

}  // namespace

// With update false the customer gets a free code, accounts, a first delivery address and a link
// row, and the work is committed here. With update true only the customer is updated and the
// commit is left to the caller. The result is the answer of AjustarTextos, not a sign of success:
// a failed save arrives as an exception.
bool TJsonTransform::ImportarCliente(const json& customer, db::Query& query, TCliente& target, bool update) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    const std::string perfilRE = dm.LeerAjuste("PrestaShop", "PerfilRE", "");
    db::Statement sentencia(query.GetDatabase(), query.GetTransaction());
    const std::string id = Texto(customer, "id");
    // An existing link is an obstacle only for a new customer; on an update it is the expected
    // state.
    if (!update && dm.ExisteIdCliente(query, id)) throw rtl::Exception("El cliente ya existe en Quilto ERP");

    if (!update) target.SetCodigo(target.PrimerCodigoLibre(query, 1, 999999));
    target.SetNombre(Primeros(Texto(customer, "first_name") + " " + Texto(customer, "last_name"), 80));
    const auto meta = customer.find("meta_data");
    if (meta != customer.end() && meta->is_array()) {
        for (const json& m : *meta) {
            // The first entry with this key wins. Without one, SetNIF is not called and the target
            // keeps the tax number it had.
            if (Texto(m, "key") != "_billing_nif") continue;
            target.SetNIF(Primeros(Texto(m, "value"), 20));
            break;
        }
    }
    target.SetEmail(Primeros(Texto(customer, "email"), 100));
    target.SetEnvioDocsEmail(true);
    target.SetObservaciones("Cliente importado desde WooCommerce.");
    // There are three outcomes: without a configured profile the surcharge is switched off, a
    // matching role switches it on, and another role leaves the target's setting as it was. The
    // role costs an extra request to the shop, so it is asked for only when there is a profile to
    // compare it with.
    if (perfilRE.empty())
        target.SetConRecargo(false);
    else if (Rol(dm, id) == perfilRE)
        target.SetConRecargo(true);

    // The empty object is static so that the reference envio has something lasting to refer to
    // when shipping is missing, null or not an object. The reads below then need no checks of
    // their own.
    static const json sinEnvio = json::object();
    const auto envioIt = customer.find("shipping");
    const json& envio = envioIt != customer.end() && envioIt->is_object() ? *envioIt : sinEnvio;
    target.SetDireccion(Primeros(Texto(envio, "address_1") + " " + Texto(envio, "address_2"), 100));
    target.SetCPostal(Primeros(Texto(envio, "postcode"), 10));
    target.SetTlfMovil(Primeros(Texto(envio, "phone"), 15));
    // On an update, an ERP customer with a municipality already chosen keeps its town, province
    // and country; street, postcode and phone above are refreshed either way. With municipality
    // code 0 the shop's place is taken.
    if (!update || target.GetMunicipio().GetCodigo() == 0) {
        target.SetPoblacion(Primeros(Texto(envio, "city"), 35));
        const std::string iso = Texto(envio, "country");
        if (iso == "ES")
            TClienteTienda::ProvinciaDeCodigoPostal(query, Texto(envio, "postcode"), target.GetProvincia());
        // An unknown country stops the import here, before the customer is written.
        const auto pais = rtl::TryStrToInt(dm.ObtenerPaisPorIso(iso, query));
        if (!pais)
            throw rtl::Exception("El país \"" + iso + "\" de la dirección de envío del cliente " + id +
                                 " no existe en Quilto ERP.");
        target.GetPais().SetCodigo(*pais);
        // The town is now free text from the shop, so no municipality may stay selected. Code 0
        // also lets the next update refresh the place again.
        target.GetMunicipio().SetCodigo(0);
    }
    if (!update) {
        target.GenerarCuentasContables(dm.ObtenerLongitudCuenta(query));
        // The shop's shipping address is also the new customer's first
        // delivery address.
        auto direccion = std::make_unique<TDireccionEnvio>();
        direccion->Limpiar();
        // The values come from target, not from the JSON, so they are already cut to length and
        // the province and country already resolved. This block has to stay after the address
        // fields are set.
        direccion->SetDireccion(target.GetDireccion());
        direccion->SetPoblacion(target.GetPoblacion());
        direccion->SetCPostal(target.GetCPostal());
        direccion->SetTelefono1(target.GetTlfMovil());
        direccion->Provincia.Asignar(target.GetProvincia());
        direccion->Pais.Asignar(target.GetPais());
        target.GetDireccionesEnvio().push_back(std::move(direccion));
    }

    try {
        // Runs before either save so that its changes to the texts reach the stored row.
        const bool ajustado = TClienteTienda::AjustarTextos(target, query);
        if (!update) {
            if (target.InsertarConCodigoLibre(sentencia, query, 999999) < 1)
                throw rtl::Exception("No se ha insertado el cliente correctamente.");
            // The addresses follow the customer's insert because they belong to a customer that
            // must exist first.
            target.InsertarDireccionesEnvio(sentencia);
            query.Close();
            query.SQL().Clear();
            query.SQL().Add("INSERT INTO PS_CLIENTE(ID_CLIENT,CLIENTE_,ENLAZADO) VALUES (:ID,:CODIGO,:ENLAZADO)");
            // The id is converted inside the try and before the commit, so one that is not a
            // number raises while the new customer is still uncommitted.
            query.ParamByName("ID").SetInteger(rtl::StrToInt64(id));
            // The code is read after the insert, so the link carries the code the customer was
            // finally stored with.
            query.ParamByName("CODIGO").SetInteger(target.GetCodigo());
            query.ParamByName("ENLAZADO").SetString("S");
            query.ExecSQL();
            // One commit for the customer, its delivery addresses and the link.
            query.GetTransaction().Commit();
        } else if (target.Actualizar(sentencia) < 1) {
            throw rtl::Exception("No se ha actualizado el cliente correctamente.");
        }
        return ajustado;
    } catch (const std::exception& e) {
        throw rtl::Exception("Error al insertar el cliente: " + std::string(e.what()));
    }
}
