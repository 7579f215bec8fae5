/*
 * Keeps the table of WooCommerce element kinds, which are the shared link kinds with a few fields
 * changed, built on the first call to Tipo and read by Titulos for the selector.
 */
#include "desktop/config/TipoAsociacionWC.h"

#include <utility>

#include "platform/rtl/Exception.h"

namespace {

std::vector<TTipoAsociacionWC> Construir() {
    using K = TTipoAsociacionWC;
    using E = TTipoAsociacion::TEnlace;
    // The numbers differ from PrestaShop's after Categorias: FormasPago is 7 here and 9 there.
    std::vector<K> t(K::kNumTipos);
    const std::pair<int, E> enlaces[] = {
        {K::Productos, E::Productos},         {K::Propiedades, E::Propiedades}, {K::Valores, E::Valores},
        {K::Combinaciones, E::Combinaciones}, {K::Clientes, E::Clientes},       {K::Ivas, E::Ivas},
        {K::Categorias, E::Categorias},       {K::FormasPago, E::FormasPago},   {K::Transportistas, E::Transportistas}};
    for (const auto& [n, enlace] : enlaces) {
        auto& k = t[static_cast<std::size_t>(n)];
        // Overwrites the whole base part, so Numero, TipoBusqueda and the changes below must come
        // after it.
        static_cast<TTipoAsociacion&>(k) = TTipoAsociacion::Enlace(enlace);
        k.Numero = n;
        k.TipoBusqueda = n;  // the pick dialog shares the numbering
    }
    // The shop's own ids: tax classes, payment gateways and shipping
    // methods are texts; its columns say which shop the ids are of.
    t[K::Ivas].ClaveTexto = true;
    t[K::Transportistas].ClaveTexto = true;
    // Columns are addressed by position: 1 is ID_PRODUCT in Combinaciones and 0 is MODULE in
    // FormasPago. Reordering them in Enlace would retitle the wrong column.
    t[K::Combinaciones].Columnas[1].Titulo = "Id Artículo WC";
    t[K::FormasPago].Columnas[0].Titulo = "Módulo WC";
    return t;
}

}  // namespace

const TTipoAsociacionWC& TTipoAsociacionWC::Tipo(int tipo) {
    static const std::vector<TTipoAsociacionWC> tipos = Construir();
    if (tipo < 0 || tipo >= kNumTipos) throw rtl::Exception("Tipo de elemento desconocido: " + std::to_string(tipo));
    return tipos[static_cast<std::size_t>(tipo)];
}

std::vector<std::string> TTipoAsociacionWC::Titulos() {
    // The placeholder comes first, so kind n is entry n + 1.
    std::vector<std::string> r{"-- SELECCIONAR --"};
    for (int n = 0; n < kNumTipos; ++n) r.push_back(Tipo(n).Titulo);
    return r;
}
