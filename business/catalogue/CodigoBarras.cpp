/*
 * Writes barcode rows to CODIGOBARRAS and looks them up, either for a known owner or from the code
 * alone. Insertar and Actualizar differ in their SQL text and share Vincular, which reads the
 * owner article's unit, VAT, family and subfamily at that moment, so the owner must be linked and
 * filled in first. BuscarPorCodigo needs no owner and leaves its answer in the two "found" fields,
 * apart from the barcode's own code.
 */
#include "business/catalogue/CodigoBarras.h"

#include "business/catalogue/Articulo.h"
#include "business/core/CamposBD.h"
#include "business/catalogue/Desglose.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/catalogue/SubFamilia.h"
#include "platform/rtl/Exception.h"

// Once a variant is linked, the barcode's own Articulo is not consulted, even if that variant has
// no article.
TArticulo* TCodigoBarras::ArticuloPropietario() const {
    if (Desglose) return Desglose->Articulo;
    return Articulo;
}

int32_t TCodigoBarras::NumeroDesglose() const { return Desglose ? Desglose->GetDesglose() : 0; }

TArticulo& TCodigoBarras::ArticuloRequerido() const {
    TArticulo* articulo = ArticuloPropietario();
    if (!articulo) throw rtl::Exception("El código de barras " + FCodigo + " no pertenece a ningún artículo");
    return *articulo;
}

// Binds the same eight parameters for the INSERT and the UPDATE, so a parameter added here must
// appear in both texts.
void TCodigoBarras::Vincular(db::Statement& s) {
    TArticulo& a = ArticuloRequerido();
    CamposBD::TextoONulo(s.ParamByName("magnitud_"), a.Magnitud ? a.Magnitud->GetCodigo() : "");
    // A VAT code of 0 or less counts as no VAT.
    if (a.Iva && a.Iva->GetCodigo() > 0) s.ParamByName("iva_").SetInteger(a.Iva->GetCodigo());
    else s.ParamByName("iva_").SetNull();
    CamposBD::TextoONulo(s.ParamByName("subfamilia_"), a.SubFamilia ? a.SubFamilia->GetCodigo() : "");
    // The family is reached through the subfamily; without a subfamily there is none to store.
    CamposBD::TextoONulo(s.ParamByName("familia_"),
                         a.SubFamilia && a.SubFamilia->Familia ? a.SubFamilia->Familia->GetCodigo() : "");
    s.ParamByName("tipo").SetString(FTipo);
    s.ParamByName("codigo_").SetString(FCodigo);
    s.ParamByName("articulo_").SetString(a.GetCodigo());
    s.ParamByName("desglose_").SetInteger(NumeroDesglose());
}

int TCodigoBarras::Insertar(db::Statement& s) {
    // The empty code is tested first, so it returns 0 without asking for an owner.
    if (FCodigo.empty() || ArticuloRequerido().GetCodigo().empty()) return 0;
    s.Close();
    s.SQL().Clear();
    // There is no column list: the values must follow the table's column order.
    s.SQL().Add("INSERT INTO CODIGOBARRAS VALUES (:codigo_, :tipo, :articulo_, :subfamilia_, :familia_, :iva_, "
                ":magnitud_, :desglose_)");
    Vincular(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

int TCodigoBarras::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE CODIGOBARRAS SET magnitud_ = :magnitud_, iva_ = :iva_, subfamilia_ = :subfamilia_, "
                "familia_ = :familia_, tipo = :tipo, desglose_ = :desglose_ "
                "WHERE articulo_ = :articulo_ AND codigo_ = :codigo_");
    Vincular(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// Unlike Actualizar, this also matches the variant number, so a code stored under another variant
// of the article is not found.
bool TCodigoBarras::Existe(db::Query& q) {
    TArticulo& a = ArticuloRequerido();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM CODIGOBARRAS WHERE articulo_ = :articulo_ AND codigo_ = :codigo_  "
                "AND desglose_ = :desglose_");
    q.ParamByName("articulo_").SetString(a.GetCodigo());
    q.ParamByName("codigo_").SetString(FCodigo);
    q.ParamByName("desglose_").SetInteger(NumeroDesglose());
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

bool TCodigoBarras::BuscarPorCodigo(db::Query& q, const std::string& codigo) {
    // Reset first, so a failed search does not leave the previous answer behind.
    FArticuloEncontrado.clear();
    FDesgloseEncontrado = 0;
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT articulo_, desglose_ FROM CODIGOBARRAS WHERE codigo_ = :codigo");
    q.ParamByName("codigo").SetString(codigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool encontrado = q.RecordCount() == 1;
    if (encontrado) {
        q.First();
        FArticuloEncontrado = q.FieldByName("articulo_").AsString();
        FDesgloseEncontrado = q.FieldByName("desglose_").AsInteger();
    }
    q.Close();
    return encontrado;
}
