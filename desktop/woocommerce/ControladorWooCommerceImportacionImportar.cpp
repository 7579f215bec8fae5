// The import runs of the WooCommerce import window: one per element kind,
// each over the rows marked and shown when the run started.
#include <algorithm>
#include <exception>
#include <memory>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/SubFamilia.h"
#include "business/catalogue/ValorPropiedad.h"
#include "business/core/Ustringsutils.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Serie.h"
#include "business/sales/PedidoCliente.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "desktop/woocommerce/ControladorWooCommerceImportacion.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"

namespace {

// A row's id on its way into an address: a shop id is digits only.
const std::string& Id(const std::string& id) {
    // "12" passes; "", "-1" and "12/terms" raise before any address is built with them. The check
    // runs inside the work of one row, so the error is about that row.
    if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw rtl::Exception("El ID \"" + id + "\" no es un ID de la tienda.");
    return id;
}

}  // namespace

// An empty FErrorAjustes means the settings were read. Otherwise the run is refused, and the
// reason is written only if there are marked rows that would have been imported.
bool TControladorWooCommerceImportacion::PuedeImportar(const std::vector<TMarcada>& marcadas) {
    if (FErrorAjustes.empty()) return true;
    // Level 0 is the one the runs below use for failures; successes are written with level 3.
    if (!marcadas.empty()) Linea(0, FErrorAjustes);
    return false;
}

// Reads one element afresh from the shop, so a run maps the shop's current data and not the texts
// shown in the grid. Raises if the answer is JSON but not an object, for example an array.
nlohmann::json TControladorWooCommerceImportacion::LeerElemento(const std::string& recurso) {
    // A resource such as "products/15/variations/40" contains "/variations/" and is requested with
    // the form content type; the other resources read here go as JSON.
    const RestWC::TPeticion p = Peticion(recurso.find("/variations/") != std::string::npos
                                             ? "application/x-www-form-urlencoded"
                                             : "application/json");
    const net::HttpResponse r = RestWC::Enviar(FHttp, p, net::Method::Get,
                                               RestWC::Direccion(FAjustes, recurso, FAjustes.urlWebservice != 0, {},
                                                                 FAjustes.urlWebservice != 0));
    nlohmann::json elemento = RestWC::LeerJson(r.body);
    if (!elemento.is_object())
        throw rtl::Exception("La respuesta de la tienda a " + recurso + " no es un objeto JSON.");
    return elemento;
}

// --- orders ------------------------------------------------------------------------

void TControladorWooCommerceImportacion::ImportarPedidos(const std::vector<TMarcada>& marcadas) {
    // Lives outside the callbacks because the order object exists only during the work of its row,
    // while the success line is written afterwards by another callback.
    std::string linea;
    // The three callbacks are the work for one row, the line written when it succeeds and the line
    // written when it fails. The work reports a failure by throwing.
    Recorrer(
        marcadas,
        [&](const TMarcada& m) {
            TPedidoCliente pedido;
            const nlohmann::json order = LeerElemento("orders/" + Id(m.id));
            // The order, its customer, delivery note and link row are
            // committed together by the mapping or rolled back together; an
            // order the service's pass imported meanwhile is refused (its
            // link row, and the link row's key if both run at once).
            TJsonTransform::ImportarPedido(order, FQuery, pedido);
            // Built only after the mapping returns, when the order has its series and number.
            // Series 1 and number 345 are shown as 0001/0000345.
            linea = "Pedido " + m.id + " importado correctamente a Quilto ERP. (" +
                    Ustringsutils::RellenarCeros(std::to_string(pedido.GetSerie().GetCodigo()), 4) + "/" +
                    Ustringsutils::RellenarCeros(std::to_string(pedido.GetNumero()), 7) + ")";
        },
        [&](const TMarcada&) { Linea(3, linea); }, [&](const TMarcada&, const std::string& mensaje) { Linea(0, mensaje); });
}

// --- customers, products, categories --------------------------------------------------

void TControladorWooCommerceImportacion::ImportarClientes(const std::vector<TMarcada>& marcadas) {
    Recorrer(
        marcadas,
        [&](const TMarcada& m) {
            // A new object for each row, so no data of the previous customer can reach the next
            // one.
            TCliente cliente;
            cliente.Limpiar();
            const nlohmann::json customer = LeerElemento("customers/" + Id(m.id));
            TJsonTransform::ImportarCliente(customer, FQuery, cliente, false);
        },
        [&](const TMarcada& m) { Linea(3, "Cliente " + m.id + " añadido correctamente a Quilto ERP."); },
        [&](const TMarcada& m, const std::string& mensaje) {
            Linea(0, "Error al importar el cliente " + m.id + ": " + mensaje);
        });
}

void TControladorWooCommerceImportacion::ImportarProductos(const std::vector<TMarcada>& marcadas) {
    // Unlike the other runs, the article object is handed in by the walk and not created in the
    // callback.
    RecorrerArticulos(
        marcadas,
        [&](const TMarcada& m, TArticulo& articulo) {
            const nlohmann::json producto = LeerElemento("products/" + Id(m.id));
            // The VAT text is trimmed and converted for each row, after the product has been read.
            // " 21 " gives 21; an empty text or "abc" raises before the mapping is called, so the
            // row ends with an error line and no article is mapped.
            const std::string texto = rtl::Trim(FIvaImportacion);
            const auto iva = rtl::TryStrToFloat(texto);
            if (!iva) throw rtl::Exception("'" + texto + "' no es un porcentaje de IVA válido");
            TJsonTransform::ImportarProducto(producto, FQuery, FHttp, articulo, static_cast<float>(*iva));
        },
        [&](const TMarcada& m) { Linea(3, "Artículo " + m.id + " importado a Quilto ERP correctamente."); },
        [&](const TMarcada& m, const std::string& mensaje) {
            Linea(0, "Error al importar el producto " + m.id + ": " + mensaje);
        });
}

void TControladorWooCommerceImportacion::ImportarCategorias(const std::vector<TMarcada>& marcadas) {
    // Carries the subfamily's name from the work to the success line, since the subfamily itself
    // is gone by then.
    std::string nombre;
    Recorrer(
        marcadas,
        [&](const TMarcada& m) {
            // The mapping links a category again whatever links it has: a
            // category imported since the list was loaded would become a
            // second subfamily.
            if (ElementoEnlazado(Id(m.id))) throw rtl::Exception("La categoría ya existe en Quilto ERP.");
            TSubFamilia subfamilia;
            subfamilia.Limpiar();
            // m.id goes in without Id() because the link test above has already passed it through
            // that check. If that test is moved or removed, this address needs its own Id(). The
            // test also takes the kind from the grid, which must still be on categories.
            const nlohmann::json categoria = LeerElemento("products/categories/" + m.id);
            TJsonTransform::ImportarCategoria(categoria, FQuery, subfamilia);
            nombre = subfamilia.GetNombre();
        },
        [&](const TMarcada& m) { Linea(3, "Categoría " + m.id + " añadida como subfamilia " + nombre); },
        [&](const TMarcada& m, const std::string& mensaje) {
            Linea(0, "Error al importar la categoría " + m.id + ": " + mensaje);
        });
}

// --- attributes, terms, variations -------------------------------------------------------

void TControladorWooCommerceImportacion::ImportarPropiedades(const std::vector<TMarcada>& marcadas) {
    // Read once before the walk, so the whole run follows one setting. A missing entry counts as
    // 0, and only the value 1 brings the terms in with their attribute.
    const bool conValores = FDm.Ini()->ReadInteger("PrestaShop", "Automatizar valores", 0) == 1;
    Recorrer(
        marcadas,
        [&](const TMarcada& m) {
            TPropiedad propiedad;
            propiedad.Limpiar();
            const nlohmann::json atributo = LeerElemento("products/attributes/" + Id(m.id));
            TJsonTransform::ImportarPropiedad(atributo, FQuery, propiedad);
        },
        [&](const TMarcada& m) {
            Linea(3, "Propiedad " + m.id + " añadida a Quilto ERP correctamente.");
            // The attribute is committed; its terms follow, reported on
            // their own.
            if (conValores) ImportarValoresDePropiedad(m.id);
        },
        [&](const TMarcada& m, const std::string& mensaje) {
            Linea(0, "Error al importar la propiedad " + m.id + ": " + mensaje);
        });
}

void TControladorWooCommerceImportacion::ImportarValoresPropiedades(const std::vector<TMarcada>& marcadas) {
    Recorrer(
        marcadas,
        [&](const TMarcada& m) {
            // A term is addressed through its attribute, so the row must carry both ids: attribute
            // 3 and term 12 give "products/attributes/3/terms/12". Both are checked to be digits.
            const nlohmann::json termino =
                LeerElemento("products/attributes/" + Id(m.atributo) + "/terms/" + Id(m.id));
            TValorPropiedad valor;
            // The attribute's id is passed separately, from the row and not from the term that was
            // read.
            TJsonTransform::ImportarValorPropiedad(termino, FQuery, valor, m.atributo);
        },
        [&](const TMarcada& m) { Linea(3, "Valor de propiedad " + m.nombre + " añadido correctamente a Quilto ERP."); },
        [&](const TMarcada&, const std::string& mensaje) { Linea(0, mensaje); });
}

void TControladorWooCommerceImportacion::ImportarCombinaciones(const std::vector<TMarcada>& marcadas) {
    // Holds the id found in the shop's answer, for the success line only. The failure line uses
    // the row's own id, because a read that fails leaves here the value of an earlier row.
    std::string idVariacion;
    Recorrer(
        marcadas,
        [&](const TMarcada& m) {
            // Lets the window handle its pending messages before the next request blocks.
            rtl::ProcessMessages();
            const nlohmann::json variacion = LeerElemento("products/" + Id(m.producto) + "/variations/" + Id(m.id));
            idVariacion = RestWC::Texto(variacion, "id");
            TJsonTransform::ImportarCombinacion(variacion, FQuery, FHttp, m.producto);
        },
        [&](const TMarcada&) { Linea(3, "Variación " + idVariacion + " añadida correctamente a Quilto ERP."); },
        [&](const TMarcada& m, const std::string& mensaje) {
            Linea(0, "Error al importar variación " + m.id + ": " + mensaje);
        });
}

// The terms of an attribute just imported, every page of them; each term
// with its link row in one commit. A failing term ends the operation: the
// terms before it stay, it is rolled back, the ones after it are not
// imported.
void TControladorWooCommerceImportacion::ImportarValoresDePropiedad(const std::string& idAtributo) {
    // All pages are gathered before the first term is written, so a page that fails leaves no term
    // imported.
    std::vector<nlohmann::json> terminos;
    try {
        // With 100 terms a page, 250 terms take three requests. The last argument, false, marks
        // this as a nested list, which leaves the progress total alone.
        RecorrerLista(RestWC::Direccion(FAjustes, "products/attributes/" + Id(idAtributo) + "/terms",
                                        FAjustes.urlWebservice != 0, {{"per_page", "100"}}, true),
                      [&](const nlohmann::json& t) { terminos.push_back(t); }, false);
        for (const auto& t : terminos) {
            TValorPropiedad valor;
            try {
                TJsonTransform::ImportarValorPropiedad(t, FQuery, valor, idAtributo);
                if (FTransaccion.InTransaction()) FTransaccion.Commit();
            } catch (...) {
                // A failing rollback is swallowed here so that the throw below passes on the error
                // that made the term fail, and not the one from the rollback.
                try {
                    if (FTransaccion.InTransaction()) FTransaccion.Rollback();
                } catch (...) {
                }
                throw;
            }
            Linea(3, "Valor de propiedad " + valor.GetValor() + " añadido correctamente a Quilto ERP.");
        }
    } catch (const std::exception& e) {
        // The error stops here and does not reach the caller, whose attribute is already committed
        // and reported as imported.
        Linea(0, "Error al importar valores de la propiedad " + idAtributo + ": " + e.what());
    }
}
