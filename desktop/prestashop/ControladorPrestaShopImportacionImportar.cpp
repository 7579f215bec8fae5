// The import runs of the PrestaShop import window: one per element kind,
// each over the ids marked when the run started.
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
#include "connectors/prestashop/XmlTransform.h"
#include "desktop/prestashop/ControladorPrestaShopImportacion.h"
#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"

namespace {
std::string Texto(pugi::xml_node nodo, const char* campo) { return WebServicePS::Valor(nodo, campo); }
}  // namespace

// --- orders ------------------------------------------------------------------

void TControladorPrestaShopImportacion::ImportarPedidos(const std::vector<TMarcada>& marcadas) {
    // Built in the import callback, while the shop record and the ERP order still exist, and read
    // by the success callback, which receives only the marked row.
    std::string linea;
    Recorrer(
        marcadas,
        [&](const TMarcada& m) {
            pugi::xml_document doc;
            const pugi::xml_node pedido = LeerRegistroWeb(doc, "orders", "order", m.id);
            TPedidoCliente pedidoCliente;
            // The order, its customer, delivery note and link row are
            // committed together by the mapping, or rolled back together; a
            // second import of the same order (the service's pass, another
            // window) fails on the link row's key.
            TXmlTransform::ImportarPedido(pedido, FQuery, pedidoCliente);
            // Series and number are filled with zeros to 2 and 7 digits, so series 3 with number
            // 128 ends the line with (03/0000128).
            linea = "Pedido " + Texto(pedido, "id") + " importado correctamente a Quilto ERP. (" +
                    Ustringsutils::RellenarCeros(std::to_string(pedidoCliente.GetSerie().GetCodigo()), 2) + "/" +
                    Ustringsutils::RellenarCeros(std::to_string(pedidoCliente.GetNumero()), 7) + ")";
        },
        [&](const TMarcada&) {
            Log(3, linea);
            Info(linea);
        },
        [&](const TMarcada&, const std::string& mensaje) {
            Log(0, mensaje);
            Info(mensaje);
        });
}

// --- customers, products, categories -------------------------------------------

void TControladorPrestaShopImportacion::ImportarClientes(const std::vector<TMarcada>& marcadas) {
    // Carries the id from the import callback to the success callback. The error callback uses
    // m.id instead: when the fetch itself fails, idNodo is still empty or holds the id of the row
    // before.
    std::string idNodo;
    Recorrer(
        marcadas,
        [&](const TMarcada& m) {
            // A fresh customer for each row, so no field of one import can carry over into the
            // next.
            TCliente cliente;
            cliente.Limpiar();
            pugi::xml_document doc;
            const pugi::xml_node nodo = LeerRegistroWeb(doc, "customers", "customer", m.id);
            idNodo = Texto(nodo, "id");
            TXmlTransform::ImportarCliente(nodo, FHttp, FQuery, cliente);
        },
        [&](const TMarcada&) {
            const std::string t = "Cliente " + idNodo + " añadido correctamente a Quilto ERP.";
            Log(3, t);
            Info(t);
        },
        [&](const TMarcada& m, const std::string& mensaje) {
            const std::string t = "Error al importar el cliente " + m.id + ": " + mensaje;
            Info(t);
            Log(0, t);
        });
}

// Runs on RecorrerArticulos instead of Recorrer, because the mapping fills an article that the
// walk hands to the callback. A success goes to the log alone, while a failure goes to the log and
// the memo.
void TControladorPrestaShopImportacion::ImportarProductos(const std::vector<TMarcada>& marcadas) {
    RecorrerArticulos(
        marcadas,
        [&](const TMarcada& m, TArticulo& articulo) {
            pugi::xml_document doc;
            const pugi::xml_node nodo = LeerRegistroWeb(doc, "products", "product", m.id);
            TXmlTransform::ImportarProducto(nodo, FQuery, FHttp, articulo);
        },
        [&](const TMarcada& m) { Log(3, "Artículo " + m.id + " importado a Quilto ERP correctamente."); },
        [&](const TMarcada& m, const std::string& mensaje) {
            const std::string t = "Error al importar el producto " + m.id + ": " + mensaje;
            Log(0, t);
            Info(t);
        });
}

// Brings each marked category in as a subfamily. The id and the subfamily's name are copied to
// variables outside the callbacks, since the success message is written after the record and the
// subfamily are gone.
void TControladorPrestaShopImportacion::ImportarCategorias(const std::vector<TMarcada>& marcadas) {
    std::string idNodo;
    std::string nombre;
    Recorrer(
        marcadas,
        [&](const TMarcada& m) {
            // Declared before subfamilia, which points to it: locals are destroyed in reverse
            // order, so the family outlives the subfamily even when the fetch or the mapping
            // raises.
            TFamilia familia;
            TSubFamilia subfamilia;
            subfamilia.Limpiar();
            subfamilia.Familia = &familia;
            pugi::xml_document doc;
            const pugi::xml_node nodo = LeerRegistroWeb(doc, "categories", "category", m.id);
            idNodo = Texto(nodo, "id");
            TXmlTransform::ImportarCategoria(nodo, FQuery, subfamilia);
            nombre = subfamilia.GetNombre();
            // Detaches the local family once the mapping and the name no longer need it.
            subfamilia.Familia = nullptr;
        },
        [&](const TMarcada&) {
            const std::string t = "Categoría " + idNodo + " añadida como subfamilia " + nombre;
            Log(3, t);
            Info(t);
        },
        [&](const TMarcada& m, const std::string& mensaje) {
            const std::string t = "Error al importar la categoría " + m.id + ": " + mensaje;
            Info(t);
            Log(0, t);
        });
}

// --- properties, values, combinations ------------------------------------------

void TControladorPrestaShopImportacion::ImportarPropiedades(const std::vector<TMarcada>& marcadas) {
    // Read once for the whole run, so every marked option is treated alike. Only the value 1
    // brings the values in with their option; a missing setting counts as 0. The values are
    // imported from the success callback, because they need the option's link to find its
    // property, and a value that fails must not turn the option into a failed one.
    const bool conValores = FDm.Ini()->ReadInteger("PrestaShop", "Automatizar valores", 0) == 1;
    std::string idOpcion;
    Recorrer(
        marcadas,
        [&](const TMarcada& m) {
            TPropiedad propiedad;
            propiedad.Limpiar();
            pugi::xml_document doc;
            const pugi::xml_node nodo = LeerRegistroWeb(doc, "product_options", "product_option", m.id);
            idOpcion = Texto(nodo, "id");
            TXmlTransform::ImportarPropiedad(nodo, FQuery, propiedad);
        },
        [&](const TMarcada&) {
            const std::string t = "Propiedad " + idOpcion + " añadida a Quilto ERP correctamente.";
            Log(3, t);
            Info(t);
            // The option is imported and committed; its values follow it,
            // each reported on its own.
            if (conValores) ImportarValoresDePropiedad(idOpcion);
        },
        [&](const TMarcada& m, const std::string& mensaje) {
            const std::string t = "Error al importar la propiedad " + m.id + ": " + mensaje;
            Log(0, t);
            Info(t);
        });
}

// Imports values marked one by one, through the mapping. The values that follow a just imported
// option take another path, ImportarValoresDePropiedad, which reads them all in one request.
void TControladorPrestaShopImportacion::ImportarValoresPropiedades(const std::vector<TMarcada>& marcadas) {
    Recorrer(
        marcadas,
        [&](const TMarcada& m) {
            pugi::xml_document doc;
            const pugi::xml_node nodo = LeerRegistroWeb(doc, "product_option_values", "product_option_value", m.id);
            TValorPropiedad valor;
            // The returned property is held here until the callback ends. Being declared after
            // valor, it is destroyed before it.
            std::unique_ptr<TPropiedad> propiedad = TXmlTransform::ImportarValorPropiedad(nodo, FQuery, valor);
            // Cleared while the property is still alive, so valor does not keep a pointer to it
            // when the property is freed first.
            valor.Propiedad = nullptr;
        },
        [&](const TMarcada& m) { Log(3, "Valor de propiedad " + m.nombre + " añadido correctamente a Quilto ERP."); },
        [&](const TMarcada&, const std::string& mensaje) {
            Info(mensaje);
            Log(0, mensaje);
        });
}

void TControladorPrestaShopImportacion::ImportarCombinaciones(const std::vector<TMarcada>& marcadas) {
    std::string idNodo;
    Recorrer(
        marcadas,
        [&](const TMarcada& m) {
            // Lets the window handle its pending events before each combination, so it keeps
            // responding during a long run.
            rtl::ProcessMessages();
            pugi::xml_document doc;
            const pugi::xml_node nodo = LeerRegistroWeb(doc, "combinations", "combination", m.id);
            idNodo = Texto(nodo, "id");
            TXmlTransform::ImportarCombinacion(nodo, FQuery, FHttp);
        },
        [&](const TMarcada&) {
            const std::string t = "Combinación " + idNodo + " añadida correctamente a Quilto ERP.";
            Log(3, t);
            Info(t);
        },
        [&](const TMarcada& m, const std::string& mensaje) {
            const std::string t = "Error al importar combinación " + m.id + ": " + mensaje;
            Info(t);
            Log(0, t);
        });
}

// The values of an option just imported. Each value becomes one new row of
// its property (the property's other rows are not touched: no delete and
// re-insert, so their link rows and the variants that use them stay) and its
// link row, both committed together or neither. Every failure is reported in
// the memo and the log.
void TControladorPrestaShopImportacion::ImportarValoresDePropiedad(const std::string& idOpcion) {
    // With display=full the list brings each value's id and names, so no further request per value
    // is needed. The filter limits it to the values of this option.
    const std::string direccion = WebServicePS::Direccion(
        FAjustes, "product_option_values/?display=full&filter[id_attribute_group]=" + net::UrlEncode(idOpcion));
    Info("Enviando petición al servicio web en la url: " + WebServicePS::OcultarCredenciales(direccion) + ".");
    // Declared outside the try because the loop below walks nodes that belong to this document;
    // they are valid only while it lives.
    pugi::xml_document doc;
    try {
        WebServicePS::TPeticion p = WebServicePS::Preparar(FDm, FHttp, WebServicePS::TUso::Lectura, FAjustes);
        // Lets a status other than 200 come back as a response, so that the branch below can
        // report the shop's own answer text.
        p.fallaPorEstado = false;
        const net::HttpResponse r = WebServicePS::Enviar(FHttp, p, net::Method::Get, direccion);
        if (r.status != 200) {
            const std::string t = "Error enviando petición al servicio web: " + r.body;
            Info(t);
            Log(0, t);
            return;
        }
        // Parsing and checking come before the walk: pugixml gives an empty node for a missing
        // child, so an unexpected answer would otherwise pass for an option without values.
        WebServicePS::CargarXml(doc, r.body);
        WebServicePS::ComprobarRegistro(doc, "product_option_values/");
    } catch (const std::exception& e) {
        const std::string t = "Error al importar los valores de la propiedad " + idOpcion + ": " + e.what();
        Info(t);
        Log(0, t);
        return;
    }
    for (pugi::xml_node v : doc.child("prestashop").child("product_option_values").children()) {
        // children() also yields text and comment nodes, which are not values.
        if (v.type() != pugi::node_element) continue;
        const std::string nombre = GetNodoIdioma("name", v);
        // Each value has its own try, so one that fails is rolled back and reported while those
        // before it stay committed and those after it are still attempted.
        try {
            ImportarValorDePropiedad(idOpcion, v, nombre);
            // A value that was added is already committed by the call above. This ends a
            // transaction that is still open, as can be the case when the value existed and the
            // call returned early.
            if (FTransaccion.InTransaction()) FTransaccion.Commit();
        } catch (const std::exception& e) {
            // An error in the rollback is swallowed so that the message below reports the first
            // failure, and the loop goes on.
            try {
                if (FTransaccion.InTransaction()) FTransaccion.Rollback();
            } catch (...) {
            }
            // Value and link row go together: neither stayed.
            const std::string t = "Error al importar el valor de propiedad '" + nombre + "': " + e.what();
            Info(t);
            Log(0, t);
        }
    }
}

// Errors are raised and the rollback is left to the caller. A value that the property already has
// is no error: it is reported and the method returns normally.
void TControladorPrestaShopImportacion::ImportarValorDePropiedad(const std::string& idOpcion,
                                                                 pugi::xml_node valorShop, const std::string& nombre) {
    // Loaded again for each value, so the count and the duplicate search below take in the values
    // added earlier in the same loop.
    TPropiedad propiedad;
    propiedad.SetCodigo(ObtenerPropiedad(idOpcion));
    if (propiedad.Cargar(FQuery) == 0)
        throw rtl::Exception("La propiedad " + idOpcion + " no está enlazada a una propiedad de Quilto ERP.");
    auto valor = std::make_unique<TValorPropiedad>();
    valor->Propiedad = &propiedad;
    valor->SetValor(nombre);
    // The new value goes last: a property with 3 values gives it order 4, and the next one, after
    // the reload, gets 5. It is computed before AgregarValor, which would change the count.
    valor->SetOrden(static_cast<int16_t>(propiedad.GetNumValores() + 1));
    valor->SetDescripcion(nombre);
    // An index of 0 or more means that the text is already there. The return comes before any
    // insert, so neither a value row nor a link row is written.
    if (propiedad.BuscarValorTexto(*valor) >= 0) {
        const std::string t = "El código o descripción del valor de propiedad " + nombre +
                              " ya existe en la propiedad " + rtl::TrimRight(propiedad.GetCodigo()) + " .";
        Info(t);
        Log(1, t);
        return;
    }
    const std::string id = Texto(valorShop, "id");
    // Ownership passes to the property and valor is empty from here on, so the inserted object is
    // reached through this reference, which lasts as long as propiedad.
    TValorPropiedad& agregado = propiedad.AgregarValor(std::move(valor));
    // The look-ups above may have left a transaction open; it is then used as it is, and both
    // inserts share it.
    if (!FTransaccion.InTransaction()) FTransaccion.StartTransaction();
    db::Statement st(FDm.AlmacenDB, FTransaccion);
    // No row written counts as a failure: raising here keeps a link row from being stored for a
    // value that does not exist.
    if (agregado.Insertar(st) == 0)
        throw rtl::Exception("No se ha guardado el valor de propiedad " + nombre + " en Quilto ERP.");
    // The query still holds the text of its last look-up, and Add appends to it, so it is closed
    // and cleared first.
    FQuery.Close();
    FQuery.SQL().Clear();
    FQuery.SQL().Add(
        "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE,PROPIEDAD_,VALOR) VALUES (:id,:propiedad_,:valor)");
    // From here to the commit the value row is already inserted. If the id is not a number or the
    // link row is refused, the exception makes the caller roll both back.
    FQuery.ParamByName("id").SetInteger(rtl::StrToInt(id));
    FQuery.ParamByName("propiedad_").SetString(rtl::Trim(propiedad.GetCodigo()));
    // The link holds the value's text, the same string given to SetValor, together with the
    // property's code.
    FQuery.ParamByName("valor").SetString(nombre);
    FQuery.ExecSQL();
    // Committed before the messages, so success is announced only once both rows are stored.
    FTransaccion.Commit();
    const std::string t = "Valor de propiedad '" + nombre + "' añadido satisfactoriamente a Quilto ERP.";
    Info(t);
    Log(3, t);
}
