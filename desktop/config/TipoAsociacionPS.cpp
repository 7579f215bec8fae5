/*
 * Keeps the table of PrestaShop element kinds, indexed by the numbers of the enum. Construir
 * copies the shared link kinds from TTipoAsociacion::Enlace and adds brands and specific prices,
 * which PrestaShop alone has here. Tipo builds the table on its first call and hands out
 * references into it, and Titulos reads the selector's texts through Tipo.
 */
#include "desktop/config/TipoAsociacionPS.h"

#include <utility>

#include "platform/rtl/Exception.h"

namespace {

TColumnaRejilla C(const char* campo, const char* titulo, int ancho) { return {campo, titulo, ancho, true}; }

std::vector<TTipoAsociacionPS> Construir() {
    using K = TTipoAsociacionPS;
    using E = TTipoAsociacion::TEnlace;
    // Sized up front because the kinds are placed by number and not in order; a new enumerator
    // needs kNumTipos raised with it, or its index falls outside the table.
    std::vector<K> t(K::kNumTipos);
    const TColumnaRejilla id = C("ID", "Id", 40);
    // Kinds kept in the link tables both shops share; the number of each is
    // also its pick dialog's.
    const std::pair<int, E> comunes[] = {{K::Productos, E::Productos},   {K::Propiedades, E::Propiedades},
                                         {K::Valores, E::Valores},       {K::Combinaciones, E::Combinaciones},
                                         {K::Clientes, E::Clientes},     {K::Ivas, E::Ivas},
                                         {K::Categorias, E::Categorias}, {K::FormasPago, E::FormasPago},
                                         {K::Transportistas, E::Transportistas}};
    for (const auto& [n, enlace] : comunes) {
        // Assigns the base part of the entry as a whole, so anything set on it earlier would be
        // lost; the pick dialog is therefore set afterwards.
        static_cast<TTipoAsociacion&>(t[static_cast<std::size_t>(n)]) = TTipoAsociacion::Enlace(enlace);
        t[static_cast<std::size_t>(n)].TipoBusqueda = n;
    }

    auto& m = t[K::Marcas];
    m.Titulo = "Marcas";
    m.Columnas = {id, C("MARCA_", "Cód. Marca", 80), C("MARCA", "Nombre", 80), C("DESCRIPCION", "Descripción", 100)};
    m.Select = {"SELECT PSM.ID_MANUFACTURER AS ID, M.MARCA_,M.MARCA,M.DESCRIPCION", "FROM MARCA M",
                "LEFT JOIN PS_MARCA PSM ON PSM.MARCA_ = M.MARCA_"};
    m.Escritura = {"UPDATE OR INSERT INTO PS_MARCA (ID_MANUFACTURER,MARCA_)", "VALUES (:ID,:MARCA_)", "MATCHING (MARCA_)"};
    m.OrdenDefecto = "MARCA_";
    m.Conflicto = {"SELECT ID_MANUFACTURER, MARCA_", "FROM PS_MARCA",
                   "WHERE ID_MANUFACTURER = :ID AND NOT (MARCA_ = :MARCA_)"};
    m.ParametrosConflicto = {{"MARCA_", "MARCA_", false}};
    m.CampoElemento = "MARCA_";
    // Set by hand because Marcas is not among the shared kinds of the loop.
    m.TipoBusqueda = K::Marcas;

    auto& o = t[K::PreciosEspecificos];
    o.Titulo = "Precios específicos (Ofertas Dto.)";
    o.Columnas = {id, C("OFERTA_", "Cód. Oferta", 80), C("ARTICULO", "Artículo", 80), C("NOMBRE", "Nombre", 120),
                  C("PRECIO", "Precio", 80), C("DTO", "Descuento", 80)};
    // An offer gives one row per article in its detail, so the link is keyed on offer and article
    // together.
    o.Select = {"SELECT PSP.ID_SPECIFIC_PRICE AS ID, OD.OFERTA_,OD.ARTICULO,A.NOMBRE,O.DTO,O.PRECIO", "FROM OFERTA_DTO O",
                "INNER JOIN OFERTADETALLE OD ON OD.OFERTA_=O.OFERTA_", "INNER JOIN ARTICULO A ON A.ARTICULO_=OD.ARTICULO",
                "LEFT JOIN PS_PRECIOESPECIFICO PSP ON PSP.OFERTA_=OD.OFERTA_ AND PSP.ARTICULO_=OD.ARTICULO",
                "WHERE ARTICULO IS NOT NULL"};
    o.Escritura = {"UPDATE OR INSERT INTO PS_PRECIOESPECIFICO(ID_SPECIFIC_PRICE,OFERTA_,ARTICULO_,PS_SINC)",
                   "VALUES (:ID,:OFERTA_,:ARTICULO,'')", "MATCHING(OFERTA_,ARTICULO_)"};
    o.OrdenDefecto = "OFERTA_,ARTICULO";
    o.Conflicto = {"SELECT ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_", "FROM PS_PRECIOESPECIFICO",
                   "WHERE ID_SPECIFIC_PRICE = :ID AND NOT (OFERTA_=:OFERTA_ AND ARTICULO_=:ARTICULO_)"};
    // The row's field is ARTICULO but the check's parameter is ARTICULO_, so the two names differ
    // here. Escritura takes :ARTICULO, the field's own name.
    o.ParametrosConflicto = {{"OFERTA_", "OFERTA_", true}, {"ARTICULO_", "ARTICULO", false}};
    o.CampoElemento = "OFERTA_";
    // With this text and the next one set, an id can be cleared but not entered or picked;
    // TipoBusqueda accordingly stays at -1.
    o.NuevoIdRechazado =
        "No se permite añadir un nuevo ID a la oferta. Solamente se permite eliminar el ID para volverla a "
        "exportar a PrestaShop desde la ventana de exportación.";
    o.BusquedaRechazada =
        "Solamente se permite la eliminación de códigos de ofertas para volverlas a exportar, no se permite "
        "asociar una tarifa existente!";

    // Runs last, since copying a shared kind in the loop above resets Numero to -1.
    for (int n = 0; n < TTipoAsociacionPS::kNumTipos; ++n) t[static_cast<std::size_t>(n)].Numero = n;
    return t;
}

}  // namespace

const TTipoAsociacionPS& TTipoAsociacionPS::Tipo(int tipo) {
    // Built once, on the first call, and kept until the program ends, so the returned references
    // stay valid.
    static const std::vector<TTipoAsociacionPS> tipos = Construir();
    if (tipo < 0 || tipo >= kNumTipos) throw rtl::Exception("Tipo de elemento desconocido: " + std::to_string(tipo));
    return tipos[static_cast<std::size_t>(tipo)];
}

std::vector<std::string> TTipoAsociacionPS::Titulos() {
    // The placeholder shifts the entries by one: Marcas is kind 7 but entry 8.
    std::vector<std::string> r{"-- SELECCIONAR --"};
    for (int n = 0; n < kNumTipos; ++n) r.push_back(Tipo(n).Titulo);
    return r;
}
