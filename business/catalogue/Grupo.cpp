/*
 * Fills the dish list of a menu course, either from the ARTMENU rows of its menu or from another
 * course, and each dish is created by NuevoArticulo before its data is read into it. A load needs
 * Menu and Orden set first, since together they select the rows. Loading and copying both start by
 * freeing the present dishes, so repeating them doesn't add duplicates.
 */
#include "business/catalogue/Grupo.h"

#include "business/catalogue/MenuTPV.h"

TGrupo::TGrupo() = default;

TGrupo::~TGrupo() {
    LimpiarArticulos();
    Menu = nullptr;
}

void TGrupo::LimpiarArticulos() { FArticulos.clear(); }

TArticulo& TGrupo::NuevoArticulo() {
    FArticulos.push_back(TKit::NuevoArticulo(true));
    FArticulos.back()->SetGrupoMenu(this);
    return *FArticulos.back();
}

TGrupo& TGrupo::Asignar(const TGrupo& otro) {
    if (&otro == this) return *this;
    Grupo = otro.Grupo;
    Orden = otro.Orden;
    MinPlatos = otro.MinPlatos;
    MaxPlatos = otro.MaxPlatos;
    LimpiarArticulos();
    for (const auto& origen : otro.FArticulos) {
        TArticulo& plato = NuevoArticulo();
        plato.Asignar(*origen);
        // The menu's own values are set after the article copy, so that they're the ones that
        // remain whatever the copy writes.
        plato.SetIncPrecio(origen->GetIncPrecio());
        plato.SetFactor(origen->GetFactor());
        plato.SetOrdArt(origen->GetOrdArt());
        plato.SetOrdenEnviado(origen->GetOrdenEnviado());
    }
    return *this;
}

int TGrupo::CargarArticulos(db::Query& q) {
    LimpiarArticulos();
    if (!Menu) return 0;
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT AM.MENU_, AM.ORDGRUPO, AM.ARTICULO_, AM.CANTIDAD, AM.DESCRIPCION, AM.INCPRECIO, "
                "AM.MINPLATOS, AM.MAXPLATOS, MORDART, A.*");
    q.SQL().Add("FROM ARTMENU AM JOIN ARTICULO A ON AM.ARTICULO_=A.ARTICULO_");
    q.SQL().Add("WHERE AM.menu_ = :menu_ AND AM.ordgrupo = :ordgrupo");
    q.SQL().Add("ORDER BY AM.menu_, AM.ordgrupo, AM.gordart");
    q.ParamByName("menu_").SetString(Menu->GetCodigo());
    q.ParamByName("ordgrupo").SetInteger(Orden);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    try {
        // Every row repeats the course's name and limits, so the first is enough. With no rows,
        // the course keeps the name and limits it had and ends without dishes.
        if (filas > 0) {
            q.First();
            Grupo = q.FieldByName("descripcion").AsString();
            MinPlatos = q.FieldByName("MINPLATOS").AsInteger();
            MaxPlatos = q.FieldByName("MAXPLATOS").AsInteger();
        }
        for (; !q.Eof(); q.Next()) {
            TArticulo& plato = NuevoArticulo();
            plato.LeerDeDataSet(q);
            // CANTIDAD is the menu's quantity, not an article value, so it's set after the article
            // has been read from the same row.
            plato.SetFactor(q.FieldByName("cantidad").AsFloat());
            plato.SetIncPrecio(q.FieldByName("INCPRECIO").AsFloat());
            plato.SetOrdArt(static_cast<int16_t>(q.FieldByName("MORDART").AsInteger()));
            plato.SetGrupoMenu(nullptr);
        }
    } catch (...) {
        // A course that holds part of its dishes would be saved back as
        // the whole course.
        LimpiarArticulos();
        q.Close();
        throw;
    }
    q.Close();
    return filas;
}
