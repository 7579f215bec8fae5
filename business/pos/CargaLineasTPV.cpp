/*
 * Rebuilds the lines of a ticket, invoice, parked ticket or reserved ticket from one joined query.
 * A line can span several rows, one per property value, and a set menu is followed by the rows of
 * its dishes and extras. Cargar walks the rows and hands the same cursor to the helpers, several
 * of which move it, so the row where each one leaves it is part of its contract. Lookups of other
 * tables go through a second query, which keeps the main cursor in place. The values stored on the
 * line are applied after the article's, so that they prevail.
 */
#include "business/pos/CargaLineasTPV.h"

#include <cmath>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Bono.h"
#include "business/catalogue/Combinado.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/ExtraArticulo.h"
#include "business/catalogue/Grupo.h"
#include "business/catalogue/MenuTPV.h"
#include "business/catalogue/Pack.h"
#include "business/purchases/Proveedor.h"
#include "business/catalogue/SubFamilia.h"
#include "business/core/Ustringsutils.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/pos/DocumentoTPV.h"
#include "business/promotions/Oferta.h"
#include "business/staff/Vendedor.h"

namespace {

db::Field& F(db::Query& q, const char* columna) { return q.FieldByName(columna); }
std::string Texto(db::Query& q, const char* c) { return F(q, c).AsString(); }
int32_t Entero(db::Query& q, const char* c) { return F(q, c).AsInteger(); }
double Real(db::Query& q, const char* c) { return F(q, c).AsFloat(); }
// Just the exact text "S" counts as yes; "s", "N" or a blank reads as false.
bool EsS(db::Query& q, const char* c) { return F(q, c).AsString() == "S"; }
bool Nulo(db::Query& q, const char* c) { return F(q, c).IsNull(); }

// Strips blanks from both ends, not tabs or other control characters; a text of blanks alone gives
// an empty one. For " AB " the first kept position is 1 and the last 2, so two characters are
// taken.
std::string Recortar(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

TCargaLineasTPV::TCargaLineasTPV(TDocumentoTPV& documento, TOrigen origen) : FDocumento(documento), FOrigen(origen) {}

// Appends to the lines the document already has, without clearing them. The result is the record
// count of the joined query, not the number of lines added; 0 means that nothing was found.
int TCargaLineasTPV::Cargar(db::Query& q) {
    const bool ticket = FOrigen != TOrigen::Factura;
    const bool reservado = FOrigen == TOrigen::Reservado;
    const std::string tabla = FOrigen == TOrigen::Aparcado ? "LINEAVENTA_APARCADO"
                              : reservado                  ? "LINEAVENTA_RESERVADO"
                              : ticket                     ? "LINEAVENTA"
                                                           : "LINEAFACTURA";
    // Parked and reserved tickets are keyed by TICKET_ like issued ones; the invoice alone uses
    // FACTURA_.
    const std::string numero = ticket ? "TICKET_" : "FACTURA_";
    const bool aparcado = FOrigen == TOrigen::Aparcado;
    q.Close();
    q.SQL().Clear();
    // Each kind joins its own value table on its own key; a parked line's
    // salesperson comes under an alias of its own, apart from the header's
    // seller name.
    q.SQL().Add(std::string("SELECT DISTINCT L.*, V.*, A.*, M.*, AGE.ARTICULO_ AS TIENEEXTRAS, EMP.NOMBRE AS ") +
                (aparcado ? "NOMVENDEDORLIN" : "NOMVENDEDOR") + ", O.TIPO_ AS TIPO_OFERTA");
    q.SQL().Add("FROM " + tabla + " L ");
    q.SQL().Add("LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_ ");
    q.SQL().Add("LEFT OUTER JOIN MAGNITUD M ON M.MAGNITUD_=A.MAGNITUD_ ");
    // An article with several extra groups matches several rows here. Nothing but the article code
    // is selected from them, so SELECT DISTINCT folds the copies into one; otherwise the line's
    // rows would repeat. TIENEEXTRAS is null when the article has no group.
    q.SQL().Add("LEFT OUTER JOIN ARTGRUPOEXTRA AGE ON AGE.ARTICULO_=A.ARTICULO_ ");
    switch (FOrigen) {
        case TOrigen::Ticket:
            q.SQL().Add("LEFT OUTER JOIN VAL_PROP_LINEAVENTA V ON (L.CAJA_=V.CAJA_ AND L.SERIE_=V.SERIE_ AND "
                        "L.TICKET_=V.TICKET_ AND L.NUM_LIN=V.NUM_LIN)");
            break;
        case TOrigen::Factura:
            q.SQL().Add("LEFT OUTER JOIN VAL_PROP_LINEAFACTURA V ON (L.SERIE_=V.SERIE_ AND L.FACTURA_=V.FACTURA_ AND "
                        "L.NUM_LIN=V.NUM_LIN)");
            break;
        case TOrigen::Aparcado:
            q.SQL().Add("LEFT OUTER JOIN VAL_PROP_LINEAVENTA_APARCADO V ON (L.SERIE_=V.SERIE_ AND "
                        "L.TICKET_=V.TICKET_ AND L.NUM_LIN=V.NUM_LIN)");
            break;
        case TOrigen::Reservado:
            q.SQL().Add("LEFT OUTER JOIN VAL_PROP_LINEAVENTA_RESERVADO V ON (L.TICKET_=V.TICKET_ AND "
                        "L.NUM_LIN=V.NUM_LIN)");
            break;
    }
    q.SQL().Add("LEFT OUTER JOIN VENDEDOR EMP ON L.VENDEDOR_=EMP.VENDEDOR_");
    q.SQL().Add("LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_");
    // Reserved tickets are numbered apart from any series.
    q.SQL().Add("WHERE L." + numero + " = :" + numero + (reservado ? "" : " AND L.SERIE_ = :SERIE_"));
    // The value rows of a line in property order, as the article's variants
    // hold their values, so that the match by position compares like with
    // like.
    q.SQL().Add("ORDER BY L.NUM_LIN ASC, V.PROPIEDAD_ ASC");
    q.ParamByName(numero).SetInteger(FDocumento.GetNumero());
    // The series parameter exists in the SQL under the same condition, so the two tests must
    // change together.
    if (!reservado) q.ParamByName("SERIE_").SetInteger(FDocumento.GetSerieCodigo());
    if (!q.Prepared()) q.Prepare();
    q.Open();
    const int filas = q.RecordCount();
    if (filas == 0) {
        q.Close();
        return 0;
    }

    // Works in the same transaction as q, so the lookups see the data of the same unit of work
    // while q stays open on its row.
    db::Query aux(q.GetDatabase(), q.GetTransaction());
    q.First();
    // Each pass starts on the first row of a line and has to end on the first row of what follows.
    while (!q.Eof()) {
        // The line joins the document before it is read, so an error halfway leaves it there
        // partly filled.
        TLineaVenta& linea = FDocumento.AgregarLinea(std::make_unique<TLineaVenta>());
        TArticulo& articulo = linea.GetArticulo();
        const int32_t numLin = Entero(q, "NUM_LIN");
        linea.SetNumLinGuardada(numLin);
        // Read now because the cursor will have left this row by the time the extra groups are
        // loaded.
        const bool conGruposExtras = !Nulo(q, "TIENEEXTRAS");
        articulo.LeerDeDataSet(q);
        // Kept before LeerLinea replaces it with the factor stored on the line; it is needed again
        // below for a variant without a factor.
        const double factorArticulo = articulo.GetFactor();
        LeerLinea(q, aux, linea);
        LeerPromocion(q, aux, linea);
        const std::string codigoMenu = Texto(q, "CODIGOMENU");
        // Both an empty code and "0" mean that the line is not a set menu.
        const bool esMenu = !codigoMenu.empty() && codigoMenu != "0";
        if (esMenu) LeerMenu(q, aux, linea);
        else LeerCompuesto(q, aux, linea);
        // A set-menu line has one row of its own; the rows after its menu
        // belong to what follows, so only other lines rebuild a variant.
        if (articulo.CargarPropiedades(aux) > 0 && !esMenu) {
            // Comes back on the last row of the line, so that the Next below reaches the following
            // line.
            LeerDesglose(q, aux, articulo, false);
            // A line of a variant without a factor stores 0 (the variant's);
            // its sale took the variant's stock by the article's factor, so
            // the article keeps its own: giving the sale back moves the same.
            const TDesglose* v = articulo.GetDesgloses().GetSeleccionado();
            if (v && v->GetFactor() == 0) articulo.SetFactor(factorArticulo);
        }
        if (!esMenu) {
            q.Next();
            // Value rows left by an earlier configuration of an article that
            // no longer has properties belong to this line, not to a new one.
            while (!q.Eof() && Entero(q, "NUM_LIN") == numLin && F(q, "ESEXTRA").AsInteger() == 0) q.Next();
        }
        if (conGruposExtras) articulo.CargarGruposExtras(aux);
        if (q.Eof()) break;
        // Extras are tied to the article just read by their position, directly behind its rows.
        // The increment is recalculated once the whole run is in. If the row has no reference,
        // LeerExtras does not move the cursor and the next pass reads the row as a line.
        if (F(q, "ESEXTRA").AsInteger() != 0 && LeerExtras(q, &articulo))
            articulo.SetIncrementoExtras(articulo.CalcularIncrementoExtras());
    }
    q.Close();
    return filas;
}

// Has to run after the article has read itself from the row, because it replaces the article's
// factor, VAT and cost with those of the sale. Columns that not every line table has are tested
// with FindField first.
void TCargaLineasTPV::LeerLinea(db::Query& q, db::Query& aux, TLineaVenta& l) {
    TArticulo& a = l.GetArticulo();
    if (db::Field* f = q.FindField("ID_TERMINAL_LIN")) l.SetIdTerminalLin(f->AsString());
    l.SetConcepto(Texto(q, "CONCEPTO"));
    a.SetFactor(Real(q, "FACTORV"));
    a.Iva->SetCodigo(Entero(q, "IVA_"));
    a.Iva->Cargar(aux);
    l.GetVendedor().SetVendedor(Texto(q, "VENDEDOR_"));
    const bool aparcado = FOrigen == TOrigen::Aparcado;
    l.GetVendedor().SetNombre(Texto(q, aparcado ? "NOMVENDEDORLIN" : "NOMVENDEDOR"));
    l.SetComentario(Texto(q, "COMENTARIO"));
    l.SetDto(Real(q, "DTO"));
    l.SetImporteDto(Real(q, "CUANTIADTO"));
    l.SetCantidad(Real(q, "CANTIDAD"));
    // A parked line keeps its discount per unit, which the kitchen and the
    // price recalculation of a reopened sale work from.
    if (aparcado) {
        const double cantidad = Real(q, "CANTIDAD");
        // A discount of 6 on 3 units gives 2 per unit; a quantity of 0 gives 0 instead of a
        // division by zero.
        l.SetImpDto(cantidad != 0 ? Real(q, "CUANTIADTO") / cantidad : 0);
    }
    l.SetInvitacion(EsS(q, "INVITACION"));
    l.SetPrecio(Real(q, "PRECIO"));
    l.SetEnOferta(EsS(q, "ENOFERTA"));
    a.SetPrecioCoste(Real(q, "PRECIOCOSTE"));
    l.SetBase(Real(q, "BASE"));
    l.SetIva(Real(q, "IVA"));
    l.SetImporteIva(Real(q, "CUANTIAIVA"));
    l.SetHora(F(q, "HORA").AsDateTime());
    l.SetImporteRecargo(Real(q, "RECARGO"));
    // The rate is not read but derived from the amounts: a surcharge of 1.04 on a base of 20 gives
    // 5.2. The absolute value keeps it positive when the amounts have opposite signs, and a base
    // of 0 leaves the rate untouched.
    if (l.GetBase() != 0) l.SetRecargo(std::fabs(l.GetImporteRecargo() / l.GetBase()) * 100);
    l.SetPorComi(Real(q, "PORCOMISION"));
    // Quantity by price less the whole line's discount: 3 units at 2.50 with a discount of 1 give
    // 6.50.
    l.SetImporteTotal(Real(q, "CANTIDAD") * Real(q, "PRECIO") - Real(q, "CUANTIADTO"));
    if (!Nulo(q, "CODBARRAS")) l.SetCodBarras(Texto(q, "CODBARRAS"));
    l.SetCajas(Real(q, "CAJAS"));
    a.SetOrdArt(static_cast<int16_t>(Entero(q, "LORDART")));
    // Reserved lines have no diner, kitchen, state, loyalty or rebate columns.
    if (q.FindField("POSCOMENSAL")) a.SetPosComensal(Entero(q, "POSCOMENSAL"));
    if (q.FindField("ESTADO_ART")) l.EstadoArt = Entero(q, "ESTADO_ART");
    if (q.FindField("RAPEL_GENERADO")) l.SetRapelGenerado(Real(q, "RAPEL_GENERADO"));
    if (q.FindField("RAPEL_CODIGO")) l.SetRapelCodigo(Entero(q, "RAPEL_CODIGO"));
    l.SetLinAnulada(Entero(q, "LIN_ANULADA") != 0);
    // The cancelled line is looked up in the document while it is still being filled, so this
    // depends on the rows arriving in line number order, with the cancelled line ahead of the one
    // that cancels it.
    l.LineaAnulada = Nulo(q, "NUM_LIN_ANULADA") ? nullptr : FDocumento.GetLinea(Entero(q, "NUM_LIN_ANULADA"));
    // The current line is already in the document, so the lookup can return the line itself; a
    // line must not point to itself as the one it cancels.
    if (l.LineaAnulada == &l) l.LineaAnulada = nullptr;
    // Parked lines carry what the kitchen knows of them: printed, sent and
    // the units already sent (stored after the printed mark, which would
    // otherwise make them the whole quantity).
    if (aparcado) {
        l.SetComandaImpresa(EsS(q, "COMANDAIMPRESA"));
        const int32_t enviado = Entero(q, "ORDENVIADO");
        // Limited to 0..255 before narrowing to one byte; without the limit 300 would be stored as
        // 44.
        l.SetOrdEnviado(static_cast<uint8_t>(enviado < 0 ? 0 : enviado > 255 ? 255 : enviado));
    }
    if (q.FindField("UDS_COMANDA")) l.SetUdsComanda(Real(q, "UDS_COMANDA"));
    if (q.FindField("TFIDE_PUNTOS_CANJEADOS")) l.SetPuntosCanjeados(Entero(q, "TFIDE_PUNTOS_CANJEADOS"));
    l.SetArtCargAuto(Entero(q, "ARTCARGAUTO") > 0);
    l.SetCodTarifa(Texto(q, "CODTARIFA"));
    if (FOrigen == TOrigen::Factura) {
        // An invoice line counts as coming from a ticket when both series and number are present;
        // with one of them missing, both are set to 0.
        const bool desdeTicket = !Nulo(q, "SERIE_TICKET") && !Nulo(q, "NUM_TICKET");
        l.SerieTicket = desdeTicket ? Entero(q, "SERIE_TICKET") : 0;
        l.NumTicket = desdeTicket ? Entero(q, "NUM_TICKET") : 0;
        l.DesdeTicket = desdeTicket;
    }
}

void TCargaLineasTPV::LeerPromocion(db::Query& q, db::Query& aux, TLineaVenta& l) {
    l.Oferta.reset();
    // TIPO_OFERTA comes from the join with OFERTA, so it is null when the promotion's row is gone;
    // the line then keeps no promotion, though its stored prices and discounts remain.
    if (Nulo(q, "OFERTA_") || Nulo(q, "TIPO_OFERTA")) return;
    auto oferta = TLineaVenta::CrearOferta(Entero(q, "TIPO_OFERTA"), Entero(q, "OFERTA_"), "");
    if (!oferta) return;
    oferta->Cargar(aux);
    l.Oferta = std::move(oferta);
}

// The current row supplies the menu itself, and the rows behind it its groups, dishes and extras.
// On return the cursor is on the first row that is not part of the menu, or at the end, which is
// why Cargar does not advance after it.
void TCargaLineasTPV::LeerMenu(db::Query& q, db::Query& aux, TLineaVenta& l) {
    auto menu = std::make_unique<TMenuTPV>();
    menu->SetCodigo(Texto(q, "CODIGOMENU"));
    menu->SetNombre(Texto(q, "CONCEPTO"));
    menu->SetPrecio(Real(q, "PRECIO"));
    // Taken before the pointer moves into the line; the menu object stays where it is, so the
    // reference remains valid while menu becomes empty.
    TMenuTPV& m = *menu;
    l.Menu = std::move(menu);
    l.ConMenu = true;
    if (!q.Eof()) q.Next();

    TArticulo* ultimoPlato = nullptr;
    // A row without a group ends the menu even if its code is the same, so a second sale of the
    // same menu begins a line of its own at its heading row. Consecutive rows with an equal GRUPO
    // form one group.
    while (!q.Eof() && Texto(q, "CODIGOMENU") == m.GetCodigo() && !Nulo(q, "GRUPO")) {
        TGrupo& g = m.NuevoGrupo();
        g.SetOrden(m.GetNumGrupos() - 1);
        g.SetGrupo(Texto(q, "GRUPO"));
        while (!q.Eof() && !Nulo(q, "GRUPO") && Texto(q, "GRUPO") == g.Grupo) {
            if (F(q, "ESEXTRA").AsInteger() == 0) {
                TArticulo& plato = g.NuevoArticulo();
                plato.SetCodigo(Texto(q, "ARTICULO_"));
                plato.SetNombre(Texto(q, "CONCEPTO"));
                plato.Magnitud->SetCodigo(Texto(q, "MAGNITUD_"));
                plato.Iva->SetIva(Real(q, "IVA_"));
                plato.SubFamilia->SetCodigo(Texto(q, "SUBFAMILIA_"));
                plato.Familia->SetCodigo(Texto(q, "FAMILIA_"));
                plato.Proveedor->SetCodigo(Texto(q, "PROVEEDOR_"));
                plato.SetPrecioCoste(Real(q, "PRECIOCOSTE"));
                plato.SetComentario(Texto(q, "COMENTARIO"));
                plato.SetOrdArt(static_cast<int16_t>(Entero(q, "LORDART")));
                if (q.FindField("POSCOMENSAL")) plato.SetPosComensal(Entero(q, "POSCOMENSAL"));
                if (FOrigen == TOrigen::Aparcado) {
                    plato.SetOrdenEnviado(Entero(q, "ORDENVIADO") != 0);
                    plato.SetComandaImpresa(EsS(q, "COMANDAIMPRESA"));
                }
                plato.SetIncPrecio(Real(q, "INCEXTRA"));
                plato.SetFactor(Real(q, "FACTORV"));
                plato.SetAfectaStock(EsS(q, "AFECTA_STOCK"));
                // A dish with properties may take several rows; the call returns on the last of
                // them, and the step below goes on from there.
                if (plato.CargarPropiedades(aux) > 0) LeerDesglose(q, aux, plato, true);
                // Declared outside both loops, so extras that open a group still go to the last
                // dish of the group before.
                ultimoPlato = &plato;
            }
            if (q.Eof() || F(q, "ESEXTRA").AsInteger() == 0) q.Next();
            // A run of extras belongs to the dish read last; before the first
            // dish it is passed over. A row that starts no run is passed over
            // too, so the walk always moves on.
            else if (!LeerExtras(q, ultimoPlato)) q.Next();
        }
    }
}

// Consumes the run of consecutive rows that share the current row's NUM_LIN_REF: with references
// 4, 4, 7 it reads two rows and stops on the third. With a null article the rows are passed over
// without being stored. False means that the row has no reference and the cursor has not moved.
bool TCargaLineasTPV::LeerExtras(db::Query& q, TArticulo* articulo) {
    if (Nulo(q, "NUM_LIN_REF")) return false;
    const int32_t referencia = Entero(q, "NUM_LIN_REF");
    bool leidos = false;
    while (!q.Eof() && !Nulo(q, "NUM_LIN_REF") && Entero(q, "NUM_LIN_REF") == referencia) {
        if (articulo) LeerExtra(q, *articulo);
        leidos = true;
        q.Next();
    }
    return leidos;
}

void TCargaLineasTPV::LeerExtra(db::Query& q, TArticulo& articulo) {
    TExtraArticulo* extra = nullptr;
    // A row without an article is a free-text remark whose text is in CONCEPTO; with neither of
    // them no extra is created.
    if (Nulo(q, "ARTICULO_")) {
        if (Nulo(q, "CONCEPTO")) return;
        extra = &articulo.NuevoExtraComentario();
        extra->NuevoComentario(Texto(q, "CONCEPTO"));
    } else {
        extra = &articulo.NuevoExtraArticulo();
        TArticulo& a = extra->EsArticulo() ? *extra->GetArticulo() : extra->NuevoArticulo();
        try {
            a.LeerDeDataSet(q);
        } catch (const std::exception&) {
            // The extra keeps what its article read.
        }
        // Set after the article's own read, so that the text stored on the line replaces the
        // catalogue name.
        a.SetNombre(Texto(q, "CONCEPTO"));
    }
    extra->Factor = Real(q, "FACTORV");
    extra->Incremento = Real(q, "INCEXTRA");
    extra->GrupoExtra = Texto(q, "GRUPOEXTRA_");
}

// Tries a combined product by COMBINADO_, then a pack and then a voucher pack by the article code.
// The first one found is handed over to the line and ends the search; if none exists the line
// stays a plain one.
void TCargaLineasTPV::LeerCompuesto(db::Query& q, db::Query& aux, TLineaVenta& l) {
    auto combinado = std::make_unique<TCombinado>();
    combinado->SetCodigo(Texto(q, "COMBINADO_"));
    if (combinado->Existe(aux)) {
        combinado->Cargar(aux);
        l.Compuesto = std::move(combinado);
        l.CompuestoCargado = true;
        return;
    }
    const std::string articulo = Texto(q, "ARTICULO_");
    auto pack = std::make_unique<TPack>();
    pack->SetCodigo(articulo);
    if (pack->Existe(aux)) {
        pack->Cargar(aux);
        l.Compuesto = std::move(pack);
        l.CompuestoCargado = true;
        return;
    }
    // A voucher pack is a pack of its own table.
    aux.Close();
    aux.SQL().SetText("SELECT * FROM BONO WHERE BONO_ = :bono_");
    aux.ParamByName("bono_").SetString(articulo);
    aux.Open();
    const bool esBono = !aux.IsEmpty();
    // Closed before TBono loads itself through the same query; the answer has been saved by then.
    aux.Close();
    if (esBono) {
        auto bono = std::make_unique<TBono>();
        bono->SetCodigo(articulo);
        bono->Cargar(aux);
        l.Compuesto = std::move(bono);
        l.CompuestoCargado = true;
    }
}

// Gathers the property values of a line or dish into a candidate variant, then selects an equal
// one among the article's variants or adds the candidate. The article's properties must be loaded
// before, and the cursor must be on the first row of the line or dish.
void TCargaLineasTPV::LeerDesglose(db::Query& q, db::Query& aux, TArticulo& articulo, bool esPlato) {
    TConjuntoDesgloses& variantes = articulo.GetDesgloses();
    // The invoice and the reserved ticket match the line's values against
    // the article's stored variants; the others add the line's own.
    if (!esPlato && (FOrigen == TOrigen::Factura || FOrigen == TOrigen::Reservado)) variantes.Cargar(aux, false);
    auto nuevo = std::make_unique<TDesglose>();
    nuevo->SetDesglose(Entero(q, "DESGLOSE_"));
    // The factor the line was sold with, which its stock movement and a
    // ticket issued from a parked or reserved one go by.
    if (!esPlato && FOrigen != TOrigen::Factura) nuevo->SetFactor(Real(q, "FACTORV"));
    const int32_t numLin = Entero(q, "NUM_LIN");
    const std::string codigo = Texto(q, "ARTICULO_");
    // For a dish the article code has to stay the same too, so the walk stops at the next dish
    // even if both share a line number.
    while (!q.Eof() && Entero(q, "NUM_LIN") == numLin && (!esPlato || Texto(q, "ARTICULO_") == codigo)) {
        auto valor = std::make_unique<TValorPropiedad>();
        auto propiedad = std::make_unique<TPropiedad>();
        propiedad->SetCodigo(Texto(q, "PROPIEDAD_"));
        // A property that the article no longer has gives a negative index; the value is still
        // kept, with just the property's code.
        const int i = articulo.GetPropiedades().BuscarPropiedad(*propiedad);
        if (i >= 0) {
            const TPropiedad* p = articulo.GetPropiedades().GetPropiedad(i);
            propiedad->SetNombre(p->GetNombre());
            propiedad->SetDescripcion(p->GetDescripcion());
            propiedad->SetValoresVariables(p->GetValoresVariables());
        }
        valor->SetValor(Texto(q, "VALOR_"));
        valor->SetDescripcion(Texto(q, "VALOR_LIN"));
        nuevo->AgregarValor(std::move(valor), std::move(propiedad));
        q.Next();
    }

    TDesglose* coincidente = nullptr;
    for (int i = 0; i < variantes.GetNumDesgloses() && !coincidente; ++i) {
        TDesglose* v = variantes.GetDesglose(i);
        // A variant with fewer values cannot match. One with more can, since the comparison covers
        // the positions that the line has.
        if (v->GetNumValores() < nuevo->GetNumValores()) continue;
        bool igual = true;
        for (int k = 0; k < nuevo->GetNumValores() && igual; ++k)
            igual = Recortar(v->GetValor(k)->GetValor()) == Recortar(nuevo->GetValor(k)->GetValor());
        // Values compare by position and without outer blanks: "Rojo " and "M" match "Rojo" and
        // "M", but not "M" and "Rojo". The first match ends the search.
        if (igual) coincidente = v;
    }
    if (coincidente) {
        // The candidate is dropped in this case, along with the factor it took from the line.
        coincidente->Seleccionado = true;
    } else {
        // Marked as an existing, loaded variant because its values come from a stored line.
        // Everything is set before the move into the collection, after which nuevo is empty.
        nuevo->SetNuevo(false);
        nuevo->SetCargado(true);
        nuevo->Articulo = &articulo;
        nuevo->CargarStock(aux);
        nuevo->Seleccionado = true;
        variantes.Agregar(std::move(nuevo));
    }
    // The walk stopped one row past the line, and both callers advance by themselves, so it steps
    // back. With value rows 1 and 2 it stopped on row 3 and returns to 2. At the end there is no
    // following row to protect and it stays there.
    if (!q.Eof()) q.Prior();
}
