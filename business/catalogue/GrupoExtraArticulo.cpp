/*
 * Keeps a group of extras with its minimum and maximum, stored as one GRUPOEXTRA row plus one
 * EXTRAART row per extra. Loading reads the group row and then rebuilds the list of extras; saving
 * writes the group row first and then the extras, and an update replaces the stored extras as a
 * whole. FCodigo ties both tables together, so it must be set before a load, save or delete. The
 * steps share the one query or statement passed in, so results are read before the next step
 * reuses it. The separate list of articles lives in memory and takes no part in the SQL.
 */
#include "business/catalogue/GrupoExtraArticulo.h"

#include "business/catalogue/Articulo.h"
#include "business/core/CamposBD.h"
#include "business/catalogue/Comentario.h"
#include "platform/rtl/Strings.h"

TGrupoExtraArticulo::TGrupoExtraArticulo() {
    FCaption = "Grupo Extras";
    FTipo = "GREXTR";
    FTabla = "GRUPOEXTRA";
    FCamposClave = "GRUPOEXTRA_";
    FCodigoNumerico = false;
    FLongitudCodigo = 8;
}

TGrupoExtraArticulo::~TGrupoExtraArticulo() {
    LimpiarExtras();
    LimpiarArticulos();
}

void TGrupoExtraArticulo::Limpiar() {
    FCodigo.clear();
    FDescripcion.clear();
    FOrden = 1;
    FMinimo = 0;
    FMaximo = 0;
    LimpiarExtras();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

int TGrupoExtraArticulo::LimpiarExtras() {
    // Counted before clearing, because the answer is how many extras were freed.
    int n = GetNumExtras();
    FExtras.clear();
    return n;
}

TExtraArticulo& TGrupoExtraArticulo::AgregarExtra(std::unique_ptr<TExtraArticulo> extra) {
    // The list holds pointers, so the returned reference stays valid when later extras are
    // appended, until the list is cleared.
    FExtras.push_back(std::move(extra));
    return *FExtras.back();
}

void TGrupoExtraArticulo::LimpiarArticulos() {
    // These articles are held directly, so their attached objects must be released here before the
    // list is cleared. Articles inside extras need no such step, as the extra's destructor does
    // it.
    for (auto& a : FArticulos) TArticulo::LiberarAdjuntos(*a);
    FArticulos.clear();
}

TArticulo& TGrupoExtraArticulo::AgregarArticulo(std::unique_ptr<TArticulo> articulo) {
    FArticulos.push_back(std::move(articulo));
    return *FArticulos.back();
}

void TGrupoExtraArticulo::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("GRUPOEXTRA_").AsString();
    FDescripcion = ds.FieldByName("DESCGRUPOEXTRA").AsString();
    // Serves queries with different columns: the one in Cargar selects neither ORDENEXTRA nor
    // MINEXTRAS and MAXEXTRAS, so these reads depend on LeerEntero accepting an absent column.
    CamposBD::LeerEntero(ds, "ORDENEXTRA", FOrden);
    CamposBD::LeerEntero(ds, "MINIMO", FMinimo);
    CamposBD::LeerEntero(ds, "MAXIMO", FMaximo);
    // Read after MINIMO and MAXIMO into the same fields, so these columns win when a query brings
    // both: MINIMO 1 with MINEXTRAS 2 leaves 2.
    CamposBD::LeerEntero(ds, "MINEXTRAS", FMinimo);
    CamposBD::LeerEntero(ds, "MAXEXTRAS", FMaximo);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TGrupoExtraArticulo::Cargar(db::Query& q) {
    LimpiarExtras();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT G.GRUPOEXTRA_, G.DESCGRUPOEXTRA, G.MINIMO, G.MAXIMO");
    q.SQL().Add("FROM GRUPOEXTRA G");
    q.SQL().Add("WHERE G.GRUPOEXTRA_ = :GRUPOEXTRA_");
    q.ParamByName("GRUPOEXTRA_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        // The group's fields must be read before CargarExtras, which closes this query and gives
        // it another SQL text. The row count was taken earlier for the same reason. When no row is
        // found, the extras are already gone but the code, description and flags stay as they
        // were.
        LeerDeDataSet(q);
        CargarExtras(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

void TGrupoExtraArticulo::VincularGrupo(db::Statement& s) const {
    // Insertar and Actualizar share this binding, so both SQL texts must keep these four parameter
    // names. FOrden isn't among the stored columns.
    s.ParamByName("GRUPOEXTRA_").SetString(FCodigo);
    s.ParamByName("DESCGRUPOEXTRA").SetString(FDescripcion);
    CamposBD::EnteroONulo(s.ParamByName("MINIMO"), FMinimo);
    CamposBD::EnteroONulo(s.ParamByName("MAXIMO"), FMaximo);
}

int TGrupoExtraArticulo::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO GRUPOEXTRA (GRUPOEXTRA_, DESCGRUPOEXTRA, MINIMO, MAXIMO) VALUES (:GRUPOEXTRA_, "
                ":DESCGRUPOEXTRA, :MINIMO, :MAXIMO)");
    VincularGrupo(s);
    s.ExecQuery();
    // Read before the statement is closed and reused for the extras. The result counts the group
    // row alone, not the extras written after it.
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    GuardarExtras(s);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TGrupoExtraArticulo::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE GRUPOEXTRA SET DESCGRUPOEXTRA=:DESCGRUPOEXTRA, MINIMO=:MINIMO, MAXIMO=:MAXIMO WHERE "
                "GRUPOEXTRA_=:GRUPOEXTRA_");
    VincularGrupo(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // The stored extras are deleted and the list in memory is inserted again, so the list must be
    // complete at this point. With 3 stored and 2 in the list, 2 remain; with an empty list, none
    // do.
    EliminarExtras(s);
    GuardarExtras(s);
    // Set after EliminarExtras, which turns the three flags off; earlier, the loaded mark would be
    // lost.
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TGrupoExtraArticulo::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM GRUPOEXTRA WHERE GRUPOEXTRA_ = :GRUPOEXTRA_");
    s.ParamByName("GRUPOEXTRA_").SetString(FCodigo);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // The object keeps its code, description and extras in memory; only its state flags change.
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

TGrupoExtraArticulo& TGrupoExtraArticulo::Asignar(const TGrupoExtraArticulo& otro) {
    // Clearing the extras comes next, so a self-copy would otherwise lose them.
    if (&otro == this) return *this;
    LimpiarExtras();
    FCodigo = otro.FCodigo;
    FDescripcion = otro.FDescripcion;
    FMinimo = otro.FMinimo;
    FMaximo = otro.FMaximo;
    for (const auto& e : otro.FExtras) {
        // Each extra is copied into a new object, so the two groups can be changed or freed
        // independently. The state flags aren't touched here.
        auto copia = std::make_unique<TExtraArticulo>();
        copia->Asignar(*e);
        AgregarExtra(std::move(copia));
    }
    return *this;
}

int TGrupoExtraArticulo::GuardarExtras(db::Statement& s) {
    for (const auto& e : FExtras) {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("INSERT INTO EXTRAART (GRUPOEXTRA_,ORDENEXTRA,FACTOREXTRA,INCEXTRA,ARTICULO_,DESCEXTRA,COMENTARIO) "
                    "VALUES (:GRUPOEXTRA_,:ORDENEXTRA,:FACTOREXTRA,:INCEXTRA,:ARTICULO_,:DESCEXTRA,:COMENTARIO)");
        s.ParamByName("GRUPOEXTRA_").SetString(FCodigo);
        s.ParamByName("ORDENEXTRA").SetString(std::to_string(e->Orden));
        s.ParamByName("FACTOREXTRA").SetFloat(e->Factor);
        s.ParamByName("INCEXTRA").SetFloat(e->Incremento);
        TArticulo* a = e->GetArticulo();
        // An article with a blank code can't be referenced, so both its columns are stored as null
        // and CargarExtras won't rebuild an article from that row.
        if (a && !rtl::Trim(a->GetCodigo()).empty()) {
            s.ParamByName("ARTICULO_").SetString(a->GetCodigo());
            s.ParamByName("DESCEXTRA").SetString(a->GetNombre());
        } else {
            s.ParamByName("ARTICULO_").SetNull();
            s.ParamByName("DESCEXTRA").SetNull();
        }
        std::string comentario = e->GetDescripcion();
        // A comment of spaces alone is stored as null. If the extra has no article either, it
        // loads back with just its order, factor and increment.
        if (e->EsComentario() && !rtl::Trim(comentario).empty()) s.ParamByName("COMENTARIO").SetString(comentario);
        else s.ParamByName("COMENTARIO").SetNull();
        s.ExecQuery();
    }
    s.Close();
    return GetNumExtras();
}

int TGrupoExtraArticulo::EliminarExtras(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM EXTRAART WHERE GRUPOEXTRA_ = :GRUPOEXTRA_");
    s.ParamByName("GRUPOEXTRA_").SetString(FCodigo);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TGrupoExtraArticulo::CargarExtras(db::Query& q) {
    LimpiarExtras();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT E.ARTICULO_, E.DESCEXTRA, E.COMENTARIO, E.FACTOREXTRA, E.INCEXTRA, E.ORDENEXTRA, "
                "A.*, I.*, IC.*, M.*, ICT.*, IVT.*");
    q.SQL().Add("FROM EXTRAART E");
    // Outer joins keep the rows without an article, which are the comments, and the articles
    // lacking a VAT or unit code. IVA is joined four times, once for each VAT code of the article.
    q.SQL().Add("LEFT OUTER JOIN ARTICULO A ON E.ARTICULO_ = A.ARTICULO_");
    q.SQL().Add("LEFT OUTER JOIN IVA I ON A.IVA_ = I.IVA_");
    q.SQL().Add("LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_ = IC.IVA_");
    q.SQL().Add("LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_ = M.MAGNITUD_");
    q.SQL().Add("LEFT OUTER JOIN IVA ICT ON A.IVACOMPRATASAS_ = ICT.IVA_");
    q.SQL().Add("LEFT OUTER JOIN IVA IVT ON A.IVAVENTATASAS_ = IVT.IVA_");
    q.SQL().Add("WHERE E.GRUPOEXTRA_ = :GRUPOEXTRA_");
    q.SQL().Add("ORDER BY E.ORDENEXTRA ASC");
    q.ParamByName("GRUPOEXTRA_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        auto extra = std::make_unique<TExtraArticulo>();
        extra->Orden = q.FieldByName("ORDENEXTRA").AsInteger();
        extra->Factor = q.FieldByName("FACTOREXTRA").AsFloat();
        extra->Incremento = q.FieldByName("INCEXTRA").AsFloat();
        // The article code decides the kind of extra: COMENTARIO is looked at only when the code
        // is null.
        if (q.FieldByName("ARTICULO_").IsNull()) {
            db::Field& comentario = q.FieldByName("COMENTARIO");
            if (!comentario.IsNull()) extra->NuevoComentario(comentario.AsString());
        } else {
            TArticulo& a = extra->NuevoArticulo();
            a.LeerDeDataSet(q);
            db::Field& descripcion = q.FieldByName("DESCEXTRA");
            // The name saved with the extra replaces the article's current one, so it must be set
            // after LeerDeDataSet. If the row says "Cheese" and the article is now called "Cured
            // cheese", the extra shows "Cheese", and the next save writes that name again.
            if (!descripcion.IsNull()) a.SetNombre(descripcion.AsString());
        }
        // Handed over once filled: if a read above raises an error, the unfinished extra is freed
        // and never enters the list, while those already added stay.
        AgregarExtra(std::move(extra));
    }
    q.Close();
    return filas;
}
