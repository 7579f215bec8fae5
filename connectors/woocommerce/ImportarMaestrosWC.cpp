// Import of the shop's categories, attributes and terms as linked ERP
// subfamilies (of the family "Ecommerce"), properties and property values.
#include <memory>

#include "business/catalogue/Propiedad.h"
#include "business/catalogue/SubFamilia.h"
#include "business/catalogue/ValorPropiedad.h"
#include "business/masterdata/Familia.h"
#include "connectors/woocommerce/FamiliaPrestada.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"

namespace {

// Only the name given to a newly created family. Whether one already exists is answered by
// ObtenerFamiliaEcommerce, not by comparing with this text.
const char* const kFamiliaEcommerce = "Ecommerce";

// The value of the first CONFIG row of that name, in any section.
std::string AjusteERP(db::Query& query, const std::string& nombre) {
    // The caller's query is reused, so its previous result is closed before the SQL is replaced; a
    // caller still reading rows from it would lose them.
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("SELECT OPTIONVALUE FROM CONFIG WHERE OPTIONNAME = :NOMBRE ORDER BY SECTION");
    query.ParamByName("NOMBRE").SetString(nombre);
    query.Open();
    // A missing row and a NULL value both give an empty string, so callers cannot tell them apart.
    // The value is copied out before the query is closed.
    std::string valor = query.IsEmpty() || query.Fields(0).IsNull() ? std::string() : query.Fields(0).AsString();
    query.Close();
    return valor;
}

// The shop id of an element, which must be a whole number above 0.
int32_t IdElemento(const nlohmann::json& elemento) {
    const std::string id = RestWC::Texto(elemento, "id");
    const auto n = rtl::TryStrToInt(id);
    // "17" gives 17; "0", "-3" and "abc" are refused, and the message quotes the text as it was
    // read.
    if (!n || *n <= 0) throw rtl::Exception("La tienda no ha indicado un ID válido (" + id + ").");
    return *n;
}

// Builds the code of a property value from its name: "Azul marino" becomes "Azul_marino". Only the
// plain space is replaced, so the length in bytes stays the same.
std::string ConGuiones(std::string texto) {
    for (char& c : texto)
        if (c == ' ') c = '_';
    return texto;
}

}  // namespace

// Works in two commits: first the family, if it has to be created, then the subfamily together
// with its link row. The caller's subfamilia ends up holding the new code, name and accounts.
void TJsonTransform::ImportarCategoria(const nlohmann::json& categoria, db::Query& query, TSubFamilia& subfamilia) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    db::Statement statement(query.GetDatabase(), query.GetTransaction());
    db::Transaction& tr = query.GetTransaction();
    try {
        // Read before any write, so a category without a usable id creates neither family nor
        // subfamily.
        const int32_t id = IdElemento(categoria);
        if (dm.ObtenerFamiliaEcommerce(query).empty()) {
            TFamilia nueva;
            nueva.SetCodigo("");
            nueva.SetCodigo(nueva.SiguienteCodigo(query).AsString());
            nueva.SetNombre(kFamiliaEcommerce);
            // A new family takes its sales and purchase accounts from the ERP's general article
            // settings; when a setting is absent the account is set to an empty text.
            nueva.SetCtaVentas(AjusteERP(query, "CtaVentasArt"));
            nueva.SetCtaCompras(AjusteERP(query, "CtaComprasArt"));
            nueva.Insertar(statement);
            // Committed on its own: if the subfamily fails later, the rollback below does not undo
            // the family, and the next import can find it.
            tr.Commit();
        }
        TFamilia familia;
        // Looked up again so that one path serves both the family just created and one that was
        // already there.
        familia.SetCodigo(dm.ObtenerFamiliaEcommerce(query));
        familia.Cargar(query);

        // Stays in scope until the end of the try block, so it spans the use of Familia, the
        // insert and the commit, and is destroyed before the catch block runs.
        TFamiliaPrestada prestada(&subfamilia);
        subfamilia.Familia->Asignar(familia);
        subfamilia.SetCodigo("");
        subfamilia.SetCodigo(subfamilia.SiguienteCodigo(query).AsString());
        // The subfamily inherits the accounts of its family, not the general settings, so accounts
        // changed on an existing family carry over to categories imported afterwards.
        subfamilia.SetCtaVentas(familia.GetCtaVentas());
        subfamilia.SetCtaCompras(familia.GetCtaCompras());
        subfamilia.SetNombre(Izquierda(RestWC::Texto(categoria, "name"), 15));
        subfamilia.Insertar(statement);

        query.Close();
        query.SQL().Clear();
        // Written in the same commit as the subfamily, so neither the subfamily nor its link is
        // stored without the other.
        query.SQL().Add("INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (:ID, :SUBFAMILIA)");
        query.ParamByName("ID").SetInteger(id);
        query.ParamByName("SUBFAMILIA").SetString(subfamilia.GetCodigo());
        query.ExecSQL();
        tr.Commit();
    } catch (...) {
        // The failure may come when no transaction is open, for instance right after the family's
        // commit, hence the test. The bare throw keeps the original exception type and message.
        if (tr.InTransaction()) tr.Rollback();
        throw;
    }
}

void TJsonTransform::ImportarPropiedad(const nlohmann::json& atributo, db::Query& query, TPropiedad& propiedad) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    db::Statement statement(query.GetDatabase(), query.GetTransaction());
    const int32_t id = IdElemento(atributo);
    const std::string textoId = std::to_string(id);
    // Checked before a code is requested or anything is inserted, so importing an attribute twice
    // is refused without leaving a second property.
    if (dm.ExisteIdPropiedad(query, textoId))
        throw rtl::Exception("La propiedad " + textoId + " ya existe en Quilto ERP.");
    const std::string nombre = RestWC::Texto(atributo, "name");
    propiedad.SetCodigo("");
    propiedad.SetCodigo(propiedad.SiguienteCodigo(query).AsString());
    // The same shop name fills two fields of different size: a name of 20 characters is cut to 15
    // here but kept whole in the description, which takes up to 50.
    propiedad.SetNombre(Izquierda(nombre, 15));
    propiedad.SetDescripcion(Izquierda(nombre, 50));
    if (propiedad.Insertar(statement) < 1)
        throw rtl::Exception("Error al guardar la propiedad " + textoId + " en Quilto ERP.");
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_, PS_SINC) VALUES (:ID, :PROPIEDAD, 'S')");
    query.ParamByName("ID").SetInteger(id);
    query.ParamByName("PROPIEDAD").SetString(propiedad.GetCodigo());
    query.ExecSQL();
    // One commit covers both the property and its link row.
    query.GetTransaction().Commit();
}

void TJsonTransform::ImportarValorPropiedad(const nlohmann::json& termino, db::Query& query, TValorPropiedad& valor,
                                            const std::string& idAtributo) {
    TPrestaShopServerData& dm = *PrestaShopServerData;
    db::Statement statement(query.GetDatabase(), query.GetTransaction());
    const int32_t id = rtl::StrToInt(RestWC::Texto(termino, "id"));
    const std::string nombre = RestWC::Texto(termino, "name");
    // A term can only be stored under a property that its attribute is already linked to, so
    // attributes have to be imported or linked before their terms.
    if (!dm.ExisteIdPropiedad(query, idAtributo))
        throw rtl::Exception("La propiedad " + idAtributo + " del valor " + nombre + " no está enlazada a Quilto ERP.");

    // Loaded to number the new value after the existing ones and to look for duplicates among
    // them.
    TPropiedad propiedad;
    propiedad.SetCodigo(dm.ObtenerPropiedad(query, idAtributo));
    propiedad.Cargar(query);

    valor.SetValor(ConGuiones(nombre));
    // Goes to the end of the list: a property with 4 values gives the new one order 5.
    valor.SetOrden(static_cast<int16_t>(propiedad.GetNumValores() + 1));
    valor.SetDescripcion(nombre);
    // A search result of 0 or more is the position of a match. This search receives the whole
    // value, with code and description already filled in, so it has to follow the setters above.
    if (propiedad.BuscarValorTexto(valor) >= 0)
        throw rtl::Exception("El código o descripción del valor de propiedad " + nombre + " ya existe en la propiedad " +
                             rtl::Trim(propiedad.GetCodigo()) + " .");
    if (propiedad.BuscarValor(valor.GetValor()) >= 0)
        throw rtl::Exception("El valor de propiedad " + nombre +
                             " ya existe en Quilto ERP. Deberá ser enlazado en 'Asociación de Elementos'");

    // Only the new value is written: rewriting all of the property's values
    // would delete them first, and with them (by cascade) the shop links of
    // the values the property already had.
    auto nuevo = std::make_unique<TValorPropiedad>();
    // The property takes ownership of this copy, while valor stays with the caller. After the move
    // nuevo is empty, so the insert goes through the reference that AgregarValor returns.
    nuevo->Asignar(valor);
    TValorPropiedad& agregado = propiedad.AgregarValor(std::move(nuevo));
    // Joins a transaction the caller already has open and starts one only when there is none; the
    // commit below then also covers the caller's pending work.
    if (!query.GetTransaction().InTransaction()) query.GetTransaction().StartTransaction();
    if (agregado.Insertar(statement) < 1) return;

    try {
        const std::string codigo = rtl::Trim(dm.ObtenerPropiedad(query, idAtributo));
        query.Close();
        query.SQL().Clear();
        query.SQL().Add("INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR)");
        query.SQL().Add("VALUES (:ID, :PROPIEDAD, :VALOR)");
        query.ParamByName("ID").SetInteger(id);
        query.ParamByName("PROPIEDAD").SetString(codigo);
        query.ParamByName("VALOR").SetString(valor.GetValor());
        query.ExecSQL();
        query.GetTransaction().Commit();
    } catch (const std::exception& e) {
        throw rtl::Exception(std::string("Error añadiendo el valor de propiedad a la tabla de enlace: ") + e.what());
    }
}
