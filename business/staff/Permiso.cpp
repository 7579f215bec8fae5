/*
 * Moves a permission between its fields and the PERMISO table. Cargar selects by FCodigo, so the
 * code must be set first; it renames the columns with the PERM_ prefix and hands the row to
 * LeerDeDataSet, which can therefore also read wider queries that use the same aliases.
 */
#include "business/staff/Permiso.h"

#include "business/core/CamposBD.h"

void TPermiso::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("PERM_PERMISO_").AsString();
    FNombre = ds.FieldByName("PERM_NOMBRE").AsString();
    FDescripcion = ds.FieldByName("PERM_DESCRIPCION").AsString();
    // The SELECT in Cargar returns none of these three columns, so a load through it does not
    // supply the category or either value.
    CamposBD::LeerTexto(ds, "PERM_CATEGORIA", FCategoria);
    CamposBD::LeerEntero(ds, "PERM_VALORACTIVO", FValorActivo);
    CamposBD::LeerEntero(ds, "PERM_VALOR", FValor);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TPermiso::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO PERMISO (PERMISO_, NOMBRE, DESCRIPCION) VALUES (:PERMISO_, :NOMBRE, :DESCRIPCION)");
    s.ParamByName("PERMISO_").SetString(FCodigo);
    s.ParamByName("NOMBRE").SetString(FNombre);
    s.ParamByName("DESCRIPCION").SetString(FDescripcion);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TPermiso::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT PERMISO_ AS PERM_PERMISO_, NOMBRE AS PERM_NOMBRE, DESCRIPCION AS PERM_DESCRIPCION");
    q.SQL().Add("FROM PERMISO");
    q.SQL().Add("WHERE PERMISO_ = :PERMISO_");
    q.ParamByName("PERMISO_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    // Without a matching row neither fields nor flags are touched.
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}
