// Export of property, value and variant rows: a property becomes a shop
// attribute (its unlinked values following with "Automatizar valores" 1), a
// value a term of its property's attribute, a variant of a linked article a
// variation of the article's product, or an update of it when linked.
#include <charconv>
#include <mutex>

#include "business/catalogue/Propiedad.h"
#include "business/catalogue/ValorPropiedad.h"
#include "desktop/window/InterfazVentana.h"
#include "desktop/woocommerce/ControladorExportacionWC.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TextoLog.h"
#include "sync/catalogue/ArticuloExportacion.h"
#include "sync/catalogue/PasosExportacionPS.h"

namespace {

// Turns the grid's stock text into a number, reading as far as it is numeric: "3.5 ud" gives 3.5.
// Empty or non-numeric text gives 0.
float Cantidad(const std::string& stock) {
    if (stock.empty()) return 0.0f;
    float v = 0.0f;
    std::from_chars(stock.data(), stock.data() + stock.size(), v);
    return v;
}

// Accepts digits only and refuses an empty text, so that an article without a link cannot produce
// a path such as "products//variations".
bool EsId(const std::string& id) { return !id.empty() && id.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

// --- properties -----------------------------------------------------------------

void TControladorExportacionWC::ExportarFilaPropiedad(std::size_t fila) {
    const std::string codigo = Valor(fila, "PROPIEDAD_");
    // Only the exact value 1 turns this on; a missing setting reads as 0.
    const bool automatizar = FDm.Ini()->ReadInteger("PrestaShop", "Automatizar valores", 0) == 1;
    try {
        TPropiedad propiedad;
        propiedad.SetCodigo(codigo);
        propiedad.Cargar(FQuery2);
        if (FTransaccion2.InTransaction()) FTransaccion2.Commit();
        const TJsonTransform::Objeto doc = TJsonTransform::ExportarPropiedad(propiedad);
        // Picks one of three paths: a positive id updates the linked attribute, otherwise an id
        // left over from an earlier failed link is linked, and only when there is neither is an
        // attribute created. The order matters, as creating first would duplicate an attribute the
        // shop already holds.
        const int32_t enlazada = FDm.ObtenerIdPropiedad(FQuery, codigo);
        FQuery.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        if (enlazada > 0) {
            // Linked already: its attribute is written again instead of a
            // second attribute being created that nothing would link.
            const std::string id = std::to_string(enlazada);
            const net::HttpResponse r = Actualizar("products/attributes/" + id, DebugAtributo, doc);
            if (r.status != 200) {
                Info("Error al añadir la propiedad: (" + std::to_string(r.status) + "): " + r.body);
            } else {
                // Marked only after a 200, so a refused update leaves the row as it was. The
                // commit comes before the message, which therefore never announces a mark that was
                // not stored.
                TPasosExportacionPS::Marcar(FQuery, "PS_PROPIEDAD", "ID_PRODUCT_OPTION", id);
                FTransaccion.Commit();
                Info("Propiedad " + codigo + " actualizada en WooCommerce, con el ID " + id);
            }
        } else if (auto pendiente = EnlacePendiente("P:" + codigo)) {
            EnlazarPropiedad(codigo, std::stoll(*pendiente));
        } else {
            // The search runs inside Crear, so the references it captures are still alive. It is
            // used when the shop refuses the attribute as existing without naming its id, or when
            // the connection fails and the outcome is unknown. An attribute found this way comes
            // back with both creado and encontrado set, and is linked below like a new one.
            const TCreacion c = Crear("products/attributes", DebugAtributo, doc, false,
                                      [&] { return BuscarAtributo(codigo, propiedad.GetNombre()); });
            if (c.encontrado) Info("La propiedad " + codigo + " ya está en WooCommerce, con el ID " + std::to_string(c.id));
            if (!c.creado) {
                Info("Error al añadir la propiedad: (" + std::to_string(c.status) + "): " + c.texto);
            } else {
                if (c.id <= 0) throw rtl::Exception("No se ha podido enlazar la propiedad correctamente.");
                EnlazarPropiedad(codigo, c.id);
            }
        }
        // Runs after every path above that didn't throw, even when the attribute was refused. In
        // that case a property with no link row yields no values, because the query joins
        // PS_PROPIEDAD.
        if (automatizar) ExportarValoresNoEnlazados(codigo);
    } catch (const std::exception& e) {
        try {
            FQuery.Close();
            FQuery2.Close();
            if (FTransaccion.InTransaction()) FTransaccion.Rollback();
            if (FTransaccion2.InTransaction()) FTransaccion2.Rollback();
        } catch (...) {
        }
        const std::string texto = "Error al exportar la propiedad " + codigo + ": " + e.what();
        Info(texto);
        Log(0, texto);
    }
}

// Writes the attribute's id into the link table and returns whether EscribirEnlace managed it. The
// lambda does the database work and leaves its message in linea, which is shown only once the
// write has succeeded.
bool TControladorExportacionWC::EnlazarPropiedad(const std::string& codigo, int64_t id) {
    std::string linea;
    const bool escrito = EscribirEnlace(
        "P:" + codigo, std::to_string(id),
        [&](const std::string&) {
            FQuery.Close();
            FQuery.SQL().SetText("SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE PROPIEDAD_ = :PROPIEDAD");
            FQuery.ParamByName("PROPIEDAD").SetString(codigo);
            FQuery.Open();
            // Three cases: no row leads to an INSERT, a row with a null id to an UPDATE, and a row
            // that already has an id is left untouched. With id 15, a row holding null becomes 15,
            // while a row holding 9 stays at 9.
            const bool hay = !FQuery.Eof();
            const bool conId = hay && !FQuery.FieldByName("ID_PRODUCT_OPTION").IsNull();
            FQuery.Close();
            if (conId) {
                // An empty linea tells the code after EscribirEnlace that nothing was changed, so
                // no message is shown although the result can still be true.
                linea.clear();
                return;
            }
            FQuery.SQL().SetText(hay ? "UPDATE PS_PROPIEDAD SET ID_PRODUCT_OPTION = :ID, PS_SINC = 'S' "
                                       "WHERE PROPIEDAD_ = :PROPIEDAD"
                                     : "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_, PS_SINC) "
                                       "VALUES (:ID, :PROPIEDAD, 'S')");
            FQuery.ParamByName("ID").SetInteger(static_cast<int32_t>(id));
            FQuery.ParamByName("PROPIEDAD").SetString(codigo);
            FQuery.ExecSQL();
            linea = (hay ? "Propiedad actualizada en la tabla de enlace a WooCommerce, con el ID "
                         : "Propiedad enlazada a WooCommerce, con el ID ") +
                    std::to_string(id);
        },
        "Error al enlazar la propiedad " + codigo + ": ");
    if (escrito && !linea.empty()) Info(linea);
    return escrito;
}

// Creates a shop term for each value of the property that has no shop id yet. An exception on one
// value leaves the loop and is reported by ExportarFilaPropiedad as an error of the property, so
// the values after it wait for another run.
void TControladorExportacionWC::ExportarValoresNoEnlazados(const std::string& codigo) {
    struct TFilaValor {
        std::string valor, descripcion;
    };
    // The rows are copied out before any is sent, because linking a value reuses FQuery and would
    // destroy a result set still being walked.
    std::vector<TFilaValor> valores;
    FQuery.Close();
    // NOT EXISTS looks for a link row with an id, so a value whose link row exists with a null id
    // is still listed and gets another chance.
    FQuery.SQL().SetText(
        "SELECT VP.VALOR, VP.DESCRIPCION FROM VALOR_PROP VP "
        "JOIN PS_PROPIEDAD PSP ON PSP.PROPIEDAD_ = VP.PROPIEDAD_ "
        "WHERE VP.PROPIEDAD_ = :PROPIEDAD AND NOT EXISTS (SELECT 1 FROM PS_VALOR_PROP PSV "
        "WHERE PSV.PROPIEDAD_ = VP.PROPIEDAD_ AND PSV.VALOR = VP.VALOR AND PSV.ID_PRODUCT_OPTION_VALUE IS NOT NULL) "
        "ORDER BY VP.VALOR");
    FQuery.ParamByName("PROPIEDAD").SetString(codigo);
    FQuery.Open();
    for (; !FQuery.Eof(); FQuery.Next())
        valores.push_back({FQuery.FieldByName("VALOR").AsString(), FQuery.FieldByName("DESCRIPCION").AsString()});
    FQuery.Close();
    if (FTransaccion.InTransaction()) FTransaccion.Commit();

    TPropiedad propiedad;
    propiedad.Limpiar();
    propiedad.SetCodigo(codigo);
    propiedad.Cargar(FQuery2);
    if (FTransaccion2.InTransaction()) FTransaccion2.Commit();
    for (const TFilaValor& f : valores) {
        TValorPropiedad valor;
        // The value keeps a plain pointer to the property, which must therefore outlive it; one
        // property loaded before the loop serves all the values.
        valor.Propiedad = &propiedad;
        valor.SetValor(f.valor);
        valor.SetDescripcion(f.descripcion);
        const TJsonTransform::Objeto doc = TJsonTransform::ExportarValorPropiedad(valor, FQuery2);
        CrearValorPropiedad(doc, codigo, f.valor);
        // Lets the window handle its pending messages between values, since each one may wait on
        // the shop.
        rtl::ProcessMessages();
    }
}

// Exports a single value chosen in the grid, taking its text and description from the row and its
// property from the database. Failures are reported here and don't reach the caller.
void TControladorExportacionWC::ExportarFilaValor(std::size_t fila) {
    const std::string codigo = Valor(fila, "PROPIEDAD_");
    const std::string valorTexto = Valor(fila, "VALOR");
    try {
        TPropiedad propiedad;
        propiedad.Limpiar();
        propiedad.SetCodigo(codigo);
        propiedad.Cargar(FQuery2);
        if (FTransaccion2.InTransaction()) FTransaccion2.Commit();
        TValorPropiedad valor;
        valor.Propiedad = &propiedad;
        valor.SetValor(valorTexto);
        valor.SetDescripcion(Valor(fila, "DESCRIPCION"));
        // The document is built with FQuery2, whose transaction may stay open until
        // CrearValorPropiedad ends it, or the catch below does.
        const TJsonTransform::Objeto doc = TJsonTransform::ExportarValorPropiedad(valor, FQuery2);
        CrearValorPropiedad(doc, codigo, valorTexto);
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

// Links a value the shop already created if one is pending; otherwise creates the term under the
// property's attribute and links it. It throws when the property has no attribute id or the new
// term comes back without one, but a refusal by the shop is only shown, so a loop over values goes
// on.
void TControladorExportacionWC::CrearValorPropiedad(const TJsonTransform::Objeto& doc, const std::string& codigo,
                                                    const std::string& valor) {
    // The control character keeps the two parts apart: without it, property "AB" with value "C"
    // and property "A" with value "BC" would share one key. EnlazarValorPropiedad builds the same
    // key, and the two must stay equal for a pending link to be found.
    const std::string clave = "V:" + codigo + "\x1f" + valor;
    if (auto pendiente = EnlacePendiente(clave)) {
        EnlazarValorPropiedad(codigo, valor, std::stoll(*pendiente));
        return;
    }
    const int32_t atributo = FDm.ObtenerIdPropiedad(FQuery2, codigo);
    // Also closes whatever the building of the document left open on FQuery2, so no transaction is
    // held during the request.
    FQuery2.Close();
    if (FTransaccion2.InTransaction()) FTransaccion2.Commit();
    // Stops here because an id of 0 would send the term to an attribute that doesn't exist.
    if (atributo <= 0) throw rtl::Exception("la propiedad " + codigo + " no está enlazada con WooCommerce");
    // BuscarTermino compares the term's slug with the trimmed, lower-case value, so "Rojo "
    // matches the slug "rojo". When it finds nothing it returns 0, and Crear then does not report
    // the term as created.
    const TCreacion c = Crear("products/attributes/" + std::to_string(atributo) + "/terms/", DebugTermino, doc, false,
                              [&] { return BuscarTermino(atributo, valor); });
    if (c.encontrado)
        Info("El valor de propiedad " + valor + " ya está en WooCommerce, con el ID " + std::to_string(c.id));
    if (!c.creado) {
        Info("Error al insertar valor de propiedad (" + std::to_string(c.status) + ") :" + valor);
        return;
    }
    if (c.id <= 0) throw rtl::Exception("No se ha podido enlazar el valor de propiedad correctamente.");
    EnlazarValorPropiedad(codigo, valor, c.id);
}

// Works as EnlazarPropiedad does, with the property and the value together as the row's key. An id
// already stored is kept, and a true result means the link is in place, whether or not this call
// wrote it.
bool TControladorExportacionWC::EnlazarValorPropiedad(const std::string& codigo, const std::string& valor,
                                                      int64_t id) {
    std::string linea;
    const bool escrito = EscribirEnlace(
        "V:" + codigo + "\x1f" + valor, std::to_string(id),
        [&](const std::string&) {
            FQuery.Close();
            FQuery.SQL().SetText("SELECT ID_PRODUCT_OPTION_VALUE FROM PS_VALOR_PROP WHERE PROPIEDAD_ = :PROPIEDAD "
                                 "AND VALOR = :VALOR");
            FQuery.ParamByName("PROPIEDAD").SetString(codigo);
            FQuery.ParamByName("VALOR").SetString(valor);
            FQuery.Open();
            const bool hay = !FQuery.Eof();
            const bool conId = hay && !FQuery.FieldByName("ID_PRODUCT_OPTION_VALUE").IsNull();
            FQuery.Close();
            if (conId) {
                linea.clear();
                return;
            }
            // The row may exist without an id, so the lookup above decides between filling it in
            // and adding a new one; the parameters are the same for both statements.
            FQuery.SQL().SetText(hay ? "UPDATE PS_VALOR_PROP SET ID_PRODUCT_OPTION_VALUE = :ID "
                                       "WHERE PROPIEDAD_ = :PROPIEDAD AND VALOR = :VALOR"
                                     : "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) "
                                       "VALUES (:ID, :PROPIEDAD, :VALOR)");
            FQuery.ParamByName("ID").SetInteger(static_cast<int32_t>(id));
            FQuery.ParamByName("PROPIEDAD").SetString(codigo);
            FQuery.ParamByName("VALOR").SetString(valor);
            FQuery.ExecSQL();
            linea = (hay ? "Valor de propiedad actualizada en la tabla de enlace a WooCommerce, con el ID "
                         : "Valor de propiedad enlazada, con el ID ") +
                    std::to_string(id);
        },
        "Error al enlazar el valor de propiedad " + valor + ": ");
    if (escrito && !linea.empty()) Info(linea);
    return escrito;
}

// --- variants -------------------------------------------------------------------

void TControladorExportacionWC::ExportarFilaCombinacion(std::size_t fila) {
    // Updates the variation when the variant is linked and otherwise creates it under the
    // article's product. Both need the product's own id, since a variation's address starts with
    // it.
    const std::string articulo = Valor(fila, "ARTICULO_");
    const std::string desgloseTexto = Valor(fila, "DESGLOSE_");
    try {
        // Inside the try because stoi throws on text that isn't a number; the row is then reported
        // like any other failure.
        const int32_t desglose = std::stoi(desgloseTexto);
        // EnlazarCombinacion rebuilds this key from the number, so variant 7 has to read "7" here
        // for a pending link to be found again.
        const std::string clave = "C:" + articulo + "\x1f" + desgloseTexto;
        const int32_t variacion = FDm.ObtenerIdCombinacion(FQuery, desglose, articulo);
        const std::string idProducto = FDm.ObtenerIdProducto(FQuery, articulo);
        FQuery.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        // Without the product's id the request would go to another resource.
        if (!EsId(idProducto))
            throw rtl::Exception("el artículo no tiene identificador de WooCommerce en la tabla de enlace");
        // The linked case is settled first and always returns, so the pending link and the
        // creation below are only reached by variants without a shop id.
        if (variacion > 0) {
            const std::string id = std::to_string(variacion);
            // While an order not yet in the ERP contains the variation, it is neither sent nor
            // marked; the refusal is only written to the memo and the log.
            const bool lista = FDm.CombinacionListaParaActualizarWP(FQuery, idProducto, id);
            if (FTransaccion.InTransaction()) FTransaccion.Commit();
            if (lista) {
                ActualizarCombinacion(fila, idProducto, id);
            } else {
                const std::string texto = "La combinación " + id +
                                          " no se ha podido actualizar debido a que existen pedidos no "
                                          "sincronizados entre la tienda online y el ERP que contienen dicha "
                                          "combinación.";
                Info(texto);
                Log(0, texto);
            }
            return;
        }
        if (auto pendiente = EnlacePendiente(clave)) {
            EnlazarCombinacion(articulo, desglose, std::stoll(*pendiente));
            return;
        }
        TArticuloExportacion art;
        art->SetCodigo(articulo);
        art->Cargar(FQuery);
        TJsonTransform::Objeto doc;
        {
            // FDm.IdHTTP is guarded by this mutex, so it is held for as long as the document is
            // being built. The block ends before Crear, which sends with FCliente, so the lock
            // isn't kept during that request; doc is declared outside to survive it.
            std::lock_guard<std::mutex> lock(FDm.FMutexIdHTTP);
            doc = TJsonTransform::ExportarCombinacion(FDm.IdHTTP, FQuery, *art, desglose, false,
                                                      Cantidad(Valor(fila, "STOCK")));
        }
        // The document is complete by now, so the reads are ended before waiting on the shop.
        FQuery.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        const TCreacion c = Crear("products/" + idProducto + "/variations", DebugVariacion, doc);
        if (!c.creado) {
            Info("Error insertando el desglose " + desgloseTexto + " del artículo " + articulo + ": " + c.texto);
            return;
        }
        // A variation reported as created but without a usable id cannot be linked, so this is
        // raised as an error of the row.
        if (c.id <= 0) throw rtl::Exception("No se ha podido enlazar la combinacion correctamente.");
        EnlazarCombinacion(articulo, desglose, c.id);
    } catch (const std::exception& e) {
        try {
            FQuery.Close();
            if (FTransaccion.InTransaction()) FTransaccion.Rollback();
        } catch (...) {
        }
        const std::string texto =
            "Error al exportar el desglose " + desgloseTexto + " del artículo " + articulo + ": " + e.what();
        Info(texto);
        Log(0, texto);
    }
}

bool TControladorExportacionWC::EnlazarCombinacion(const std::string& articulo, int32_t desglose, int64_t id) {
    // Written and committed before its line is shown; a failure is rolled
    // back (EscribirEnlace), so no later commit takes half of it.
    const bool escrito = EscribirEnlace(
        "C:" + articulo + "\x1f" + std::to_string(desglose), std::to_string(id),
        [&](const std::string&) {
            FQuery.Close();
            // One statement covers both cases: it overwrites the row with the same article and
            // variant, or adds it. Unlike the property and value links, an id already stored is
            // replaced. The row is written as synchronised, because the variation has just been
            // sent in full.
            FQuery.SQL().SetText(
                "UPDATE OR INSERT INTO PS_COMBINACION (ID_COMBINACION, ARTICULO_, DESGLOSE_, PS_SINC) "
                "VALUES (:ID, :ARTICULO, :DESGLOSE, 'S') MATCHING (ARTICULO_, DESGLOSE_)");
            FQuery.ParamByName("ID").SetInteger(static_cast<int32_t>(id));
            FQuery.ParamByName("ARTICULO").SetString(articulo);
            FQuery.ParamByName("DESGLOSE").SetInteger(desglose);
            FQuery.ExecSQL();
        },
        "Error al añadir la combinación a la tabla de enlace: ");
    if (escrito) Info("Combinación enlazada a WooCommerce, con el ID " + std::to_string(id));
    return escrito;
}

// Sends the variant's current data to its variation and marks the link row only after a 200. A
// refusal is reported here and returns normally; an exception is passed on with the variation's id
// added.
void TControladorExportacionWC::ActualizarCombinacion(std::size_t fila, const std::string& idProducto,
                                                      const std::string& id) {
    try {
        const int32_t desglose = std::stoi(Valor(fila, "DESGLOSE_"));
        TArticuloExportacion art;
        art->SetCodigo(Valor(fila, "ARTICULO_"));
        art->Cargar(FQuery);
        TJsonTransform::Objeto doc;
        {
            // The same lock as for a creation, released before the request goes out.
            std::lock_guard<std::mutex> lock(FDm.FMutexIdHTTP);
            doc = TJsonTransform::ExportarCombinacion(FDm.IdHTTP, FQuery, *art, desglose, true,
                                                      Cantidad(Valor(fila, "STOCK")));
        }
        FQuery.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        // The final true is barraAntesDeQuery, which Enviar hands on when it builds the address;
        // the other requests of variants and properties leave it off.
        const net::HttpResponse r =
            Actualizar("products/" + idProducto + "/variations/" + id, DebugVariacion, doc, true);
        if (r.status != 200) {
            Info("Error al actualizar la combinación " + id + ": " + r.body);
            Log(0, "Error al actualizaar la combinación " + id + ": " + TextoLog::Limpio(r.body));
            return;
        }
        // The mark is committed before either message is written. If it fails, the exception goes
        // to the caller, whose rollback leaves the variation due for another update.
        TPasosExportacionPS::Marcar(FQuery, "PS_COMBINACION", "ID_COMBINACION", id);
        FTransaccion.Commit();
        const std::string texto = "Combinacion " + id + " actualizada y sincronizada correctamente.";
        Info(texto);
        Log(3, texto);
    } catch (const std::exception& e) {
        // The caller adds its own text in front, so the log line names both the variant and the
        // variation, and its catch also closes FQuery and rolls back.
        throw rtl::Exception("Error al actualizar la combinación " + id + ": " + e.what());
    }
}
