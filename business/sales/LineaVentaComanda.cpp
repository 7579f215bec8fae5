// The kitchen orders of a parked ticket's lines (LINEACOMANDA) and the
// comments used on the sold lines of a family.
#include <functional>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Combinado.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/ExtraArticulo.h"
#include "business/catalogue/Grupo.h"
#include "business/catalogue/MenuTPV.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/SubFamilia.h"
#include "business/catalogue/ValorPropiedad.h"
#include "business/core/CamposBD.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/promotions/Oferta.h"
#include "business/sales/DocumentoVenta.h"
#include "business/sales/LineaVenta.h"
#include "business/sales/Usentencias.h"
#include "business/staff/Vendedor.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exception.h"

namespace {

// A null master record gives an empty code, so callers can bind a unit, subfamily or family the
// article doesn't have without testing the pointer first. CargarComentariosFamilia relies on this
// too: it tests the result with empty() to decide whether to filter by family.
std::string Codigo(const TMagnitud* m) { return m ? m->GetCodigo() : ""; }
std::string Codigo(const TSubFamilia* m) { return m ? m->GetCodigo() : ""; }
std::string Codigo(const TFamilia* m) { return m ? m->GetCodigo() : ""; }

// One row: the columns in order, each with how its value is bound (a
// literal NULL when the binder is empty).
struct TValor {
    // Serves both as the column name and, behind a colon, as the parameter name. A name may
    // therefore appear only once in a row's list.
    const char* columna;
    std::function<void(db::Param&)> poner;
};

// Works in two passes over the same list: the first builds the column and value lists, the second
// fills the parameters. With CANTIDAD bound and CODIMPRE_ left empty the text ends "(CANTIDAD,
// CODIMPRE_) VALUES (:CANTIDAD, NULL)". Both passes must test poner alike, because a column
// written as NULL has no parameter to look up.
int InsertarFila(db::Statement& s, const std::vector<TValor>& valores) {
    std::string columnas, parametros;
    for (const TValor& v : valores) {
        columnas += std::string(columnas.empty() ? "" : ", ") + v.columna;
        parametros += std::string(parametros.empty() ? "" : ", ") + (v.poner ? std::string(":") + v.columna : "NULL");
    }
    // Prepared anew for each row, since the text changes with the columns that happen to be NULL.
    Usentencias::Preparar(s, {"INSERT INTO LINEACOMANDA (" + columnas + ") VALUES (" + parametros + ")"});
    for (const TValor& v : valores)
        if (v.poner) v.poner(s.ParamByName(v.columna));
    return Usentencias::Ejecutar(s);
}

// These helpers wrap a value in a binder that InsertarFila runs only after preparing the
// statement. The value is captured by copy, so a binder stays valid when the temporary it was made
// from is gone.
std::function<void(db::Param&)> Entero(int64_t x) { return [x](db::Param& p) { p.SetInteger(x); }; }
std::function<void(db::Param&)> Real(double x) { return [x](db::Param& p) { p.SetFloat(x); }; }
std::function<void(db::Param&)> Texto(std::string x) { return [x](db::Param& p) { p.SetString(x); }; }
// Unlike an empty binder, this keeps a parameter in the SQL text and leaves it to CamposBD, at
// binding time, to choose what goes into it.
std::function<void(db::Param&)> TextoONulo(std::string x) {
    return [x](db::Param& p) { CamposBD::TextoONulo(p, x); };
}
std::function<void(db::Param&)> Fecha(rtl::TDateTime x) { return [x](db::Param& p) { p.SetDateTime(x); }; }

// A new row id, drawn before the row is written: the extras then point at
// their row's own id even when another till draws ids in between.
int32_t NuevoIdLinea(db::Statement& s) {
    // A query of its own, so the caller's statement is left alone, but on the same database and
    // transaction. RDB$DATABASE holds a single row, so the select advances the generator once.
    // Generators stand outside transaction control: a rollback leaves a gap in the ids and doesn't
    // hand the number out again.
    db::Query q(s.GetDatabase(), s.GetTransaction());
    q.SQL().Add("SELECT GEN_ID(IDLIN_COMANDA, 1) FROM RDB$DATABASE");
    q.Open();
    const int32_t id = q.Fields(0).AsInteger();
    q.Close();
    return id;
}

}  // namespace

// Sends one sale line to the kitchen order of one monitor. A plain line writes its own row, then a
// variant flagged as new, the variant's property values and the extras. A menu line writes no row
// for itself and leaves the work to InsertarMenuComanda. The result is that of the line's own
// insert, or of the last menu insert; what the extras return is dropped.
int TLineaVenta::InsertarLineaComanda(db::Statement& s, const std::string& codMon, int32_t idEnvio) {
    // The parked number, series and till all come from the document, and the helpers below
    // dereference it without a test of their own.
    if (!Documento) throw rtl::Exception("La línea no pertenece a ningún documento");
    TDocumentoVenta& doc = *Documento;
    const TArticulo& a = *FArticulo;
    int filas = 0;
    int32_t idLinea = 0;
    if (!Menu) {
        const TDesglose* v = a.GetDesgloses().GetSeleccionado();
        // Drawn before the row exists, because the same id goes into this row and is later passed
        // to InsertarExtrasComanda.
        idLinea = NuevoIdLinea(s);
        // The order of this list matters: the combination code is set further down by position.
        // CANTIDAD is the line's quantity less FUdsComanda, so a line of 5 with FUdsComanda at 2
        // writes 3. The factor comes from the selected variant when there is one, otherwise from
        // the article.
        std::vector<TValor> fila = {
            {"IDCOMANDA", Entero(doc.NumeroAparcado())},
            {"IDENVIO_COMANDA", Entero(idEnvio)},
            {"IDLIN_COMANDA", Entero(idLinea)},
            {"TICKET_APARCADO", Entero(doc.NumeroAparcado())},
            {"SERIE_APARCADO", Entero(doc.SerieAparcado())},
            {"CAJA_APARCADO", Entero(doc.CajaAparcado())},
            {"NUM_LIN", Entero(FNumLin)},
            {"HORA", Fecha(FHora)},
            {"ARTICULO_", Texto(a.GetCodigo())},
            {"MAGNITUD_", Texto(Codigo(a.Magnitud))},
            {"IVA_", Entero(a.Iva ? a.Iva->GetCodigo() : 0)},
            {"SUBFAMILIA_", Texto(Codigo(a.SubFamilia))},
            {"FAMILIA_", Texto(Codigo(a.Familia))},
            {"CONCEPTO", Texto(FConcepto)},
            {"CANTIDAD", Real(FCantidad - FUdsComanda)},
            {"FACTORV", Real(v ? v->GetFactor() : a.GetFactor())},
            {"VENDEDOR_", Texto(FVendedor->GetVendedor())},
            {"PARTEDEMENU", Texto(CamposBD::SN(ParteDeMenu))},
            {"GRUPO", Texto("")},
            {"CODIGOMENU", Texto("0")},
            {"COMBINADO_", nullptr},
            {"COMENTARIO", Texto(FComentario)},
            {"INVITACION", Texto(CamposBD::SN(FInvitacion))},
            {"ENOFERTA", Texto(CamposBD::SN(FEnOferta))},
            {"DTO", Real(FDto)},
            {"CUANTIADTO", Real(FImporteDto)},
            {"PRECIO", Real(FPrecio)},
            {"BASE", Real(FBase)},
            {"IVA", Real(FIva)},
            {"CUANTIAIVA", Real(FImporteIva)},
            {"PRECIOCOSTE", Real(a.GetPrecioCoste())},
            {"RECARGO", Real(FImporteRecargo)},
            {"COMISION", Real(CalcularComision())},
            {"PORCOMISION", Real(FPorComi)},
            {"CODBARRAS", TextoONulo(FCodBarras)},
            {"CAJAS", Real(FCajas)},
            {"LORDART", Entero(a.GetOrdArt())},
            {"POSCOMENSAL", Entero(a.GetPosComensal())},
            {"LIN_ANULADA", Entero(FLinAnulada ? 1 : 0)},
            {"NUM_LIN_REF", nullptr},
            {"NUM_LIN_ANULADA", LineaAnulada ? Entero(LineaAnulada->GetNumLin()) : nullptr},
            {"NUM_LIN_ART", Entero(FNumLin)},
            {"ID_TERMINAL_LIN", TextoONulo(FIdTerminalLin)},
            {"CODMON_", Texto(codMon)},
            {"CODIMPRE_", nullptr},
            {"OFERTA_", Oferta ? Entero(Oferta->GetCodigo()) : nullptr},
        };
        // Index 20 is COMBINADO_, counting from 0 at IDCOMANDA. Adding or removing a column above
        // it means changing this index, or the code lands in another column. An empty Compuesto
        // makes the cast yield null, and the column stays NULL.
        if (auto* c = dynamic_cast<const TCombinado*>(Compuesto.get())) fila[20].poner = Texto(c->GetCodigo());
        filas = InsertarFila(s, fila);
        if (TDesglose* variante = a.GetDesgloses().GetSeleccionado()) {
            // Insertar reuses the statement, which is possible here because the line's row has
            // already been executed. It comes before GuardarValoresComanda, whose rows may carry
            // this variant's number.
            if (variante->GetNuevo()) {
                variante->Insertar(s);
                s.Close();
            }
        }
        GuardarValoresComanda(s, a);
    } else {
        filas = InsertarMenuComanda(s, codMon, idEnvio);
    }
    // Must follow the line's own insert, as the extras repeat its line number and row id.
    if (a.GetNumExtras() > 0) InsertarExtrasComanda(s, codMon, idEnvio, a, FNumLin, "", idLinea);
    s.Close();
    return filas;
}

// Writes one row per property value of the article's selected variant. It runs for a plain line's
// article and for the menu articles that get a kitchen row, and does nothing when no variant is
// selected.
void TLineaVenta::GuardarValoresComanda(db::Statement& s, const TArticulo& articulo) {
    const TDesglose* v = articulo.GetDesgloses().GetSeleccionado();
    if (!v) return;
    TDocumentoVenta& doc = *Documento;
    // The rows carry the variant's number only if SinValoresVariables() holds; otherwise they
    // carry 0.
    const int32_t numero = v->SinValoresVariables() ? v->GetDesglose() : 0;
    for (int i = 0; i < v->GetNumValores(); ++i) {
        const TValorPropiedad& valor = *v->GetValor(i);
        Usentencias::Preparar(s, {"INSERT INTO VAL_PROP_LINEACOMANDA (CAJA_, SERIE_, TICKET_, NUM_LIN, PROPIEDAD_, "
                                  "DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN) VALUES (:CAJA_, :SERIE_, :TICKET_, "
                                  ":NUM_LIN, :PROPIEDAD_, :DESGLOSE_, :ARTICULO_, :VALOR_, :VALOR_LIN)"});
        s.ParamByName("CAJA_").SetInteger(doc.CajaLineas());
        s.ParamByName("SERIE_").SetInteger(doc.SerieLineas());
        s.ParamByName("TICKET_").SetInteger(doc.GetNumero());
        s.ParamByName("NUM_LIN").SetInteger(doc.GetLineasGuardadas() - 1);
        s.ParamByName("PROPIEDAD_").SetString(valor.Propiedad ? valor.Propiedad->GetCodigo() : "");
        s.ParamByName("DESGLOSE_").SetInteger(numero);
        s.ParamByName("ARTICULO_").SetString(FArticulo->GetCodigo());
        s.ParamByName("VALOR_").SetString(valor.GetValor());
        s.ParamByName("VALOR_LIN").SetString(valor.GetDescripcion());
        Usentencias::Ejecutar(s);
    }
}

// Writes a row for the articles of the menu's groups that belong to this monitor and have not been
// printed yet, with their property values and extras. Returns the result of the last article
// insert, not a total, and 0 when nothing qualified.
int TLineaVenta::InsertarMenuComanda(db::Statement& s, const std::string& codMon, int32_t idEnvio) {
    if (!Menu) return 0;
    TDocumentoVenta& doc = *Documento;
    int filas = 0;
    for (int g = 0; g < Menu->GetNumGrupos(); ++g) {
        const TGrupo& grupo = *Menu->GetGrupo(g);
        for (int j = 0; j < grupo.GetNumArticulos(); ++j) {
            const TArticulo& c = *grupo.GetArticulo(j);
            // Tested before an id is drawn, so skipped articles use none up. They still count in
            // j, which keeps the numbers of the remaining articles the same whichever monitor is
            // being served.
            if (!c.TieneMonitor(codMon) || c.GetComandaImpresa()) continue;
            // Numbers are built from position: the first article of the first group gets 1000, the
            // third of the second group 1000 * 1 + 2 + 1000 = 2002. They stay distinct within a
            // menu while a group has at most 1000 articles. Two menus on one ticket repeat them,
            // and NUM_LIN_ART, which holds FNumLin, ties a row to its sale line.
            const int32_t numLin = 1000 * g + j + 1000;
            const int32_t idLinea = NuevoIdLinea(s);
            // CANTIDAD keeps only the sign of the line, and the real quantity goes to
            // CANTIDADMENU: a line of -2 writes -1 and -2. Price, base and discount are 0, while
            // INCEXTRA keeps the article's own price increase. The tax code is that of the menu's
            // article, not of the component.
            filas = InsertarFila(
                s, {{"IDCOMANDA", Entero(doc.NumeroAparcado())},
                    {"IDENVIO_COMANDA", Entero(idEnvio)},
                    {"IDLIN_COMANDA", Entero(idLinea)},
                    {"TICKET_APARCADO", Entero(doc.NumeroAparcado())},
                    {"SERIE_APARCADO", Entero(doc.SerieAparcado())},
                    {"CAJA_APARCADO", Entero(doc.CajaAparcado())},
                    {"NUM_LIN", Entero(numLin)},
                    {"HORA", Fecha(FHora)},
                    {"ARTICULO_", Texto(c.GetCodigo())},
                    {"MAGNITUD_", Texto(Codigo(c.Magnitud))},
                    {"IVA_", Entero(FArticulo->Iva ? FArticulo->Iva->GetCodigo() : 0)},
                    {"SUBFAMILIA_", Texto(Codigo(c.SubFamilia))},
                    {"FAMILIA_", Texto(Codigo(c.Familia))},
                    {"CONCEPTO", Texto(c.GetNombre())},
                    {"CANTIDAD", Real(FCantidad < 0 ? -1 : 1)},
                    {"FACTORV", Real(c.GetFactor())},
                    {"VENDEDOR_", Texto(FVendedor->GetVendedor())},
                    {"PARTEDEMENU", Texto("S")},
                    {"GRUPO", Texto(grupo.Grupo)},
                    {"CODIGOMENU", Texto(FArticulo->GetCodigo())},
                    {"CONCEPTOMENU", Texto(FConcepto)},
                    {"CANTIDADMENU", Real(FCantidad)},
                    {"COMBINADO_", nullptr},
                    {"COMENTARIO", Texto(FComentario)},
                    {"INVITACION", nullptr},
                    {"ENOFERTA", Texto("0")},
                    {"DTO", Real(0)},
                    {"CUANTIADTO", Real(0)},
                    {"PRECIO", Real(0)},
                    {"BASE", Real(0)},
                    {"IVA", nullptr},
                    {"CUANTIAIVA", Real(0)},
                    {"PRECIOCOSTE", Real(c.GetPrecioCoste())},
                    {"RECARGO", Real(0)},
                    {"COMISION", Real(0)},
                    {"PORCOMISION", Real(0)},
                    {"CODBARRAS", nullptr},
                    {"CAJAS", Real(FCajas)},
                    {"LORDART", Entero(c.GetOrdArt())},
                    {"POSCOMENSAL", Entero(c.GetPosComensal())},
                    {"INCEXTRA", Real(c.GetIncPrecio())},
                    {"NUM_LIN_ART", Entero(FNumLin)},
                    {"ID_TERMINAL_LIN", TextoONulo(FIdTerminalLin)},
                    {"CODMON_", Texto(codMon)},
                    {"CODIMPRE_", nullptr},
                    {"OFERTA_", Oferta ? Entero(Oferta->GetCodigo()) : nullptr}});
            GuardarValoresComanda(s, c);
            if (c.GetNumExtras() > 0) InsertarExtrasComanda(s, codMon, idEnvio, c, numLin, grupo.Grupo, idLinea);
        }
    }
    return filas;
}

// Writes a row per extra of the given article, under that article's line number and row id.
// IDLIN_COMANDA and NUM_LIN are therefore shared between an article and its extras, and ESEXTRA =
// 1 marks the extras. Returns the result of the last insert, or 0 without extras.
int TLineaVenta::InsertarExtrasComanda(db::Statement& s, const std::string& codMon, int32_t idEnvio,
                                       const TArticulo& articulo, int32_t numLin, const std::string& grupo,
                                       int32_t idLinea) {
    TDocumentoVenta& doc = *Documento;
    int filas = 0;
    for (int i = 0; i < articulo.GetNumExtras(); ++i) {
        const TExtraArticulo& e = *articulo.GetExtra(i);
        // An extra may have no article behind it. The columns read from the article then become
        // NULL, while description, factor and increment still come from the extra itself.
        const TArticulo* ea = e.GetArticulo();
        filas = InsertarFila(
            s, {{"IDCOMANDA", Entero(doc.NumeroAparcado())},
                {"IDENVIO_COMANDA", Entero(idEnvio)},
                {"IDLIN_COMANDA", Entero(idLinea)},
                {"TICKET_APARCADO", Entero(doc.NumeroAparcado())},
                {"SERIE_APARCADO", Entero(doc.SerieAparcado())},
                {"CAJA_APARCADO", Entero(doc.CajaAparcado())},
                {"NUM_LIN", Entero(numLin)},
                {"HORA", Fecha(FHora)},
                {"ARTICULO_", ea ? Texto(ea->GetCodigo()) : nullptr},
                {"MAGNITUD_", ea ? Texto(Codigo(ea->Magnitud)) : nullptr},
                {"SUBFAMILIA_", ea ? Texto(Codigo(ea->SubFamilia)) : nullptr},
                {"FAMILIA_", ea ? Texto(Codigo(ea->Familia)) : nullptr},
                {"PRECIOCOSTE", ea ? Real(ea->GetPrecioCoste()) : nullptr},
                {"GRUPOEXTRA_", Texto(e.GrupoExtra)},
                {"COMENTARIO", nullptr},
                {"INVITACION", nullptr},
                {"PARTEDEMENU", Texto("N")},
                {"CODIGOMENU", Texto(Menu ? FArticulo->GetCodigo() : "")},
                {"GRUPO", Texto(grupo)},
                {"CONCEPTO", Texto(e.GetDescripcion())},
                {"CANTIDAD", Real(FCantidad)},
                {"COMBINADO_", nullptr},
                {"CODIMPRE_", nullptr},
                {"DTO", Real(0)},
                {"PRECIO", Real(0)},
                {"IVA", Real(0)},
                {"RECARGO", Real(0)},
                {"CUANTIADTO", Real(0)},
                {"COMISION", Real(0)},
                {"ENOFERTA", Texto("0")},
                {"VENDEDOR_", Texto(FVendedor->GetVendedor())},
                {"LORDART", Entero(articulo.GetOrdArt())},
                {"ESEXTRA", Entero(1)},
                {"INCEXTRA", Real(e.Incremento)},
                {"FACTORV", Real(e.Factor)},
                {"CODMON_", Texto(codMon)},
                {"NUM_LIN_ART", Entero(numLin)},
                {"OFERTA_", Oferta ? Entero(Oferta->GetCodigo()) : nullptr}});
    }
    return filas;
}

// Fills the caller's query with the distinct comments found on sold lines, in alphabetical order,
// and leaves it open for reading. An article without a family code gets the comments of the whole
// table.
int TLineaVenta::CargarComentariosFamilia(db::Query& q) {
    const std::string familia = Codigo(FArticulo->Familia);
    // The query may come in open or with earlier text. Without clearing it, the lines below would
    // be appended to the old statement.
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT DISTINCT COMENTARIO");
    q.SQL().Add("FROM LINEAVENTA");
    q.SQL().Add("WHERE");
    if (!familia.empty()) q.SQL().Add("FAMILIA_=:FAMILIA_ AND");
    q.SQL().Add("(COMENTARIO <> '') AND COMENTARIO IS NOT NULL");
    q.SQL().Add("ORDER BY COMENTARIO ASC");
    // Needs the same test as the family condition above: without that condition the text has no
    // such parameter.
    if (!familia.empty()) q.ParamByName("FAMILIA_").SetString(familia);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    return q.RecordCount();
}
