/*
 * Writes and looks up supplier reference rows in REFSPROVEEDOR. The three key values come from the
 * object's own text fields, while the remaining columns are read from the linked article at the
 * moment of writing. Linking an article does not fill the key codes, so callers set article code,
 * supplier code and reference themselves before using either method. Both methods reuse the
 * caller's statement or query, closing it before and after.
 */
#include "business/purchases/RefProveedor.h"

#include "business/catalogue/Articulo.h"
#include "business/core/CamposBD.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/purchases/Proveedor.h"
#include "business/catalogue/SubFamilia.h"

int TRefProveedor::Insertar(db::Statement& s) {
    if (FReferencia.empty() || !FArticulo) return 0;
    const TArticulo& a = *FArticulo;
    s.Close();
    s.SQL().Clear();
    // Without a column list the values go in by position, so their order must match the columns of
    // the table.
    s.SQL().Add("INSERT INTO REFSPROVEEDOR VALUES (:articulo_, :proveedor_, :refarticulo_, :magnitud_, :iva_, "
                ":subfamilia_, :familia_, :proveedorhabitual_)");
    s.ParamByName("articulo_").SetString(FCodArticulo);
    s.ParamByName("proveedor_").SetString(FCodProveedor);
    s.ParamByName("refarticulo_").SetString(FReferencia);
    CamposBD::TextoONulo(s.ParamByName("magnitud_"), a.Magnitud ? a.Magnitud->GetCodigo() : "");
    // A VAT code of 0 or below is stored as null, just like an article without VAT.
    if (a.Iva && a.Iva->GetCodigo() > 0) s.ParamByName("iva_").SetInteger(a.Iva->GetCodigo());
    else s.ParamByName("iva_").SetNull();
    CamposBD::TextoONulo(s.ParamByName("subfamilia_"), a.SubFamilia ? a.SubFamilia->GetCodigo() : "");
    // The family is reached only through the subfamily, so an article without a subfamily is
    // passed on with no family either.
    CamposBD::TextoONulo(s.ParamByName("familia_"),
                         a.SubFamilia && a.SubFamilia->Familia ? a.SubFamilia->Familia->GetCodigo() : "");
    s.ParamByName("proveedorhabitual_").SetString(a.Proveedor ? a.Proveedor->GetCodigo() : "");
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

bool TRefProveedor::Existe(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM REFSPROVEEDOR WHERE (articulo_ = :articulo_ AND proveedor_ = :proveedor_ AND "
                "refarticulo_= :refarticulo_);");
    q.ParamByName("articulo_").SetString(FCodArticulo);
    q.ParamByName("proveedor_").SetString(FCodProveedor);
    q.ParamByName("refarticulo_").SetString(FReferencia);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}
