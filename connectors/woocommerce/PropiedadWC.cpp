// Attribute and term export: the bodies that create a shop attribute for a
// property and a term for one of its values.
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/ValorPropiedad.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

TJsonTransform::Objeto TJsonTransform::ExportarPropiedad(const TPropiedad& propiedad) {
    // A stored code keeps its blanks; the shop's slug never has them.
    return Objeto{{"name", propiedad.GetNombre()}, {"slug", rtl::Trim(propiedad.GetCodigo())}, {"type", "select"}};
}

TJsonTransform::Objeto TJsonTransform::ExportarValorPropiedad(const TValorPropiedad& valor, db::Query& query) {
    // The look-up runs in the caller's transaction: its read-committed view
    // already sees every committed link row, and committing here would make
    // the caller's pending work permanent even when the value is refused.
    const std::string propiedad = valor.Propiedad ? rtl::Trim(valor.Propiedad->GetCodigo()) : std::string();
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("SELECT ID_PRODUCT_OPTION, PROPIEDAD_");
    query.SQL().Add("FROM PS_PROPIEDAD WHERE PROPIEDAD_ = :PROPIEDAD AND ID_PRODUCT_OPTION IS NOT NULL");
    query.ParamByName("PROPIEDAD").SetString(propiedad);
    query.Open();
    if (query.IsEmpty())
        throw rtl::Exception("Error al exportar el valor de propiedad " + valor.GetValor() +
                             ". La propiedad no está enlazada a WooCommerce.");
    const std::string& descripcion = valor.GetDescripcion();
    return Objeto{{"name", descripcion.empty() ? valor.GetValor() : descripcion},
                  {"slug", rtl::Trim(valor.GetValor())},
                  {"description", descripcion}};
}
