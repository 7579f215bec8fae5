/*
 * Stores, reloads and settles the advances of orders and delivery notes, for customers and
 * suppliers alike. An own advance is a due date linked to its document through the side's link
 * table, while each use of an advance is a REFERENCIASVTO row naming the source document, the
 * document that takes the amount, and the amount. Guardar replaces what is stored with what the
 * two lists hold, and Cargar fills those lists again. PasarAAlbaran creates uses in memory only,
 * so the note must be saved afterwards. AplicarAFactura and RevertirFactura move the used amounts
 * on the payment movements up and down as invoices come and go.
 */
#include "business/receivables/AnticiposDocumento.h"

#include <algorithm>
#include <set>

#include "business/core/CamposBD.h"
#include "business/receivables/UCartera.h"
#include "business/receivables/VtoAnticipoCobro.h"
#include "business/receivables/VtoAnticipoPago.h"
#include "platform/rtl/Exception.h"

namespace {

// The names of the link table of each side.
struct TTablaAnticipos {
    const char* tabla;    // VTOANTICOBRO / VTOANTIPAGO
    const char* numero;   // NUMEROSALIDA_ / NUMEROENTRADA_
    const char* tercero;  // CLIENTE_ / PROVEEDOR_
};
// Gives the names that differ between the sides, which are joined into the SQL text because table
// and column names cannot be bound as parameters. The structures are static, so the returned
// reference stays valid.
const TTablaAnticipos& Tabla(bool venta) {
    static const TTablaAnticipos venta_{"VTOANTICOBRO", "NUMEROSALIDA_", "CLIENTE_"};
    static const TTablaAnticipos compra{"VTOANTIPAGO", "NUMEROENTRADA_", "PROVEEDOR_"};
    return venta ? venta_ : compra;
}

// Only replaces the statement's text: the caller still has to bind the parameters and call
// ExecQuery.
void Ejecutar(db::Statement& s, const std::string& sql) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add(sql);
}

// "Anticipo Pedido 0001/0000042", "Anticipo Albarán 0001/0000007".
std::string TextoAnticipo(const TDocumentoCartera& d) {
    // Type 9 is an order and 10 a delivery note; another type leaves the word out, so series 3 and
    // number 12 give "Anticipo 0003/0000012".
    std::string clase = d.Tipo == 9 ? "Pedido " : d.Tipo == 10 ? "Albarán " : "";
    return "Anticipo " + clase + UCartera::Rellenar(d.Serie, 4) + "/" + UCartera::Rellenar(d.Numero, 7);
}

}  // namespace

TAnticiposDocumento::TAnticiposDocumento(bool venta) : FVenta(venta) {}

TAnticiposDocumento::~TAnticiposDocumento() = default;

std::unique_ptr<TVtoAnticipo> TAnticiposDocumento::NuevoAnticipo() const {
    if (FVenta) return std::make_unique<TVtoAnticipoCobro>();
    return std::make_unique<TVtoAnticipoPago>();
}

// The returned reference is to the advance itself, not to the slot in the vector, so it survives
// later additions and ends with Limpiar or the removal of that advance.
TVtoAnticipo& TAnticiposDocumento::AnadirPropio(std::unique_ptr<TVtoAnticipo> a) {
    FPropios.push_back(std::move(a));
    return *FPropios.back();
}

TVtoAnticipo& TAnticiposDocumento::AnadirUsado(std::unique_ptr<TVtoAnticipo> a) {
    FUsados.push_back(std::move(a));
    return *FUsados.back();
}

void TAnticiposDocumento::Limpiar() {
    FPropios.clear();
    FUsados.clear();
}

void TAnticiposDocumento::ComprobarTotal(double anticipoTotal, double total) {
    // The first test lets an advance of zero or less through whatever the total is: 0 against a
    // total of -50 passes, while 150 against 120 throws.
    if (UCartera::ImporteMayor(anticipoTotal, 0) && UCartera::ImporteMayor(anticipoTotal, total))
        throw rtl::Exception("El anticipo no puede superar el total del documento");
}

void TAnticiposDocumento::InsertarReferencia(db::Statement& s, const TVtoAnticipo& a,
                                             const TDocumentoCartera* origen) const {
    Ejecutar(s, "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
                "FACTURA_REF, IMPORTE_REF, ES) VALUES (:VENCIMIENTO_, :SERIE_, :NUMERODOC_, :TIPODOC_, :TIPO_REF, "
                ":SERIE_REF, :NUMDOC_REF, :FACTURA_REF, :IMPORTE_REF, :ES)");
    // One row describes one use: SERIE_, NUMERODOC_ and TIPODOC_ name the document the advance
    // came from, the _REF columns the document that takes it. Missing source keys and negative
    // reference numbers are turned into 0 before they reach EnteroONulo. ES keeps the two sides
    // apart, since customer and supplier uses share this table.
    s.ParamByName("VENCIMIENTO_").SetInteger(a.GetId());
    CamposBD::EnteroONulo(s.ParamByName("SERIE_"), origen ? origen->Serie : 0);
    CamposBD::EnteroONulo(s.ParamByName("NUMERODOC_"), origen ? origen->Numero : 0);
    CamposBD::EnteroONulo(s.ParamByName("TIPODOC_"), origen ? origen->Tipo : 0);
    CamposBD::EnteroONulo(s.ParamByName("TIPO_REF"), a.GetTipoRef() > 0 ? a.GetTipoRef() : 0);
    CamposBD::EnteroONulo(s.ParamByName("SERIE_REF"), a.GetSerieRef());
    CamposBD::EnteroONulo(s.ParamByName("NUMDOC_REF"), a.GetNumDocRef() > 0 ? a.GetNumDocRef() : 0);
    CamposBD::EnteroONulo(s.ParamByName("FACTURA_REF"), a.GetFacturaRef() > 0 ? a.GetFacturaRef() : 0);
    s.ParamByName("IMPORTE_REF").SetFloat(a.GetImporteRef());
    s.ParamByName("ES").SetString(Lado());
    s.ExecQuery();
}

void TAnticiposDocumento::InsertarPago(db::Statement& s, TVtoAnticipo& a) const {
    // The query runs in the statement's own transaction, so it also sees rows this save has
    // written but not yet committed.
    db::Query q(s.GetDatabase(), s.GetTransaction());
    TMovimientoCartera& m = a.AnadirMovimiento(a.CrearMovimiento());
    // The number is asked from the database, so the advance's earlier movements must already be
    // written when this runs.
    m.SetNumero(m.SiguienteNumero(q));
    m.SetFecha(a.GetFecha());
    m.SetCodigoConcepto(a.GetConceptoCartera());
    // The concept is loaded before its counterpart account is read from it a few lines below.
    if (m.GetConcepto()) m.GetConcepto()->Cargar(q);
    m.SetTexto(a.GetConcepto());
    m.SetImporte(a.GetImporte());
    m.SetContrapartida(m.GetConcepto() ? m.GetConcepto()->GetContrapartida() : std::string());
    if (FVenta) m.GetVendedor().SetVendedor(a.GetVendedor().GetVendedor());
    q.SQL().Clear();
    // Both reads put the invoiced uses in SUMA, which becomes the movement's used amount. With
    // uses of 40 by an invoice and 25 by a delivery note, SUMA is 40, and the first form also
    // returns 25 as SUMA_NOTAS.
    const bool notas = a.GetUsosEnUnaTransaccion();
    if (notas) {
        // The notes' uses in the same read, for the note the same save
        // makes (see TVencimiento::UsosEnUnaTransaccion).
        q.SQL().Add("SELECT SUM(CASE WHEN FACTURA_REF IS NOT NULL OR FACTURA_REF>0 THEN IMPORTE_REF END) AS SUMA, "
                    "SUM(CASE WHEN FACTURA_REF IS NULL THEN IMPORTE_REF END) AS SUMA_NOTAS FROM REFERENCIASVTO ");
        q.SQL().Add("WHERE VENCIMIENTO_=:VENCIMIENTO_ AND ES=:ES");
    } else {
        q.SQL().Add("SELECT SUM(IMPORTE_REF) AS SUMA FROM REFERENCIASVTO ");
        q.SQL().Add("WHERE VENCIMIENTO_=:VENCIMIENTO_ AND ES=:ES AND (FACTURA_REF IS NOT NULL OR FACTURA_REF>0)");
    }
    q.ParamByName("VENCIMIENTO_").SetInteger(a.GetId());
    q.ParamByName("ES").SetString(Lado());
    q.Open();
    q.First();
    m.SetUsado(q.FieldByName("SUMA").AsFloat());
    // SUM over no rows is null, so the null flag travels with the amount to tell "no uses by
    // notes" from a sum of zero.
    if (notas)
        a.UsosNotasLeidos(Lado(), q.FieldByName("SUMA_NOTAS").IsNull(), q.FieldByName("SUMA_NOTAS").AsFloat());
    q.Close();
    m.Insertar(s);
}

// Removes the due dates found through the link table first, then the references in which the
// document appears as taker or as source. Guardar starts with this, so uses that are not in its
// lists when it runs are not written back.
void TAnticiposDocumento::Eliminar(db::Statement& s, const TDocumentoCartera& doc) const {
    const TTablaAnticipos& t = Tabla(FVenta);
    {
        db::Query q(s.GetDatabase(), s.GetTransaction());
        q.SQL().Add(std::string("SELECT VENCIMIENTO_ FROM ") + t.tabla + " WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND " +
                    t.numero + "=:NUMERO");
        q.ParamByName("TIPO_").SetInteger(doc.Tipo);
        q.ParamByName("SERIE_").SetInteger(doc.Serie);
        q.ParamByName("NUMERO").SetInteger(doc.Numero);
        q.Open();
        // The ids are collected and the query closed before deleting, so that no rows are removed
        // from under an open read.
        std::vector<int32_t> ids;
        for (q.First(); !q.Eof(); q.Next()) ids.push_back(q.Fields(0).AsInteger());
        q.Close();
        for (int32_t id : ids) TVencimiento::EliminarFilas(s, id);
    }
    for (const char* donde : {"WHERE TIPO_REF=:TIPO AND SERIE_REF=:SERIE AND NUMDOC_REF=:DOC AND ES=:ES",
                              "WHERE TIPODOC_=:TIPO AND SERIE_=:SERIE AND NUMERODOC_=:DOC AND ES=:ES"}) {
        Ejecutar(s, std::string("DELETE FROM REFERENCIASVTO ") + donde);
        s.ParamByName("TIPO").SetInteger(doc.Tipo);
        s.ParamByName("SERIE").SetInteger(doc.Serie);
        s.ParamByName("DOC").SetInteger(doc.Numero);
        s.ParamByName("ES").SetString(Lado());
        s.ExecQuery();
    }
}

// The order matters: old rows go first, own advances are inserted next, then the uses, and the
// payments come last because InsertarPago sums the reference rows written just before.
void TAnticiposDocumento::Guardar(db::Statement& s, const TDocumentoCartera& doc) {
    Eliminar(s, doc);
    for (auto& a : FPropios) {
        // An advance created before the document had its number takes a fresh copy of the keys,
        // otherwise both its text and its link would carry number 0.
        if (!a->GetDocumento() || a->GetDocumento()->Numero == 0) a->AdoptarDocumento(doc.Copia());
        a->SetConcepto(TextoAnticipo(*a->GetDocumento()));
        a->Insertar(s);
    }
    for (auto& u : FUsados) {
        if (UCartera::ImporteCero(u->GetImporteRef(), UCartera::Decimales())) continue;
        // A use recorded before the using document had its number.
        if (u->GetNumDocRef() <= 0 && u->GetFacturaRef() <= 0) {
            u->SetTipoRef(doc.Tipo);
            u->SetSerieRef(doc.Serie);
            u->SetNumDocRef(doc.Numero);
        }
        // A use that already names a note or an invoice keeps those keys, so saving an order
        // rewrites its uses under the documents that took them.
        InsertarReferencia(s, *u, u->GetDocumento());
    }
    for (auto& a : FPropios) {
        const auto& movs = a->GetMovimientos();
        const bool tienePrimero =
            std::any_of(movs.begin(), movs.end(), [](const auto& m) { return m->GetNumero() == 1; });
        if (tienePrimero) InsertarPago(s, *a);
    }
}

int TAnticiposDocumento::Cargar(db::Query& q, const TDocumentoCartera& doc, bool usados) {
    const TTablaAnticipos& t = Tabla(FVenta);
    Limpiar();
    q.Close();
    q.SQL().Clear();
    // The reference columns are null placeholders, so that LeerDeDataSet finds the same names here
    // as in the read of the used advances below.
    q.SQL().Add("SELECT V.*, C.*, M.CONCEPTO_ AS CON_CARTERA, CAST(NULL AS SMALLINT) AS TIPO_REF, CAST(NULL AS INTEGER) "
                "AS SERIE_REF, CAST(NULL AS INTEGER) AS NUMDOC_REF, CAST(NULL AS INTEGER) AS FACTURA_REF, "
                "CAST(NULL AS DOUBLE PRECISION) AS IMPORTE_REF, M.VENDEDOR_ AS MOV_VENDEDOR_");
    q.SQL().Add(std::string("FROM VENCIMIENTO V JOIN ") + t.tabla + " C ON C.VENCIMIENTO_=V.VENCIMIENTO_");
    q.SQL().Add("LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO>1");
    q.SQL().Add(std::string("WHERE C.TIPO_=:TIPO_ AND C.SERIE_=:SERIE_ AND C.") + t.numero + "=:NUMERO");
    q.SQL().Add("ORDER BY C.NUMERO, V.VENCIMIENTO_, M.NUMERO");
    q.ParamByName("TIPO_").SetInteger(doc.Tipo);
    q.ParamByName("SERIE_").SetInteger(doc.Serie);
    q.ParamByName("NUMERO").SetInteger(doc.Numero);
    q.Open();
    std::set<int32_t> vistos;
    for (q.First(); !q.Eof(); q.Next()) {
        // An advance with several later movements comes once per movement.
        if (!vistos.insert(q.FieldByName("VENCIMIENTO_").AsInteger()).second) continue;
        auto a = NuevoAnticipo();
        a->LeerDeDataSet(q);
        if (!q.FieldByName("CON_CARTERA").IsNull()) a->SetConceptoCartera(q.FieldByName("CON_CARTERA").AsInteger());
        a->AdoptarDocumento(doc.Copia());
        AnadirPropio(std::move(a));
    }
    q.Close();

    if (usados && (doc.Tipo == 9 || doc.Tipo == 10)) {
        q.SQL().Clear();
        q.SQL().Add(std::string("SELECT V.*, VA.") + t.tercero + " AS TERCERO, VA.NUMERO, R.TIPODOC_, R.SERIE_ AS "
                    "SERIE_DOC, R.NUMERODOC_, R.TIPO_REF, R.SERIE_REF, R.NUMDOC_REF, R.FACTURA_REF, R.IMPORTE_REF, "
                    "M.CONCEPTO_ AS CON_CARTERA, M.VENDEDOR_ AS MOV_VENDEDOR_");
        q.SQL().Add("FROM REFERENCIASVTO R JOIN VENCIMIENTO V ON V.VENCIMIENTO_=R.VENCIMIENTO_");
        q.SQL().Add(std::string("JOIN ") + t.tabla + " VA ON VA.VENCIMIENTO_=V.VENCIMIENTO_");
        q.SQL().Add("LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO=2");
        // Take order 42 whose advance is used by note 7: the row has TIPODOC_ 9 and NUMERODOC_ 42,
        // with TIPO_REF 10 and NUMDOC_REF 7. Loading the note finds it by the reference keys,
        // loading the order by the source keys.
        q.SQL().Add(doc.Tipo == 10 ? "WHERE R.TIPO_REF=:TIPO AND R.SERIE_REF=:SERIE AND R.NUMDOC_REF=:DOC AND R.ES=:ES"
                                   : "WHERE R.TIPODOC_=:TIPO AND R.SERIE_=:SERIE AND R.NUMERODOC_=:DOC AND R.ES=:ES");
        q.SQL().Add("ORDER BY V.VENCIMIENTO_");
        q.ParamByName("TIPO").SetInteger(doc.Tipo);
        q.ParamByName("SERIE").SetInteger(doc.Serie);
        q.ParamByName("DOC").SetInteger(doc.Numero);
        q.ParamByName("ES").SetString(Lado());
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            // Repeated advances are kept here, unlike above, because each row is a separate use
            // with its own amount. Joining only movement 2 avoids a repeat for every later
            // movement.
            auto a = NuevoAnticipo();
            a->LeerDeDataSet(q);
            if (!q.FieldByName("CON_CARTERA").IsNull())
                a->SetConceptoCartera(q.FieldByName("CON_CARTERA").AsInteger());
            auto origen = std::make_unique<TDocumentoCartera>(FVenta ? TClaseDocumento::SalidaAlmacen
                                                                     : TClaseDocumento::EntradaAlmacen);
            origen->Tipo = q.FieldByName("TIPODOC_").AsInteger();
            origen->Serie = q.FieldByName("SERIE_DOC").AsInteger();
            origen->Numero = q.FieldByName("NUMERODOC_").AsInteger();
            // The customer is a number and the supplier a text code, hence the different reads of
            // the same column.
            if (FVenta) origen->Cliente = q.FieldByName("TERCERO").AsInteger();
            else origen->Proveedor = q.FieldByName("TERCERO").AsString();
            a->AdoptarDocumento(std::move(origen));
            AnadirUsado(std::move(a));
        }
        q.Close();
    }
    // Movements are loaded only now because they reuse the same query, which the loops above were
    // still reading.
    for (auto& a : FPropios) a->CargarMovimientos(q);
    for (auto& a : FUsados) a->CargarMovimientos(q);
    return static_cast<int>(FPropios.size() + FUsados.size());
}

double TAnticiposDocumento::PasarAAlbaran(db::Query& q, const TDocumentoCartera& pedido, TAnticiposDocumento& albaran,
                                          const TDocumentoCartera& docAlbaran, double anticipoTotal) const {
    for (const auto& a : FPropios) {
        const int decimales = UCartera::Decimales();
        double pendiente = a->ObtenerImportePendiente(q, false);
        if (!UCartera::ImporteMayor(pendiente, 0, decimales)) continue;
        // What fits is the note's total less the advances already on it, including those added by
        // this loop. With a total of 80 and 30 already advanced, 50 fits: a pending 100 is cut to
        // 50, the running total becomes 80, and the next advance finds no room and is skipped.
        const double cabe = docAlbaran.Total - anticipoTotal;
        if (UCartera::ImporteMayor(pendiente, cabe, decimales)) pendiente = cabe;
        if (!UCartera::ImporteMayor(pendiente, 0, decimales)) continue;
        auto uso = NuevoAnticipo();
        uso->Asignar(*a);
        uso->AdoptarDocumento(pedido.Copia());
        uso->SetTipoRef(10);
        uso->SetSerieRef(docAlbaran.Serie);
        uso->SetNumDocRef(docAlbaran.Numero);
        uso->SetImporteRef(pendiente);
        // The use goes to the note's list, not to this order's; the order's own advance is left as
        // it was.
        albaran.AnadirUsado(std::move(uso));
        anticipoTotal += pendiente;
    }
    return anticipoTotal;
}

double TAnticiposDocumento::AplicarAFactura(db::Query& q, db::Statement& s, const TDocumentoCartera& factura,
                                            const std::vector<TAlbaranFactura>& albaranes, TVencimiento& ultimo) {
    const bool venta = factura.EsVenta();
    const std::string lado = venta ? "S" : "E";
    TAnticiposDocumento usos(venta);
    for (const auto& albaran : albaranes) {
        auto anadir = [&](const TVtoAnticipo& a, const TDocumentoCartera* origen, double importe) {
            auto uso = usos.NuevoAnticipo();
            uso->Asignar(a);
            if (origen) uso->AdoptarDocumento(origen->Copia());
            uso->SetSerieRef(factura.Serie);
            uso->SetFacturaRef(factura.Numero);
            uso->SetImporteRef(importe);
            usos.AnadirUsado(std::move(uso));
        };
        // An own advance of the note goes to the invoice with its full amount, a used one only
        // with the part the note took.
        for (const auto& a : albaran.anticipos->GetPropios()) anadir(*a, albaran.documento, a->GetImporte());
        for (const auto& a : albaran.anticipos->GetUsados()) anadir(*a, a->GetDocumento(), a->GetImporteRef());
    }
    // The invoice's earlier references are cleared first, so applying again does not leave the
    // same uses twice.
    Ejecutar(s, "DELETE FROM REFERENCIASVTO WHERE SERIE_REF=:serie and FACTURA_REF=:doc and ES=:ES");
    s.ParamByName("serie").SetInteger(factura.Serie);
    s.ParamByName("doc").SetInteger(factura.Numero);
    s.ParamByName("ES").SetString(lado);
    s.ExecQuery();
    for (const auto& u : usos.GetUsados())
        if (!UCartera::ImporteCero(u->GetImporteRef(), UCartera::Decimales())) usos.InsertarReferencia(s, *u, u->GetDocumento());

    double aplicado = 0;
    std::set<int32_t> vistos;
    for (const auto& u : usos.GetUsados()) {
        // The amount below is asked per advance and invoice, not per note, so an advance that
        // reaches the invoice through two notes must be handled once or it would be booked twice.
        if (!vistos.insert(u->GetId()).second) continue;
        auto anticipo = usos.NuevoAnticipo();
        anticipo->SetId(u->GetId());
        anticipo->CargarMovimientos(q);
        for (const auto& m : anticipo->GetMovimientos()) {
            // Movement 1 is passed over: the used amount is kept on the payment, which comes after
            // it.
            if (m->GetNumero() <= 1) continue;
            const double usado = anticipo->ObtenerImporteUsado(q, 0, factura.Serie, 0, factura.Numero, lado);
            if (UCartera::ImporteCero(usado, UCartera::Decimales())) continue;
            m->ActualizarUsado(s, usado);
            // The same amount is added to the advance's payment and booked on the invoice's last
            // due date, and that booking is what RevertirFactura reads to undo it.
            ultimo.AplicarAnticipo(q, *m, usado);
            aplicado += usado;
        }
    }
    return aplicado;
}

void TAnticiposDocumento::RevertirFactura(db::Query& q, db::Statement& s, const TDocumentoCartera& factura,
                                          const std::vector<int32_t>& vencimientos) {
    const bool venta = factura.EsVenta();
    struct TUso {
        int32_t vto, num;
        double importe;
    };
    for (int32_t id : vencimientos) {
        std::vector<TUso> usos;
        q.Close();
        q.SQL().Clear();
        // Movements with VTO_REF and NUM_REF point at the advance movement they drew from. They
        // are read before EliminarFilas takes away the due date's rows, as the amounts to give
        // back are found here.
        q.SQL().Add("SELECT VTO_REF, NUM_REF, DEBE, HABER FROM MOVIMIENTOCARTERA "
                    "WHERE VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO>1 AND VTO_REF IS NOT NULL AND NUM_REF IS NOT NULL");
        q.ParamByName("VENCIMIENTO_").SetInteger(id);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            usos.push_back({q.FieldByName("VTO_REF").AsInteger(), q.FieldByName("NUM_REF").AsInteger(),
                            q.FieldByName(venta ? "HABER" : "DEBE").AsFloat()});
        q.Close();
        for (const auto& u : usos) {
            // Subtracts just this booking, so uses by other invoices stay: 80 used less 50 booked
            // here leaves 30. A null USADO counts as 0.
            Ejecutar(s, "UPDATE MOVIMIENTOCARTERA SET USADO=COALESCE(USADO, 0)-:IMPORTE "
                        "WHERE VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO=:NUMERO");
            s.ParamByName("IMPORTE").SetFloat(u.importe);
            s.ParamByName("VENCIMIENTO_").SetInteger(u.vto);
            s.ParamByName("NUMERO").SetInteger(u.num);
            s.ExecQuery();
        }
        TVencimiento::EliminarFilas(s, id);
    }
    // The references go once, after all due dates, as they are keyed by the invoice and not by due
    // date.
    Ejecutar(s, "DELETE FROM REFERENCIASVTO WHERE SERIE_REF=:serie and FACTURA_REF=:doc and ES=:ES");
    s.ParamByName("serie").SetInteger(factura.Serie);
    s.ParamByName("doc").SetInteger(factura.Numero);
    s.ParamByName("ES").SetString(venta ? "S" : "E");
    s.ExecQuery();
}
