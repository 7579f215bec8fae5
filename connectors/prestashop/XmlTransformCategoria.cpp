// Categories: a shop category becomes a subfamily of the family
// "Prestashop".
#include "business/catalogue/SubFamilia.h"
#include "business/masterdata/Familia.h"
#include "connectors/prestashop/NodosXml.h"
#include "connectors/prestashop/XmlTransform.h"
#include "platform/rtl/Exception.h"

using namespace NodosXml;

namespace {

// OPTIONVALUE of the first CONFIG row of the option, in any section; "".
std::string OpcionERP(db::Query& query, const std::string& opcion) {
    Sentencia(query, {"SELECT OPTIONVALUE FROM CONFIG C WHERE C.OPTIONNAME=:OPCION"});
    query.ParamByName("OPCION").SetString(opcion);
    query.Open();
    query.First();
    std::string valor = query.IsEmpty() ? std::string() : query.Fields(0).AsString();
    // The value is already copied, so the shared query can be closed and is free for the next
    // statement.
    query.Close();
    return valor;
}

}  // namespace

void TXmlTransform::ImportarCategoria(pugi::xml_node categoria, db::Query& query, TSubFamilia& subfamilia) {
    TPrestaShopServerData& dm = DM();
    // Checked before the try block: nothing has been written yet, so there is nothing to roll
    // back.
    if (!subfamilia.Familia)
        throw rtl::Exception("Error al importar la categoría: la subfamilia no tiene objeto de familia");
    db::Statement st(query.GetDatabase(), query.GetTransaction());
    try {
        const int32_t id = Entero(categoria, "id");

        // A category imported before keeps its subfamily: a second one
        // would split its products between two.
        const std::string enlazada = dm.ObtenerSubfamilia(query, id);
        // This path neither commits nor rolls back; the transaction stays as the look-up left it.
        if (!enlazada.empty()) {
            subfamilia.SetCodigo(enlazada);
            subfamilia.Cargar(query);
            return;
        }

        if (dm.ObtenerFamiliaPrestashop(query).empty()) {
            TFamilia nueva;
            nueva.SetCodigo("");
            nueva.SetCodigo(nueva.SiguienteCodigo(query).AsString());
            nueva.SetNombre("Prestashop");
            nueva.SetCtaVentas(OpcionERP(query, "CtaVentasArt"));
            nueva.SetCtaCompras(OpcionERP(query, "CtaComprasArt"));
            nueva.Insertar(st);
            // The family is committed on its own, along with anything the caller had pending. A
            // later failure then undoes only the subfamily and its link, and the next import finds
            // the family and skips this block.
            query.GetTransaction().Commit();
        }
        TFamilia& familia = *subfamilia.Familia;
        familia.SetCodigo(dm.ObtenerFamiliaPrestashop(query));
        familia.Cargar(query);

        subfamilia.SetCodigo("");
        subfamilia.SetCodigo(subfamilia.SiguienteCodigo(query).AsString());
        // The accounts come from the family as stored, not from CONFIG again, so a family whose
        // accounts were changed passes the new ones on.
        subfamilia.SetCtaVentas(familia.GetCtaVentas());
        subfamilia.SetCtaCompras(familia.GetCtaCompras());
        // Names that share their first 15 characters become equal; the link row tells the
        // categories apart, not the name.
        subfamilia.SetNombre(Corto(dm.GetNodoIdioma("name", categoria), 15));
        subfamilia.Insertar(st);

        // The link shares the subfamily's transaction. A subfamily stored without it would not be
        // found by the next import, which would create another.
        Sentencia(query, {"INSERT INTO PS_CATEGORIA (ID_CATEGORIA,SUBFAMILIA_) VALUES (:ID_CATEGORIA,:SUBFAMILIA)"});
        query.ParamByName("ID_CATEGORIA").SetInteger(id);
        query.ParamByName("SUBFAMILIA").SetString(subfamilia.GetCodigo());
        query.ExecSQL();
        query.GetTransaction().Commit();
    } catch (...) {
        // The catch takes exceptions of every type, and the check avoids a rollback when no
        // transaction is open.
        if (query.GetTransaction().InTransaction()) query.GetTransaction().Rollback();
        throw;
    }
}
