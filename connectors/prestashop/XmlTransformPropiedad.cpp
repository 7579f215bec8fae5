// Properties and their values: exported as shop options and option
// values, imported from them.
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/ValorPropiedad.h"
#include "connectors/prestashop/NodosXml.h"
#include "connectors/prestashop/XmlTransform.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

using namespace NodosXml;

// Appends a product_option element under raiz and returns raiz itself, not the new element, so the
// caller goes on with the node it passed in. No query comes in and no link row is written here,
// yet ExportarValorPropiedad refuses a value until PS_PROPIEDAD holds the shop id of its property.
pugi::xml_node TXmlTransform::ExportarPropiedad(pugi::xml_node raiz, const TPropiedad& propiedad) {
    TPrestaShopServerData& dm = DM();
    pugi::xml_node O = Nodo(raiz, "product_option");
    dm.SetNodoIdioma("name", propiedad.GetNombre(), O);
    dm.SetNodoIdioma("public_name", propiedad.GetDescripcion(), O);
    // The group type is fixed: each property goes out as a select list, whatever its values are.
    dm.SetNodoTexto("group_type", "select", O);
    return raiz;
}

pugi::xml_node TXmlTransform::ExportarValorPropiedad(pugi::xml_node raiz, const TValorPropiedad& valor,
                                                     db::Query& query) {
    TPrestaShopServerData& dm = DM();
    // A value may come without its property; the code is then empty, and the lookup below decides
    // whether the export goes on.
    const std::string propiedad = valor.Propiedad ? rtl::Trim(valor.Propiedad->GetCodigo()) : std::string();
    // A link row may exist without a shop id. The IS NOT NULL condition makes such a row count as
    // no link, so a null id cannot be read as a number and sent as the group.
    Sentencia(query, {"SELECT ID_PRODUCT_OPTION, PROPIEDAD_",
                      "FROM PS_PROPIEDAD WHERE PROPIEDAD_ = :PROPIEDAD AND ID_PRODUCT_OPTION IS NOT NULL"});
    query.ParamByName("PROPIEDAD").SetString(propiedad);
    query.Open();
    query.First();
    if (query.IsEmpty()) {
        query.Close();
        // The caller's transaction is left as it was: a refusal commits
        // nothing of the caller's.
        throw rtl::Exception("Error al exportar el valor de propiedad " + valor.GetValor() +
                             ". La propiedad no está enlazada a PrestaShop.");
    }
    // The id is copied out before Close, because the field belongs to the open result.
    const int32_t opcion = query.FieldByName("ID_PRODUCT_OPTION").AsInteger();
    query.Close();
    // What the caller wrote so far stands before the new value goes out.
    query.GetTransaction().Commit();

    pugi::xml_node V = Nodo(raiz, "product_option_value");
    // The readable description is preferred and the value is the fallback. A value imported as
    // "Azul_claro" with the description "Azul claro" therefore goes back to the shop as "Azul
    // claro".
    dm.SetNodoIdioma("name", valor.GetDescripcion().empty() ? valor.GetValor() : valor.GetDescripcion(), V);
    dm.SetNodoEntero("id_attribute_group", opcion, V);
    return raiz;
}

// Creates the ERP property and its PS_PROPIEDAD link row. The statement and the query share one
// transaction, and the single commit at the end makes both permanent together. The caller's
// propiedad is filled in along the way and holds the new code afterwards.
void TXmlTransform::ImportarPropiedad(pugi::xml_node opcion, db::Query& query, TPropiedad& propiedad) {
    TPrestaShopServerData& dm = DM();
    db::Statement st(query.GetDatabase(), query.GetTransaction());
    const std::string I = Texto(opcion, "id");
    // The duplicate check comes before propiedad is touched or anything is written.
    if (dm.ExisteIdPropiedad(query, I)) throw rtl::Exception("La propiedad " + I + " ya existe en Quilto ERP.");
    const int32_t id = Entero(opcion, "id");

    // The code is emptied first so that nothing the caller's object carried can influence the
    // request for the next code.
    propiedad.SetCodigo("");
    propiedad.SetCodigo(propiedad.SiguienteCodigo(query).AsString());
    propiedad.SetNombre(Corto(dm.GetNodoIdioma("name", opcion), 15));
    propiedad.SetDescripcion(Corto(dm.GetNodoIdioma("public_name", opcion), 50));
    // Fewer than one row means the property was not stored; stopping here keeps a link row from
    // pointing at a property that does not exist.
    if (propiedad.Insertar(st) < 1) throw rtl::Exception("Error al guardar la propiedad " + I + " en Quilto ERP.");

    Sentencia(
        query,
        {"INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION,PROPIEDAD_,PS_SINC) VALUES (:ID,:PROPIEDAD,:SINCRONIZADO)"});
    query.ParamByName("ID").SetInteger(id);
    query.ParamByName("PROPIEDAD").SetString(propiedad.GetCodigo());
    query.ParamByName("SINCRONIZADO").SetString("S");
    query.ExecSQL();
    query.GetTransaction().Commit();
}

// Fills the caller's valor and returns the property it belongs to. valor.Propiedad is a plain
// pointer into the returned object, so the caller must keep the result alive for as long as it
// uses that pointer.
std::unique_ptr<TPropiedad> TXmlTransform::ImportarValorPropiedad(pugi::xml_node valorShop, db::Query& query,
                                                                  TValorPropiedad& valor) {
    TPrestaShopServerData& dm = DM();
    db::Statement st(query.GetDatabase(), query.GetTransaction());
    const int32_t id = Entero(valorShop, "id");
    const std::string G = Texto(valorShop, "id_attribute_group");
    const std::string T = dm.GetNodoIdioma("name", valorShop);

    // The property has to be linked before its values can be imported, since the ERP code of the
    // owner is found through the shop's group id.
    if (!dm.ExisteIdPropiedad(query, G))
        throw rtl::Exception("La propiedad " + G + " del valor " + T + " no está enlazada a Quilto ERP.");

    auto propiedad = std::make_unique<TPropiedad>();
    propiedad->SetCodigo(dm.ObtenerPropiedad(query, G));
    propiedad->Cargar(query);

    // The value's code has underscores in place of spaces while the description keeps the shop's
    // text: "Azul claro" gives the value "Azul_claro" and the description "Azul claro".
    std::string texto = T;
    for (char& c : texto)
        if (c == ' ') c = '_';
    valor.SetValor(texto);
    // The new value goes last: a property with 3 values gives it order 4. The count is taken
    // before AgregarValor, so it does not include the new value.
    valor.SetOrden(static_cast<int16_t>(propiedad->GetNumValores() + 1));
    valor.SetDescripcion(T);
    valor.Propiedad = propiedad.get();

    // Both searches must run before AgregarValor; afterwards the property's list would contain the
    // new value and it would be found as its own duplicate.
    if (propiedad->BuscarValorTexto(valor) >= 0)
        throw rtl::Exception("El código o descripción del valor de propiedad " + T + " ya existe en la propiedad " +
                             rtl::TrimRight(propiedad->GetCodigo()) + " .");
    if (propiedad->BuscarValor(valor.GetValor()) >= 0)
        throw rtl::Exception("El valor de propiedad " + T +
                             " ya existe en Quilto ERP. Deberás asociarlo en 'Asociación de Elementos'");

    // The property's list holds its own copy: the caller's value and the
    // property each have one owner. Only the new value is written: rewriting
    // the whole property deletes its values first, and with them (by cascade)
    // the shop links of the values it already had.
    auto copia = std::make_unique<TValorPropiedad>();
    copia->Asignar(valor);
    TValorPropiedad& agregado = propiedad->AgregarValor(std::move(copia));
    // A transaction the caller already opened is joined, not restarted.
    if (!query.GetTransaction().InTransaction()) query.GetTransaction().StartTransaction();

    // The link row is written only once the value's own insert reports a row, and the commit below
    // covers the two together.
    if (agregado.Insertar(st) > 0) {
        try {
            const std::string codigo = rtl::Trim(dm.ObtenerPropiedad(query, G));
            Sentencia(query, {"INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE,PROPIEDAD_,VALOR) VALUES "
                              "(:id,:propiedad_,:valor)"});
            query.ParamByName("id").SetInteger(id);
            query.ParamByName("propiedad_").SetString(codigo);
            query.ParamByName("valor").SetString(valor.GetValor());
            query.ExecSQL();
            query.GetTransaction().Commit();
        } catch (const std::exception& e) {
            throw rtl::Exception(std::string("Error añadiendo el valor de propiedad a la tabla de enlace: ") +
                                 e.what());
        }
    }
    return propiedad;
}
