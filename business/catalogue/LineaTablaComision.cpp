/*
 * Moves one commission line between memory and its COMISIONVENDEDOR row. The article, family and
 * subfamily objects are created with the line and live as long as it does, so the methods use them
 * without null checks. Reading fills codes and names, while inserting writes just the codes, the
 * commission, the line number and the code taken from the table set through SetTabla. That table
 * must therefore be set before Insertar runs.
 */
#include "business/catalogue/LineaTablaComision.h"

#include "business/catalogue/Articulo.h"
#include "business/core/CamposBD.h"
#include "business/masterdata/Familia.h"
#include "business/catalogue/SubFamilia.h"
#include "business/staff/TablaComision.h"
#include "platform/rtl/Exception.h"

TLineaTablaComision::TLineaTablaComision() {
    FArticulo = std::make_unique<TArticulo>();
    FFamilia = std::make_unique<TFamilia>();
    FSubFamilia = std::make_unique<TSubFamilia>();
}

TLineaTablaComision::~TLineaTablaComision() = default;

TLineaTablaComision& TLineaTablaComision::Asignar(const TLineaTablaComision& otro) {
    FArticulo->Asignar(*otro.FArticulo);
    FFamilia->Asignar(*otro.FFamilia);
    FSubFamilia->Asignar(*otro.FSubFamilia);
    FComision = otro.FComision;
    return *this;
}

// One buffer serves all the text columns, so each value is passed on only when its own read
// succeeds. Without that test, a missing NOMART would give the article its code as its name.
void TLineaTablaComision::LeerDeDataSet(db::Query& ds) {
    std::string texto;
    if (CamposBD::LeerTexto(ds, "ARTICULO_", texto)) FArticulo->SetCodigo(texto);
    if (CamposBD::LeerTexto(ds, "NOMART", texto)) FArticulo->SetNombre(texto);
    if (CamposBD::LeerTexto(ds, "SUBFAMILIA_", texto)) FSubFamilia->SetCodigo(texto);
    if (CamposBD::LeerTexto(ds, "NOMSUBF", texto)) FSubFamilia->SetNombre(texto);
    if (CamposBD::LeerTexto(ds, "FAMILIA_", texto)) FFamilia->SetCodigo(texto);
    if (CamposBD::LeerTexto(ds, "NOMFAM", texto)) FFamilia->SetNombre(texto);
    CamposBD::LeerReal(ds, "COMISION", FComision);
}

int TLineaTablaComision::Insertar(db::Statement& s) {
    // Checked before the statement is touched, so a refused line leaves the caller's SQL as it
    // was.
    if (!FTabla) throw rtl::Exception("La línea de comisión no pertenece a ninguna tabla de comisiones");
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN, ARTICULO_, SUBFAMILIA_, FAMILIA_, COMISION) "
                "VALUES (:TABLACOMISION_, :NUM_LIN, :ARTICULO_, :SUBFAMILIA_, :FAMILIA_, :COMISION)");
    s.ParamByName("TABLACOMISION_").SetInteger(FTabla->GetCodigo());
    s.ParamByName("NUM_LIN").SetInteger(FNumLin);
    CamposBD::TextoONulo(s.ParamByName("ARTICULO_"), FArticulo->GetCodigo());
    CamposBD::TextoONulo(s.ParamByName("SUBFAMILIA_"), FSubFamilia->GetCodigo());
    CamposBD::TextoONulo(s.ParamByName("FAMILIA_"), FFamilia->GetCodigo());
    s.ParamByName("COMISION").SetFloat(FComision);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}
