// Export of properties (shop product options) and of their values (option
// values). A property already linked to a shop option is updated in place
// instead of being created again; with "Automatizar valores" 1 a property's
// values that have no link row follow it.
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/ValorPropiedad.h"
#include "connectors/prestashop/XmlTransform.h"
#include "desktop/window/InterfazVentana.h"
#include "desktop/prestashop/ControladorExportacionPS.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

// At least one character and digits only, because the id is turned into a number with std::stoi
// when the link row is written, and std::stoi throws on a text without digits.
bool EsId(const std::string& id) { return !id.empty() && id.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

// Three ways lead through here: a property with a shop id in its link row is updated, one with a
// pending id only gets its link row, and any other is created and then linked. The values follow
// afterwards if the setting asks for them.
void TControladorExportacionPS::ExportarFilaPropiedad(std::size_t fila, pugi::xml_node raiz) {
    const std::string codigo = Valor(fila, "PROPIEDAD_");
    const bool automatizar = FDm.Ini()->ReadInteger("PrestaShop", "Automatizar valores", 0) == 1;
    try {
        TPropiedad propiedad;
        propiedad.SetCodigo(codigo);
        // The business object is loaded through FQuery2 and its transaction, which leaves FQuery
        // to the link table.
        propiedad.Cargar(FQuery2);
        if (FTransaccion2.InTransaction()) FTransaccion2.Commit();
        const int32_t idOpcion = FDm.ObtenerIdPropiedad(FQuery, codigo);
        FQuery.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        // This matters only where the link table gives no id: a stored id above 0 wins over a
        // pending one.
        const auto pendiente = EnlacePendiente("P:" + codigo);
        // A link row without a shop id (read as 0) is completed by creating
        // the option, as a property without a row is.
        if (idOpcion > 0) {
            // Linked already: its option is refilled and written back.
            const std::string id = std::to_string(idOpcion);
            pugi::xml_document doc;
            const net::HttpResponse r = Leer("product_options/" + id, doc);
            if (r.status != 200) {
                Info("Error recibiendo la propiedad " + id + " de PrestaShop (" + std::to_string(r.status) +
                     "): " + r.body);
            } else {
                // The document just read is refilled rather than built anew, so what
                // ExportarPropiedad does not set goes back to the shop as it came.
                TXmlTransform::ExportarPropiedad(doc.document_element(), propiedad);
                const net::HttpResponse w = Escribir("product_options/" + id, 1, doc.document_element());
                if (w.status != 200) {
                    Info("Error al actualizar la propiedad " + id + " (" + std::to_string(w.status) + "): " + w.body);
                } else {
                    FQuery.Close();
                    // The row is marked 'S' only after the shop has answered 200; a refused write
                    // leaves the mark as it was.
                    FQuery.SQL().SetText("UPDATE PS_PROPIEDAD SET PS_SINC = 'S' WHERE PROPIEDAD_ = :PROPIEDAD");
                    FQuery.ParamByName("PROPIEDAD").SetString(codigo);
                    FQuery.ExecSQL();
                    FTransaccion.Commit();
                    Info("Propiedad " + id + " actualizada en PrestaShop.");
                }
            }
        } else {
            std::string id;
            // The option already exists in the shop, so its id is reused and nothing is posted.
            // Creating it again would leave two options for one property.
            if (pendiente) {
                id = *pendiente;
            } else {
                TXmlTransform::ExportarPropiedad(raiz, propiedad);
                const TCreacion c = Crear("product_options", "product_option", 1, raiz);
                // Both failures leave id empty, and the empty id is what skips the link step
                // below.
                if (!c.creado)
                    Info("Error al añadir la propiedad: (" + std::to_string(c.status) + "): " + c.texto);
                else if (!EsId(c.id))
                    Info("Error al añadir la propiedad: la tienda no ha devuelto el identificador de la propiedad "
                         "creada.");
                else
                    id = c.id;
            }
            if (!id.empty()) {
                // The lambda fills this once its statement has run, so the success message appears
                // only for a row really written.
                std::string linea;
                // The lambda receives the id as text, runs the statements and commits nothing
                // itself. The key "P:" plus the code is the one EnlacePendiente was asked for
                // above, so both must be built alike.
                EscribirEnlace(
                    "P:" + codigo, id,
                    [&](const std::string& idTexto) {
                        FQuery.Close();
                        FQuery.SQL().SetText("SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD PSP WHERE PSP.PROPIEDAD_ = "
                                             ":PROPIEDAD");
                        FQuery.ParamByName("PROPIEDAD").SetString(codigo);
                        FQuery.Open();
                        const bool hay = !FQuery.Eof();
                        FQuery.Close();
                        // A row may exist without a usable id, and then it is completed instead of
                        // added twice. With id 12, a property that has a row gets an UPDATE to 12
                        // and one without a row gets an INSERT. Both statements use the same
                        // parameter names, so the two lines below serve either.
                        FQuery.SQL().SetText(hay ? "UPDATE PS_PROPIEDAD SET ID_PRODUCT_OPTION = :ID, PS_SINC = 'S' "
                                                   "WHERE PROPIEDAD_ = :PROPIEDAD"
                                                 : "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_, PS_SINC) "
                                                   "VALUES (:ID, :PROPIEDAD, 'S')");
                        FQuery.ParamByName("ID").SetInteger(std::stoi(idTexto));
                        FQuery.ParamByName("PROPIEDAD").SetString(codigo);
                        FQuery.ExecSQL();
                        linea = (hay ? "Propiedad actualizada en la tabla de enlace a PrestaShop, con el ID "
                                     : "Propiedad enlazada a PrestaShop, con el ID ") +
                                idTexto;
                    },
                    "Error al enlazar la propiedad " + codigo + ": ");
                if (!linea.empty()) Info(linea);
            }
        }
        // This runs also when the update or the creation above was refused. A property that still
        // has no link row yields no values, because the query there joins PS_PROPIEDAD.
        if (automatizar) ExportarValoresDePropiedad(codigo);
    } catch (const std::exception& e) {
        try {
            FQuery.Close();
            if (FTransaccion.InTransaction()) FTransaccion.Rollback();
        } catch (...) {
        }
        const std::string texto = "Error al exportar la propiedad " + codigo + ": " + e.what();
        Info(texto);
        Log(0, texto);
    }
}

// One blank template is fetched from the shop and copied for each value, which spares a request
// per value. The values are read completely before the first one is created.
void TControladorExportacionPS::ExportarValoresDePropiedad(const std::string& codigo) {
    try {
        const std::string url = Url(Ajustes(), "product_option_values?schema=blank");
        // The address carries the key, so it is shown only after OcultarCredenciales has gone over
        // it.
        Info("Enviando petición al servicio web en la url: " + WebServicePS::OcultarCredenciales(url));
        const net::HttpResponse r = Pedir(net::Method::Get, url);
        if (r.status != 200) {
            Info("Error enviando petición al servicio web: " + r.body);
            return;
        }
        Info("Plantilla para insertar elementos recibida correctamente.");
        pugi::xml_document plantilla;
        WebServicePS::CargarXml(plantilla, r.body);

        struct TFilaValor {
            std::string valor, descripcion;
        };
        // The rows are copied out first because CrearValorPropiedad uses FQuery for its own
        // statements, which would end this result set after the first value.
        std::vector<TFilaValor> valores;
        FQuery.Close();
        // Values that have a row in PS_VALOR_PROP are left out: with red and blue in VALOR_PROP
        // and only red linked, just blue is returned. The order is that of ORDEN, so the shop gets
        // the values in the ERP's sequence.
        FQuery.SQL().SetText(
            "SELECT VP.VALOR, VP.DESCRIPCION FROM VALOR_PROP VP "
            "JOIN PS_PROPIEDAD PSP ON PSP.PROPIEDAD_ = VP.PROPIEDAD_ "
            "WHERE VP.PROPIEDAD_ = :PROPIEDAD "
            "AND VP.VALOR NOT IN (SELECT VALOR FROM PS_VALOR_PROP X WHERE X.PROPIEDAD_ = :PROPIEDAD) "
            "ORDER BY VP.ORDEN, VP.VALOR");
        FQuery.ParamByName("PROPIEDAD").SetString(codigo);
        FQuery.Open();
        for (; !FQuery.Eof(); FQuery.Next())
            valores.push_back({FQuery.FieldByName("VALOR").AsString(), FQuery.FieldByName("DESCRIPCION").AsString()});
        FQuery.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Commit();

        // One property object serves all the values. Each valor keeps a pointer to it, so it has
        // to outlive the loop.
        TPropiedad propiedad;
        propiedad.Limpiar();
        propiedad.SetCodigo(codigo);
        propiedad.Cargar(FQuery2);
        for (const TFilaValor& f : valores) {
            // Each value starts from a fresh copy, so nothing filled in for one value can remain
            // in the document of the next.
            pugi::xml_document copia;
            copia.append_copy(plantilla.document_element());
            TValorPropiedad valor;
            valor.Propiedad = &propiedad;
            valor.SetValor(f.valor);
            valor.SetDescripcion(f.descripcion);
            TXmlTransform::ExportarValorPropiedad(copia.document_element(), valor, FQuery2);
            if (FTransaccion2.InTransaction()) FTransaccion2.Commit();
            // A refused creation is reported inside and the loop goes on with the next value. An
            // exception, by contrast, leaves the loop and drops the values still to come.
            CrearValorPropiedad(copia.document_element(), codigo, f.valor);
            rtl::ProcessMessages();
        }
    } catch (const std::exception& e) {
        try {
            FQuery2.Close();
            if (FTransaccion2.InTransaction()) FTransaccion2.Rollback();
        } catch (...) {
        }
        Info("Error al exportar los valores de propiedad de la propiedad " + codigo + ": " + e.what());
    }
}

// Exports a single value chosen in the grid. It takes the same way as the automatic export,
// through ExportarValorPropiedad and CrearValorPropiedad, but fills the document it was given
// instead of a copy.
void TControladorExportacionPS::ExportarFilaValorPropiedad(std::size_t fila, pugi::xml_node raiz) {
    const std::string codigo = Valor(fila, "PROPIEDAD_");
    const std::string valorTexto = Valor(fila, "VALOR");
    try {
        TPropiedad propiedad;
        propiedad.Limpiar();
        propiedad.SetCodigo(codigo);
        propiedad.Cargar(FQuery2);
        TValorPropiedad valor;
        // The value needs its property before the transformation, which gets nothing but the
        // value, the document and a query.
        valor.Propiedad = &propiedad;
        valor.SetValor(valorTexto);
        valor.SetDescripcion(Valor(fila, "DESCRIPCION"));
        TXmlTransform::ExportarValorPropiedad(raiz, valor, FQuery2);
        if (FTransaccion2.InTransaction()) FTransaccion2.Commit();
        CrearValorPropiedad(raiz, codigo, valorTexto);
    } catch (const std::exception& e) {
        try {
            FQuery2.Close();
            if (FTransaccion2.InTransaction()) FTransaccion2.Rollback();
        } catch (...) {
        }
        const std::string texto = "Error al exportar el valor de propiedad " + valorTexto + ": " + e.what();
        Info(texto);
        Log(0, texto);
    }
}

// Creates one value in the shop, or takes its pending id, and then writes the link row. A refused
// answer ends in a message and a normal return, so a caller that loops can continue.
void TControladorExportacionPS::CrearValorPropiedad(pugi::xml_node raiz, const std::string& codigo,
                                                    const std::string& valorTexto) {
    // The control character keeps the two parts apart: property "A" with value "BC" and property
    // "AB" with value "C" would otherwise share the key "V:ABC".
    const std::string clave = "V:" + codigo + "\x1f" + valorTexto;
    std::string id;
    if (auto pendiente = EnlacePendiente(clave)) {
        id = *pendiente;
    } else {
        const TCreacion c = Crear("product_option_values", "product_option_value", 2, raiz);
        // A created value without a numeric id counts as failed, since there would be nothing to
        // put in the link row.
        if (!c.creado || !EsId(c.id)) {
            Info("Error al insertar valor de propiedad (" + std::to_string(c.status) + ") :" + valorTexto);
            return;
        }
        id = c.id;
    }
    std::string linea;
    EscribirEnlace(
        clave, id,
        [&](const std::string& idTexto) {
            FQuery.Close();
            FQuery.SQL().SetText("SELECT ID_PRODUCT_OPTION_VALUE FROM PS_VALOR_PROP PVP WHERE PVP.PROPIEDAD_ = "
                                 ":PROPIEDAD AND PVP.VALOR = :VALOR");
            FQuery.ParamByName("PROPIEDAD").SetString(codigo);
            FQuery.ParamByName("VALOR").SetString(valorTexto);
            FQuery.Open();
            const bool hay = !FQuery.Eof();
            // There are three cases. A row that already has an id is left alone, a row with a null
            // id is completed by UPDATE, and a missing row is inserted.
            const bool conId = hay && !FQuery.FieldByName("ID_PRODUCT_OPTION_VALUE").IsNull();
            FQuery.Close();
            // Leaving here keeps linea empty, so no message claims a link that was not written
            // now.
            if (conId) return;
            FQuery.SQL().SetText(hay ? "UPDATE PS_VALOR_PROP SET ID_PRODUCT_OPTION_VALUE = :ID "
                                       "WHERE PROPIEDAD_ = :PROPIEDAD AND VALOR = :VALOR"
                                     : "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) "
                                       "VALUES (:ID, :PROPIEDAD, :VALOR)");
            FQuery.ParamByName("ID").SetInteger(std::stoi(idTexto));
            FQuery.ParamByName("PROPIEDAD").SetString(codigo);
            FQuery.ParamByName("VALOR").SetString(valorTexto);
            FQuery.ExecSQL();
            linea = (hay ? "Valor de propiedad actualizada en la tabla de enlace a PrestaShop, con el ID "
                         : "Valor de propiedad enlazada, con el ID ") +
                    idTexto;
        },
        "Error al enlazar el valor de propiedad " + valorTexto + ": ");
    if (!linea.empty()) Info(linea);
}
