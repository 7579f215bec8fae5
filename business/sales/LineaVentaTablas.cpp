// The storing of a point-of-sale line into the line tables of tickets,
// point-of-sale invoices, temporary, parked and reserved tickets.
#include <cmath>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Bono.h"
#include "business/catalogue/Combinado.h"
#include "business/catalogue/Comentario.h"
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
#include "business/purchases/Proveedor.h"
#include "business/sales/DocumentoVenta.h"
#include "business/sales/LineaVenta.h"
#include "business/sales/Usentencias.h"
#include "business/staff/Vendedor.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exception.h"

namespace {

// Table letters: which tables a column belongs to.
enum : unsigned { V = 1, F = 2, T = 4, A = 8, R = 16, TODAS = 31, VFTA = V | F | T | A };

// Turns a table into its single bit, to be tested against a column's mask. The final 0 matches no
// mask, so a value outside the enumeration would select no columns.
unsigned Letra(TTablaLineasTPV t) {
    switch (t) {
        case TTablaLineasTPV::LineaVenta: return V;
        case TTablaLineasTPV::LineaFactura: return F;
        case TTablaLineasTPV::Temporal: return T;
        case TTablaLineasTPV::Aparcado: return A;
        case TTablaLineasTPV::Reservado: return R;
    }
    return 0;
}

// Goes together with Letra and TablaValores: a new table kind needs a case in all three, as well
// as its bit in the masks of the columns it has.
const char* Tabla(TTablaLineasTPV t) {
    switch (t) {
        case TTablaLineasTPV::LineaVenta: return "LINEAVENTA";
        case TTablaLineasTPV::LineaFactura: return "LINEAFACTURA";
        case TTablaLineasTPV::Temporal: return "LINEAVENTA_TEMP";
        case TTablaLineasTPV::Aparcado: return "LINEAVENTA_APARCADO";
        case TTablaLineasTPV::Reservado: return "LINEAVENTA_RESERVADO";
    }
    return "";
}

const char* TablaValores(TTablaLineasTPV t) {
    switch (t) {
        case TTablaLineasTPV::LineaVenta: return "VAL_PROP_LINEAVENTA";
        case TTablaLineasTPV::LineaFactura: return "VAL_PROP_LINEAFACTURA";
        case TTablaLineasTPV::Temporal: return "VAL_PROP_LINEAVENTA_TEMP";
        case TTablaLineasTPV::Aparcado: return "VAL_PROP_LINEAVENTA_APARCADO";
        case TTablaLineasTPV::Reservado: return "VAL_PROP_LINEAVENTA_RESERVADO";
    }
    return "";
}

// Only invoice lines name their document FACTURA_. The statements hide the difference behind one
// parameter name, so the binding code is the same for the five tables.
const char* ColumnaDocumento(TTablaLineasTPV t) { return t == TTablaLineasTPV::LineaFactura ? "FACTURA_" : "TICKET_"; }

// A column name and the set of tables that have it, as a sum of bits. VFTA is 1 + 2 + 4 + 8 = 15
// and so leaves out the reserved table, whose bit is 16; T | A is 12, the temporary and parked
// tables.
struct TColumna {
    const char* nombre;
    unsigned tablas;
};

// Composes "INSERT INTO <table> (<columns>) VALUES (<params>)" of the
// columns that belong to the table; the document number is the parameter
// NDOC, GRUPO of the line's own row the literal NULL.
class TInsercion {
public:
    // Builds the text once, and callers may prepare it as often as they need. For an invoice (bit
    // 2), SERIE_ with mask 15 is kept, while COMANDAIMPRESA with mask 12 is dropped because 12 & 2
    // is 0.
    TInsercion(TTablaLineasTPV tabla, std::vector<TColumna> columnas, bool grupoNulo)
        : FLetra(Letra(tabla)), FColumnas(std::move(columnas)) {
        // The document column opens both lists, so the loop can put a comma before whatever it
        // adds.
        std::string c = ColumnaDocumento(tabla), v = ":NDOC";
        // Reads the member, not the constructor's parameter, which has already been moved from.
        for (const TColumna& col : FColumnas) {
            if (!(col.tablas & FLetra)) continue;
            c += std::string(", ") + col.nombre;
            // With grupoNulo the column stays in the list but has no parameter, so a caller that
            // passes true must not ask Param for GRUPO.
            v += (grupoNulo && std::string(col.nombre) == "GRUPO") ? ", NULL" : std::string(", :") + col.nombre;
        }
        FTexto = std::string("INSERT INTO ") + Tabla(tabla) + " (" + c + ") VALUES (" + v + ")";
    }
    const std::string& Texto() const { return FTexto; }
    // The parameter of a column of this table, or null when the table has
    // no such column.
    db::Param* Param(db::Statement& s, const char* nombre) const {
        // Null comes back both for a column this table lacks and for a name not in the list.
        // Callers dereference the result directly for columns marked TODAS and test it for
        // narrower ones. Narrowing a column's mask therefore means adding a test wherever it is
        // bound.
        for (const TColumna& col : FColumnas)
            if (std::string(col.nombre) == nombre) return (col.tablas & FLetra) ? &s.ParamByName(nombre) : nullptr;
        return nullptr;
    }

private:
    unsigned FLetra;
    std::vector<TColumna> FColumnas;
    std::string FTexto;
};

// As in the kitchen orders, a null record gives an empty code and spares the binding code a test.
std::string Codigo(const TMagnitud* m) { return m ? m->GetCodigo() : ""; }
std::string Codigo(const TSubFamilia* m) { return m ? m->GetCodigo() : ""; }
std::string Codigo(const TFamilia* m) { return m ? m->GetCodigo() : ""; }
std::string Codigo(const TProveedor* m) { return m ? m->GetCodigo() : ""; }

}  // namespace

// Stores the line in one of the five tables: first its own row, then a variant flagged as new, the
// property values, the menu's articles, the extras and, on a first sale, the vouchers. The steps
// share one statement, so each must be executed before the next prepares its own text. Returns the
// result of the line's own insert only.
int TLineaVenta::GuardarEnTabla(db::Statement& s, TTablaLineasTPV tabla) {
    if (!Documento) throw rtl::Exception("La línea no pertenece a ningún documento");
    TDocumentoVenta& doc = *Documento;
    const unsigned letra = Letra(tabla);
    // Built once and copied into each TInsercion. The masks here decide which of the bindings
    // below need a null test.
    static const std::vector<TColumna> columnas = {
        {"CAJA_", TODAS},          {"SERIE_", VFTA},         {"VENDEDOR_", TODAS},        {"ARTICULO_", TODAS},
        {"MAGNITUD_", TODAS},      {"IVA_", TODAS},          {"SUBFAMILIA_", TODAS},      {"FAMILIA_", TODAS},
        {"PROVEEDOR_", TODAS},     {"COMENTARIO", TODAS},    {"PARTEDEMENU", TODAS},      {"GRUPO", TODAS},
        {"CODIGOMENU", TODAS},     {"CONCEPTO", TODAS},      {"DTO", TODAS},              {"CANTIDAD", TODAS},
        {"INVITACION", TODAS},     {"PRECIO", TODAS},        {"BASE", TODAS},             {"PRECIOCOSTE", TODAS},
        {"IVA", TODAS},            {"CUANTIAIVA", TODAS},    {"HORA", TODAS},             {"RECARGO", TODAS},
        {"ENOFERTA", TODAS},       {"CUANTIADTO", TODAS},    {"COMISION", TODAS},         {"COMANDAIMPRESA", T | A},
        {"NUM_LIN", TODAS},        {"PORCOMISION", TODAS},   {"CODBARRAS", TODAS},        {"CAJAS", TODAS},
        {"SERIE_TICKET", F},       {"NUM_TICKET", F},        {"LORDART", TODAS},          {"POSCOMENSAL", VFTA},
        {"ORDENVIADO", T | A},     {"FACTORV", TODAS},       {"LIN_ANULADA", TODAS},      {"NUM_LIN_ANULADA", TODAS},
        {"COMBINADO_", TODAS},     {"UDS_COMANDA", VFTA},    {"NUM_LIN_ART", TODAS},      {"ID_TERMINAL_LIN", TODAS},
        {"OFERTA_", TODAS},        {"TFIDE_PUNTOS_CANJEADOS", V | F}, {"CITA_", V | F},   {"ARTCARGAUTO", TODAS},
        {"ESTADO_ART", VFTA},      {"CODTARIFA", TODAS},
    };
    // The line's own row belongs to no menu group, hence the NULL for GRUPO, which is also why no
    // binding for it follows.
    TInsercion ins(tabla, columnas, true);
    Usentencias::Preparar(s, {ins.Texto()});
    const TArticulo& a = *FArticulo;
    const TDesglose* variante = a.GetDesgloses().GetSeleccionado();
    // Drawn once, before the menu articles and extras take theirs from the same counter of the
    // document. The value is reused for the property values and as the reference of the extras.
    const int32_t numLin = doc.SiguienteLineaGuardada();
    // Kept so that ActualizarRapel can find this row again. Storing the line in another table
    // overwrites it, so it refers to the latest save.
    FNumLinGuardada = numLin;
    // Shorthand for a column's parameter; it yields null when this table lacks the column.
    auto p = [&](const char* n) { return ins.Param(s, n); };
    // Temporary tickets are numbered apart from the final ones, so their rows hang from
    // NumeroTemporal(). The helpers repeat this choice and must agree with it, or the rows of one
    // line would end up under different documents.
    s.ParamByName("NDOC").SetInteger(tabla == TTablaLineasTPV::Temporal ? doc.NumeroTemporal() : doc.GetNumero());
    p("CAJA_")->SetInteger(doc.CajaLineas());
    if (auto* x = p("SERIE_")) x->SetInteger(doc.SerieLineas());
    p("VENDEDOR_")->SetString(FVendedor->GetVendedor());
    p("ARTICULO_")->SetString(a.GetCodigo());
    p("MAGNITUD_")->SetString(Codigo(a.Magnitud));
    p("IVA_")->SetInteger(a.Iva ? a.Iva->GetCodigo() : 0);
    p("SUBFAMILIA_")->SetString(Codigo(a.SubFamilia));
    p("FAMILIA_")->SetString(Codigo(a.Familia));
    p("PROVEEDOR_")->SetString(Codigo(a.Proveedor));
    p("COMENTARIO")->SetString(FComentario);
    p("PARTEDEMENU")->SetString(CamposBD::SN(ParteDeMenu));
    // A menu's own row carries its own code here, the same one its component rows carry in
    // CODIGOMENU.
    p("CODIGOMENU")->SetString(Menu ? a.GetCodigo() : "0");
    p("CONCEPTO")->SetString(FConcepto);
    p("DTO")->SetFloat(FDto);
    p("CANTIDAD")->SetFloat(FCantidad);
    p("INVITACION")->SetString(CamposBD::SN(FInvitacion));
    p("PRECIO")->SetFloat(FPrecio);
    p("BASE")->SetFloat(FBase);
    p("PRECIOCOSTE")->SetFloat(a.GetPrecioCoste());
    p("IVA")->SetFloat(FIva);
    p("CUANTIAIVA")->SetFloat(FImporteIva);
    p("HORA")->SetDateTime(FHora);
    p("RECARGO")->SetFloat(FImporteRecargo);
    p("ENOFERTA")->SetString(CamposBD::SN(FEnOferta));
    p("CUANTIADTO")->SetFloat(FImporteDto);
    p("COMISION")->SetFloat(CalcularComision());
    if (auto* x = p("COMANDAIMPRESA")) x->SetString(CamposBD::SN(FComandaImpresa));
    p("NUM_LIN")->SetInteger(numLin);
    p("PORCOMISION")->SetFloat(FPorComi);
    // The temporary table gets the article's code in this column; the other tables get the line's
    // barcode, through the helper that handles NULL.
    if (tabla == TTablaLineasTPV::Temporal) p("CODBARRAS")->SetString(a.GetCodigo());
    else CamposBD::TextoONulo(*p("CODBARRAS"), FCodBarras);
    p("CAJAS")->SetFloat(FCajas);
    // These two columns exist only in the invoice table, so the pointers are valid within this
    // branch. An invoice line that did not come from a ticket stores NULL in both.
    if (letra == F) {
        if (DesdeTicket) {
            p("SERIE_TICKET")->SetInteger(SerieTicket);
            p("NUM_TICKET")->SetInteger(NumTicket);
        } else {
            p("SERIE_TICKET")->SetNull();
            p("NUM_TICKET")->SetNull();
        }
    }
    p("LORDART")->SetInteger(a.GetOrdArt());
    if (auto* x = p("POSCOMENSAL")) x->SetInteger(a.GetPosComensal());
    if (auto* x = p("ORDENVIADO")) x->SetInteger(FOrdEnviado);
    // The selected variant's factor takes precedence over the article's.
    p("FACTORV")->SetFloat(variante ? variante->GetFactor() : a.GetFactor());
    p("LIN_ANULADA")->SetInteger(FLinAnulada ? 1 : 0);
    if (LineaAnulada) p("NUM_LIN_ANULADA")->SetInteger(LineaAnulada->GetNumLin());
    else p("NUM_LIN_ANULADA")->SetNull();
    if (auto* c = dynamic_cast<const TCombinado*>(Compuesto.get())) p("COMBINADO_")->SetString(c->GetCodigo());
    else p("COMBINADO_")->SetNull();
    if (auto* x = p("UDS_COMANDA")) x->SetFloat(FUdsComanda);
    // NUM_LIN identifies the stored row, NUM_LIN_ART the sale line behind it. A menu with FNumLin
    // 2 and three articles without extras takes four NUM_LIN values, and its four rows share
    // NUM_LIN_ART 2.
    p("NUM_LIN_ART")->SetInteger(FNumLin);
    CamposBD::TextoONulo(*p("ID_TERMINAL_LIN"), FIdTerminalLin);
    if (Oferta) p("OFERTA_")->SetInteger(Oferta->GetCodigo());
    else p("OFERTA_")->SetNull();
    if (auto* x = p("TFIDE_PUNTOS_CANJEADOS")) x->SetInteger(FPuntosCanjeados);
    if (auto* x = p("CITA_")) {
        // An appointment number below 1 means none and is stored as NULL.
        if (Cita >= 1) x->SetInteger(Cita);
        else x->SetNull();
    }
    p("ARTCARGAUTO")->SetInteger(FArtCargAuto ? 1 : 0);
    if (auto* x = p("ESTADO_ART")) x->SetInteger(EstadoArt);
    CamposBD::TextoONulo(*p("CODTARIFA"), FCodTarifa);
    // Has to run before the steps below, which put other text into the same statement. The result
    // is kept now because it is what the method returns.
    const int filas = Usentencias::Ejecutar(s);

    if (TDesglose* v = a.GetDesgloses().GetSeleccionado()) {
        // The flag alone doesn't decide. DESGLOSE is first looked up by article and variant
        // number, so a variant stored by an earlier save isn't inserted a second time even if its
        // object is still flagged as new.
        if (v->GetNuevo()) {
            // A separate query on the same transaction, so it also sees a variant inserted earlier
            // in this transaction and not yet committed.
            db::Query q(s.GetDatabase(), s.GetTransaction());
            q.SQL().Add("SELECT ARTICULO_ FROM DESGLOSE WHERE ARTICULO_=:ARTICULO_ AND DESGLOSE_=:DESGLOSE_");
            q.ParamByName("ARTICULO_").SetString(a.GetCodigo());
            q.ParamByName("DESGLOSE_").SetInteger(v->GetDesglose());
            q.Open();
            const bool existe = !q.IsEmpty();
            q.Close();
            if (!existe) v->Insertar(s);
            s.Close();
        }
    }
    GuardarValoresFila(s, tabla, a, numLin);
    // The menu's articles are stored before the extras of the line's own article, so they also
    // take their line numbers first.
    if (Menu) GuardarLineasMenu(s, tabla);
    if (a.GetNumExtras() > 0) GuardarExtras(s, tabla, a, numLin, "");

    // Vouchers are issued only when the line reaches a final ticket or invoice. Saving it to the
    // temporary, parked or reserved table registers none.
    const bool tablaGuardada = tabla == TTablaLineasTPV::LineaVenta || tabla == TTablaLineasTPV::LineaFactura;
    // One voucher per unit: a quantity of 3 calls RegistrarBono three times. Storing a document
    // again that is no longer new issues none, and neither does a return with a negative quantity.
    if (doc.GetNuevo() && FCantidad > 0 && tablaGuardada && dynamic_cast<TBono*>(Compuesto.get()))
        for (int i = 0; i < FCantidad; ++i) RegistrarBono(s);
    s.Close();
    return filas;
}

// Writes the property values of the article's selected variant into the table that goes with the
// line table. It serves both the line's own row and the menu articles, with numLinFila tying the
// values to the row just stored. Without a selected variant it writes nothing.
void TLineaVenta::GuardarValoresFila(db::Statement& s, TTablaLineasTPV tabla, const TArticulo& art,
                                     int32_t numLinFila) {
    TDocumentoVenta& doc = *Documento;
    const TDesglose* v = art.GetDesgloses().GetSeleccionado();
    if (!v) return;
    // As in the kitchen orders, the variant's number is stored only when SinValoresVariables()
    // holds, and 0 otherwise.
    const int32_t numero = v->SinValoresVariables() ? v->GetDesglose() : 0;
    for (int i = 0; i < v->GetNumValores(); ++i) {
        const TValorPropiedad& valor = *v->GetValor(i);
        Usentencias::Preparar(s, {std::string("INSERT INTO ") + TablaValores(tabla) + " (CAJA_, SERIE_, " +
                                  ColumnaDocumento(tabla) +
                                  ", NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN) VALUES "
                                  "(:CAJA_,:SERIE_,:TICKET_,:NUM_LIN,:PROPIEDAD_,:DESGLOSE_,:ARTICULO_,:VALOR_,"
                                  ":VALOR_LIN)"});
        s.ParamByName("CAJA_").SetInteger(doc.CajaLineas());
        s.ParamByName("SERIE_").SetInteger(doc.SerieLineas());
        // The parameter is called TICKET_ for invoices too; only the column name in the text
        // changes, to FACTURA_.
        s.ParamByName("TICKET_").SetInteger(tabla == TTablaLineasTPV::Temporal ? doc.NumeroTemporal()
                                                                               : doc.GetNumero());
        s.ParamByName("NUM_LIN").SetInteger(numLinFila);
        s.ParamByName("PROPIEDAD_").SetString(valor.Propiedad ? valor.Propiedad->GetCodigo() : "");
        s.ParamByName("DESGLOSE_").SetInteger(numero);
        s.ParamByName("ARTICULO_").SetString(art.GetCodigo());
        s.ParamByName("VALOR_").SetString(valor.GetValor());
        s.ParamByName("VALOR_LIN").SetString(valor.GetDescripcion());
        Usentencias::Ejecutar(s);
    }
    }

// Stores one row for each article of each menu group, followed by that article's property values
// and extras. There is no filter by monitor or printed state, unlike in the kitchen orders.
// Returns the result of the last insert, which may be that of an extra, and 0 for a menu without
// articles.
int TLineaVenta::GuardarLineasMenu(db::Statement& s, TTablaLineasTPV tabla) {
    if (!Menu) return 0;
    TDocumentoVenta& doc = *Documento;
    static const std::vector<TColumna> columnas = {
        {"CAJA_", TODAS},      {"SERIE_", VFTA},         {"VENDEDOR_", TODAS},   {"ARTICULO_", TODAS},
        {"MAGNITUD_", TODAS},  {"SUBFAMILIA_", TODAS},   {"FAMILIA_", TODAS},    {"PROVEEDOR_", TODAS},
        {"COMENTARIO", TODAS}, {"PARTEDEMENU", TODAS},   {"GRUPO", TODAS},       {"CODIGOMENU", TODAS},
        {"CONCEPTO", TODAS},   {"DTO", TODAS},           {"PRECIO", TODAS},      {"IVA", TODAS},
        {"RECARGO", TODAS},    {"CUANTIADTO", TODAS},    {"COMISION", TODAS},    {"CANTIDAD", TODAS},
        {"PRECIOCOSTE", TODAS}, {"HORA", TODAS},         {"ENOFERTA", TODAS},    {"COMANDAIMPRESA", T | A},
        {"NUM_LIN", TODAS},    {"CAJAS", T},             {"LORDART", TODAS},     {"POSCOMENSAL", VFTA},
        {"ORDENVIADO", T | A}, {"CODBARRAS", T},         {"INCEXTRA", TODAS},    {"FACTORV", TODAS},
        {"UDS_COMANDA", VFTA}, {"NUM_LIN_ART", TODAS},   {"OFERTA_", TODAS},     {"TFIDE_PUNTOS_CANJEADOS", V | F},
    };
    // False, because here GRUPO is a real parameter filled with the name of the article's group.
    TInsercion ins(tabla, columnas, false);
    // IVA_ and INVITACION are written as the literals 0 and NULL.
    std::string texto = ins.Texto();
    // The first " (" in the text opens the column list, so the two names land right behind the
    // bracket, ahead of the document column.
    texto.replace(texto.find(" (") + 2, 0, "IVA_, INVITACION, ");
    // The literals go to the front of the values in the same order as the names above; both
    // insertions must change together or the columns shift against their values. A parked row gets
    // NULL for the tax code where the other tables get 0.
    texto.replace(texto.find("VALUES (") + 8, 0, tabla == TTablaLineasTPV::Aparcado ? "NULL, NULL, " : "0, NULL, ");
    // cajas numbers the menu's articles 0, 1, 2 and so on across its groups. It advances only for
    // the temporary table, since the increment sits inside the test for the CAJAS column.
    int filas = 0, cajas = 0;
    for (int g = 0; g < Menu->GetNumGrupos(); ++g) {
        const TGrupo& grupo = *Menu->GetGrupo(g);
        for (int i = 0; i < grupo.GetNumArticulos(); ++i) {
            const TArticulo& c = *grupo.GetArticulo(i);
            // Prepared again for each article because storing the previous one's values and extras
            // may have left other text in the statement.
            Usentencias::Preparar(s, {texto});
            auto p = [&](const char* n) { return ins.Param(s, n); };
            const int32_t numLin = doc.SiguienteLineaGuardada();
            s.ParamByName("NDOC").SetInteger(tabla == TTablaLineasTPV::Temporal ? doc.NumeroTemporal()
                                                                                : doc.GetNumero());
            p("CAJA_")->SetInteger(doc.CajaLineas());
            if (auto* x = p("SERIE_")) x->SetInteger(doc.SerieLineas());
            p("VENDEDOR_")->SetString(FVendedor->GetVendedor());
            p("ARTICULO_")->SetString(c.GetCodigo());
            p("MAGNITUD_")->SetString(Codigo(c.Magnitud));
            p("SUBFAMILIA_")->SetString(Codigo(c.SubFamilia));
            p("FAMILIA_")->SetString(Codigo(c.Familia));
            p("PROVEEDOR_")->SetString(Codigo(c.Proveedor));
            p("COMENTARIO")->SetString(c.GetComentario());
            p("PARTEDEMENU")->SetString("S");
            p("GRUPO")->SetString(grupo.Grupo);
            p("CODIGOMENU")->SetString(FArticulo->GetCodigo());
            p("CONCEPTO")->SetString(c.GetNombre());
            // The component rows carry no amounts. Price and tax stand on the menu's own row, so
            // adding up the document's rows counts them once.
            for (const char* cero : {"DTO", "PRECIO", "IVA", "RECARGO", "CUANTIADTO", "COMISION"})
                p(cero)->SetFloat(0);
            // Only the sign of the line's quantity is kept: a menu line of 3 gives 1 here, a
            // return of 3 gives -1.
            p("CANTIDAD")->SetFloat(FCantidad < 0 ? -1 : 1);
            p("PRECIOCOSTE")->SetFloat(c.GetPrecioCoste());
            p("HORA")->SetDateTime(FHora);
            p("ENOFERTA")->SetString("0");
            if (auto* x = p("COMANDAIMPRESA")) x->SetString(CamposBD::SN(c.GetComandaImpresa()));
            p("NUM_LIN")->SetInteger(numLin);
            if (auto* x = p("CAJAS")) x->SetFloat(cajas++);
            p("LORDART")->SetInteger(c.GetOrdArt());
            if (auto* x = p("POSCOMENSAL")) x->SetInteger(FArticulo->GetPosComensal());
            if (auto* x = p("ORDENVIADO")) x->SetInteger(c.GetOrdenEnviado() ? 1 : 0);
            if (auto* x = p("CODBARRAS")) x->SetString(c.GetCodigo());
            // What choosing this article adds to the menu is kept apart in INCEXTRA, as PRECIO is
            // 0 on this row.
            p("INCEXTRA")->SetFloat(c.GetIncPrecio());
            p("FACTORV")->SetFloat(c.GetFactor());
            // Printing is tracked per article inside a menu: the line's FUdsComanda counts only
            // for an article that has itself been printed, and the others store 0.
            if (auto* x = p("UDS_COMANDA")) x->SetFloat(c.GetComandaImpresa() ? FUdsComanda : 0);
            p("NUM_LIN_ART")->SetInteger(FNumLin);
            if (Oferta) p("OFERTA_")->SetInteger(Oferta->GetCodigo());
            else p("OFERTA_")->SetNull();
            if (auto* x = p("TFIDE_PUNTOS_CANJEADOS")) x->SetInteger(FPuntosCanjeados);
            filas = Usentencias::Ejecutar(s);
            GuardarValoresFila(s, tabla, c, numLin);
            // Passes on the number just given to this article, so that its extras refer to the
            // component's row and not to the menu's.
            if (c.GetNumExtras() > 0) filas = GuardarExtras(s, tabla, c, numLin, grupo.Grupo);
        }
    }
    return filas;
}

// Stores one row per extra of an article, either the line's own or one inside a menu. Each extra
// takes a line number of its own and points to its article's row through NUM_LIN_REF, unlike in
// the kitchen orders, where it repeats the article's number. Returns the result of the last
// insert.
int TLineaVenta::GuardarExtras(db::Statement& s, TTablaLineasTPV tabla, const TArticulo& articulo,
                               int32_t numLinRef, const std::string& grupo) {
    TDocumentoVenta& doc = *Documento;
    static const std::vector<TColumna> columnas = {
        {"CAJA_", TODAS},        {"SERIE_", VFTA},       {"VENDEDOR_", TODAS},   {"ARTICULO_", TODAS},
        {"MAGNITUD_", TODAS},    {"SUBFAMILIA_", TODAS}, {"FAMILIA_", TODAS},    {"PROVEEDOR_", TODAS},
        {"PRECIOCOSTE", TODAS},  {"GRUPOEXTRA_", TODAS}, {"PARTEDEMENU", TODAS}, {"CODIGOMENU", TODAS},
        {"GRUPO", TODAS},        {"CONCEPTO", TODAS},    {"DTO", TODAS},         {"PRECIO", TODAS},
        {"IVA", TODAS},          {"RECARGO", TODAS},     {"CUANTIADTO", TODAS},  {"COMISION", TODAS},
        {"CANTIDAD", TODAS},     {"HORA", TODAS},        {"ENOFERTA", TODAS},    {"COMANDAIMPRESA", T | A},
        {"NUM_LIN", TODAS},      {"CAJAS", T},           {"LORDART", TODAS},     {"ORDENVIADO", T | A},
        {"NUM_LIN_REF", TODAS},  {"ESEXTRA", TODAS},     {"CODBARRAS", T},       {"INCEXTRA", TODAS},
        {"FACTORV", TODAS},      {"UDS_COMANDA", VFTA},  {"NUM_LIN_ART", TODAS}, {"OFERTA_", TODAS},
    };
    TInsercion ins(tabla, columnas, false);
    std::string texto = ins.Texto();
    // Three names here and three literals below, in the same order, put at the front of their
    // lists as in GuardarLineasMenu.
    texto.replace(texto.find(" (") + 2, 0, "IVA_, COMENTARIO, INVITACION, ");
    texto.replace(texto.find("VALUES (") + 8, 0,
                  tabla == TTablaLineasTPV::Aparcado ? "NULL, NULL, NULL, " : "0, NULL, NULL, ");
    // In a menu the printed mark belongs to the article that has the extra; on a plain line it
    // belongs to the line.
    const bool impreso = Menu ? articulo.GetComandaImpresa() : FComandaImpresa;
    // cajas starts again at 0 on each call, so it counts the extras of a single article.
    int filas = 0, cajas = 0;
    for (int i = 0; i < articulo.GetNumExtras(); ++i) {
        const TExtraArticulo& e = *articulo.GetExtra(i);
        Usentencias::Preparar(s, {texto});
        auto p = [&](const char* n) { return ins.Param(s, n); };
        s.ParamByName("NDOC").SetInteger(tabla == TTablaLineasTPV::Temporal ? doc.NumeroTemporal() : doc.GetNumero());
        p("CAJA_")->SetInteger(doc.CajaLineas());
        if (auto* x = p("SERIE_")) x->SetInteger(doc.SerieLineas());
        p("VENDEDOR_")->SetString(FVendedor->GetVendedor());
        // An extra without an article stores NULL in these six columns. Both branches must cover
        // the same names, or a parameter would be left unset.
        if (const TArticulo* ea = e.GetArticulo()) {
            p("ARTICULO_")->SetString(ea->GetCodigo());
            p("MAGNITUD_")->SetString(Codigo(ea->Magnitud));
            p("SUBFAMILIA_")->SetString(Codigo(ea->SubFamilia));
            p("FAMILIA_")->SetString(Codigo(ea->Familia));
            p("PROVEEDOR_")->SetString(Codigo(ea->Proveedor));
            p("PRECIOCOSTE")->SetFloat(ea->GetPrecioCoste());
        } else {
            for (const char* n : {"ARTICULO_", "MAGNITUD_", "SUBFAMILIA_", "FAMILIA_", "PROVEEDOR_", "PRECIOCOSTE"})
                p(n)->SetNull();
        }
        // The temporary table files an extra under the subfamily and family of the article it was
        // added to. This has to come after the block above, whose values it replaces.
        if (tabla == TTablaLineasTPV::Temporal) {
            p("SUBFAMILIA_")->SetString(Codigo(articulo.SubFamilia));
            p("FAMILIA_")->SetString(Codigo(articulo.Familia));
        }
        p("GRUPOEXTRA_")->SetString(e.GrupoExtra);
        p("PARTEDEMENU")->SetString("N");
        p("CODIGOMENU")->SetString(Menu ? FArticulo->GetCodigo() : "");
        p("GRUPO")->SetString(grupo);
        p("CONCEPTO")->SetString(e.GetDescripcion());
        for (const char* cero : {"DTO", "PRECIO", "IVA", "RECARGO", "CUANTIADTO", "COMISION"}) p(cero)->SetFloat(0);
        p("CANTIDAD")->SetFloat(FCantidad);
        p("HORA")->SetDateTime(FHora);
        p("ENOFERTA")->SetString("0");
        if (auto* x = p("COMANDAIMPRESA")) x->SetString(CamposBD::SN(impreso));
        // Drawn while binding, after the article's own number was taken, so the reference and the
        // extra's number differ.
        p("NUM_LIN")->SetInteger(doc.SiguienteLineaGuardada());
        if (auto* x = p("CAJAS")) x->SetFloat(cajas++);
        p("LORDART")->SetInteger(articulo.GetOrdArt());
        if (auto* x = p("ORDENVIADO")) x->SetInteger(articulo.GetOrdenEnviado() ? 1 : 0);
        p("NUM_LIN_REF")->SetInteger(numLinRef);
        p("ESEXTRA")->SetInteger(1);
        if (auto* x = p("CODBARRAS")) x->SetString(articulo.GetCodigo());
        // The extra's charge goes to INCEXTRA, while its price and the other amounts are stored as
        // 0.
        p("INCEXTRA")->SetFloat(e.Incremento);
        p("FACTORV")->SetFloat(e.Factor);
        // With FUdsComanda at 2, an extra on a plain line stores 2; in a menu it stores 2 only if
        // its article has been printed, and 0 otherwise.
        if (auto* x = p("UDS_COMANDA")) x->SetFloat(Menu ? (articulo.GetComandaImpresa() ? FUdsComanda : 0) : FUdsComanda);
        p("NUM_LIN_ART")->SetInteger(FNumLin);
        if (Oferta) p("OFERTA_")->SetInteger(Oferta->GetCodigo());
        else p("OFERTA_")->SetNull();
        filas = Usentencias::Ejecutar(s);
    }
    return filas;
}

// Registers one voucher for the document's customer. It fills the line's TBono with the data of
// this sale and then has it insert itself, so after several calls the object holds the id of the
// last voucher. Without a voucher or a document it returns 0 instead of throwing.
int TLineaVenta::RegistrarBono(db::Statement& s) {
    auto* bono = dynamic_cast<TBono*>(Compuesto.get());
    if (!bono || !Documento) return 0;
    TDocumentoVenta& doc = *Documento;
    // A validity of 30 days expires 30 days from today. Below one day no date is worked out and
    // the zero date is passed on.
    const rtl::TDateTime caducidad =
        bono->GetDiasCaducidad() >= 1 ? rtl::Date() + bono->GetDiasCaducidad() : rtl::TDateTime(0);
    // Decided by the document's class name; whatever is not a TTicket is treated as an invoice,
    // both in the text and in the document field.
    const bool ticket = doc.GetNombreClase() == "TTicket";
    // Series 3 and number 125 give "Ticket 3/125".
    const std::string observaciones = std::string(ticket ? "Ticket " : "Factura ") +
                                      std::to_string(doc.SerieLineas()) + "/" + std::to_string(doc.GetNumero());
    // A new id is drawn on each call, which keeps the vouchers of a line with several units apart
    // although they share one object.
    const int id = bono->SiguienteIdCliBono(s, doc.GetBloqueIdBono(), doc.GetDelegacion());
    bono->SetIdCliBono(id);
    bono->SetCampoDocumento(ticket ? TDocumentoBono::Ticket : TDocumentoBono::Factura);
    bono->SetFechaCaducidad(caducidad);
    bono->SetSerie(doc.SerieLineas());
    bono->SetNumDocumento(doc.GetNumero());
    bono->SetDelegacion(doc.GetDelegacion());
    bono->SetObservaciones(observaciones);
    return bono->InsertarCliBono(s, doc.GetCliente().GetCodigo());
}

// Writes the rebate amount and code onto the line's stored row. The row must already exist, so
// GuardarEnTabla for the ticket or invoice comes first; an UPDATE that matches no row changes
// nothing and raises no SQL error.
int TLineaVenta::ActualizarRapel(db::Statement& s) {
    if (!Documento) throw rtl::Exception("La línea no pertenece a ningún documento");
    // A TFacturaTPV updates the invoice lines, any other document class the ticket lines. Both
    // texts use the same parameter names, so the bindings below serve either.
    const bool factura = Documento->GetNombreClase() == "TFacturaTPV";
    // The line's own stored row: the rebate of a line that came from a
    // ticket belongs to the document it is on now, not to that ticket.
    Usentencias::Preparar(s, {factura ? "UPDATE LINEAFACTURA SET RAPEL_GENERADO=:RAPEL_GENERADO, "
                                        "RAPEL_CODIGO=:RAPEL_CODIGO WHERE FACTURA_=:NDOC AND SERIE_=:SERIE_ AND "
                                        "NUM_LIN=:NUM_LIN"
                                      : "UPDATE LINEAVENTA SET RAPEL_GENERADO=:RAPEL_GENERADO, "
                                        "RAPEL_CODIGO=:RAPEL_CODIGO WHERE TICKET_=:NDOC AND SERIE_=:SERIE_ AND "
                                        "NUM_LIN=:NUM_LIN"});
    s.ParamByName("RAPEL_GENERADO").SetFloat(FRapelGenerado);
    s.ParamByName("RAPEL_CODIGO").SetInteger(FRapelCodigo);
    s.ParamByName("NDOC").SetInteger(Documento->GetNumero());
    s.ParamByName("SERIE_").SetInteger(Documento->SerieLineas());
    // The number given at storing takes precedence, because menu articles and extras also use up
    // numbers and it can move away from FNumLin. A negative value falls back to the line's own
    // number.
    s.ParamByName("NUM_LIN").SetInteger(FNumLinGuardada >= 0 ? FNumLinGuardada : FNumLin);
    return Usentencias::Ejecutar(s);
}
