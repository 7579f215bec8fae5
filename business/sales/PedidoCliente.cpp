/*
 * Stores, reloads and deletes customer orders, and turns quotes into orders and orders into
 * delivery notes. The inherited delivery note code does the shared part of inserting, updating and
 * reading, and the methods here then add the order's own columns, such as its served, purchased
 * and finished states. An order keeps its header in SALIDAALMACEN and its lines in LINEASALIDA,
 * both found by type, series and number. Quantities taken from a source document are marked on
 * both linked lines in memory and on the source's stored line, so memory and database must move
 * together. Work runs in the caller's transaction, and only the generation of a delivery note
 * commits it.
 */
#include "business/sales/PedidoCliente.h"

#include <cstdio>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/core/CamposBD.h"
#include "business/core/ContextoNegocio.h"
#include "business/core/Ustringsutils.h"
#include "business/customers/Cliente.h"
#include "business/customers/PosibleCliente.h"
#include "business/masterdata/Serie.h"
#include "business/masterdata/TipoVenta.h"
#include "business/sales/AnticipoVenta.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/Presupuesto.h"
#include "business/staff/Vendedor.h"
#include "business/catalogue/Almacen.h"
#include "business/masterdata/Iva.h"
#include "business/sales/Usentencias.h"
#include "business/masterdata/FormaPago.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"

using Usentencias::Ejecutar;
using Usentencias::Preparar;

// The possible customer is created together with the order, so the methods below dereference it
// without a null test.
TPedidoCliente::TPedidoCliente() : FPosibleCliente(std::make_unique<TPosibleCliente>()) {
    DefinirClase(TipoPedido, "TPedidoCliente", "Pedido Cliente", "PEDV", true);
}

TPedidoCliente::~TPedidoCliente() = default;

// Series 1 and number 123 give "Pedido de Venta : 0001/0000123".
std::string TPedidoCliente::Titulo() {
    char texto[64];
    std::snprintf(texto, sizeof texto, "Pedido de Venta : %04d/%07d", FSerie->GetCodigo(), FNumero);
    return texto;
}

// Writes the order-only columns onto a header row that must already exist. With estado true the
// possible customer is left out of the statement, so a change of state cannot overwrite the stored
// one.
int TPedidoCliente::GuardarEstado(db::Statement& s, bool insercion, bool estado) {
    // Served state 1 means wholly served and 2 partly served. Either one forces the order state to
    // 1, except during an insert, which keeps the state the order came with.
    if (!insercion && (FServido == 1 || FServido == 2)) FEstadoPedido = 1;
    const bool servido = FServido == 1 || FServido == 2;
    Preparar(s, {"UPDATE SALIDAALMACEN SET ",
                 estado ? "SERVIDO=:SERVIDO, FECHAPREVENTREGA=:FECHAPREVENTREGA, "
                        : "POSIBLECLIENTE_=:POSIBLECLIENTE_, SERVIDO=:SERVIDO, FECHAPREVENTREGA=:FECHAPREVENTREGA, ",
                 "ESTADOPEDIDO=:ESTADOPEDIDO, COMPRADO=:COMPRADO, FINALIZADO=:FINALIZADO",
                 servido ? ", FECHAREALENTREGA=:FECHAREALENTREGA" : "",
                 "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMEROSALIDA_=:NUMEROSALIDA_"});
    VincularDocumento(s, "NUMEROSALIDA_");
    s.ParamByName("SERVIDO").SetInteger(FServido);
    s.ParamByName("ESTADOPEDIDO").SetInteger(FEstadoPedido);
    s.ParamByName("COMPRADO").SetInteger(FComprado);
    s.ParamByName("FINALIZADO").SetString(CamposBD::SN(FFinalizado));
    // This parameter exists only when the same condition put its column into the SQL above, so the
    // two tests must stay alike. The same holds for estado and POSIBLECLIENTE_ below.
    if (servido) s.ParamByName("FECHAREALENTREGA").SetDateTime(FFechaRealEntrega);
    // The cast drops the time of day, so a value such as 0.75, which has no day part, is passed on
    // as 0.
    CamposBD::FechaONulo(s.ParamByName("FECHAPREVENTREGA"), static_cast<int64_t>(FFechaPrevEntrega) == 0 ? 0 : FFechaPrevEntrega);
    if (!estado) CamposBD::EnteroONulo(s.ParamByName("POSIBLECLIENTE_"), FPosibleCliente->GetCodigo());
    return Ejecutar(s);
}

int TPedidoCliente::Insertar(db::Statement& s) {
    ComprobarAnticipo(false);
    // Zero here ends the insert before the states, the advances or the new and modified flags are
    // touched.
    if (TAlbaranVenta::Insertar(s) == 0) return 0;
    FServido = EstadoServido();
    FComprado = EstadoComprado();
    const int filas = GuardarEstado(s, true, false);
    // The stored advances are removed and the ones in memory written again, so the two sets match.
    // With none in memory the order ends up with no stored advances.
    EliminarAnticipos(s);
    if (GetNumAnticipos() > 0) GuardarAnticipos(s);
    SetNuevo(false);
    SetModificado(false);
    NotificarCambio();
    return filas;
}

// Overwrites each line's served quantity and state with the stored ones, matched by stored row. A
// line with no stored match is reset to 0. It must run before the update writes the lines, or an
// outdated copy would undo what delivery notes have served since.
void TPedidoCliente::TomarServidoGuardado(db::Statement& s) {
    // A separate query on the same transaction, so it also sees changes that are not yet
    // committed.
    db::Query q(s.GetDatabase(), s.GetTransaction());
    const auto guardado = Usentencias::ServidoLineas(q, {true, FTipo, FSerie->GetCodigo(), FNumero});
    for (const auto& [fila, l] : LineasPorFilaGuardada()) {
        const auto it = guardado.find(fila);
        l->SetCantServida(it == guardado.end() ? 0 : it->second.first);
        l->SetServido(it == guardado.end() ? 0 : it->second.second);
    }
    // A real delivery date already held in memory wins; the stored one is fetched only when there
    // is none.
    if (static_cast<int64_t>(FFechaRealEntrega) != 0) return;
    Preparar(q, {"SELECT FECHAREALENTREGA FROM SALIDAALMACEN WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND "
                 "NUMEROSALIDA_=:NUMEROSALIDA_"});
    VincularDocumento(q, "NUMEROSALIDA_");
    q.Open();
    if (!q.Eof() && !q.FieldByName("FECHAREALENTREGA").IsNull())
        FFechaRealEntrega = q.FieldByName("FECHAREALENTREGA").AsDateTime();
    q.Close();
}

int TPedidoCliente::Actualizar(db::Statement& s) {
    ComprobarAnticipo(false);
    // What notes served is theirs to say: the stored rows, not this copy.
    TomarServidoGuardado(s);
    // Both dates are held across the inherited update and put back after it, so GuardarEstado
    // writes these values whatever that update leaves in the members.
    const rtl::TDateTime prevista = FFechaPrevEntrega, real = FFechaRealEntrega;
    TAlbaranVenta::Actualizar(s);
    FFechaPrevEntrega = prevista;
    FFechaRealEntrega = real;
    // The states are worked out from the lines, so this has to follow the refresh of the served
    // quantities above.
    FServido = EstadoServido();
    FComprado = EstadoComprado();
    const int filas = GuardarEstado(s, false, false);
    EliminarAnticipos(s);
    if (GetNumAnticipos() > 0) GuardarAnticipos(s);
    return filas;
}

// Removes links in which this order stands on either side, from both reference tables, and then
// the order's lines as well. Call it only when the whole order is going away.
int TPedidoCliente::EliminarReferencias(db::Statement& s) {
    int filas = 0;
    for (const char* tabla : {"DELETE FROM REFERENCIASSALIDA ", "DELETE FROM REFERENCIASENTRADA "}) {
        Preparar(s, {tabla, "WHERE (NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_ ", "AND ES=:ES) ",
                     "OR (NUMERO_REF=:NUMERO_ AND SERIE_REF=:SERIE_ AND TIPO_REF=:TIPO_ ", "AND ES_REF=:ES_REF) "});
        VincularDocumento(s, "NUMERO_");
        s.ParamByName("ES").SetString("S");
        s.ParamByName("ES_REF").SetString("S");
        filas = Ejecutar(s);
    }
    EliminarLineas(s);
    return filas;
}

// Links, lines and advances go before the header row, so nothing is left pointing at an order that
// no longer exists.
int TPedidoCliente::Eliminar(db::Statement& s) {
    SetNuevo(false);
    SetModificado(false);
    EliminarReferencias(s);
    EliminarAnticipos(s);
    EliminarReferenciasAnticipos(s);
    return EliminarCabecera(s);
}

void TPedidoCliente::LeerDeDataSet(db::Query& ds) {
    TAlbaranVenta::LeerDeDataSet(ds);
    try {
        // Nested loads use their own query because ds is still positioned on the row being read.
        db::Query aux(ds.GetDatabase(), ds.GetTransaction());
        FFechaPrevEntrega = ds.FieldByName("FECHAPREVENTREGA").AsDateTime();
        FFechaRealEntrega = ds.FieldByName("FECHAREALENTREGA").AsDateTime();
        FServido = ds.FieldByName("SERVIDO").AsInteger();
        FPosibleCliente->SetCodigo(ds.FieldByName("POSIBLECLIENTE_").AsInteger());
        if (FPosibleCliente->GetCodigo() > 0) FPosibleCliente->Cargar(aux);
        FComprado = ds.FieldByName("COMPRADO").AsInteger();
        FEstadoPedido = static_cast<int16_t>(ds.FieldByName("ESTADOPEDIDO").AsInteger());
        FAnticipo = ds.FieldByName("ANTICIPO").AsFloat();
        FAnticipoTotal = ds.FieldByName("ANTICIPOTOTAL").AsFloat();
        // Just inserted: the advances held are the ones stored.
        if (!CargaTrasInsertar()) CargarAnticipos(aux);
        FFinalizado = ds.FieldByName("FINALIZADO").AsString() == "S";
    } catch (const std::exception& e) {
        rtl::CurrentReporter().Error("", std::string(PrefijoLectura()) + "\n\n" + e.what(), e.what());
        // The error is reported and then thrown again, so the caller does not go on with a
        // half-read order.
        throw;
    }
}

// Once the lines are loaded, the purchased state is worked out from them and replaces the value
// held before.
int TPedidoCliente::CargarLineas(db::Query& q) {
    const int filas = TAlbaranVenta::CargarLineas(q);
    FComprado = EstadoComprado();
    return filas;
}

// Works from stored rows, in order: line states, header state, then the remaining header columns.
// For a quantity of 10, served 10 gives 1, served 4 gives 2 and served 0 gives 0. The header is 1
// when every line is 1, 0 when every line is 0, and otherwise 2, so one served and one unserved
// line give 2.
int TPedidoCliente::ActualizarEstado(db::Statement& s) {
    // The served states follow the stored served quantities here, whether
    // or not the database's own triggers keep them.
    Preparar(s, {"UPDATE LINEASALIDA SET SERVIDO=CASE WHEN CANT_SERVIDA>=CANTIDAD THEN 1 WHEN CANT_SERVIDA>0 THEN 2 "
                 "ELSE 0 END",
                 "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMEROSALIDA_"});
    VincularDocumento(s, "NUMEROSALIDA_");
    Ejecutar(s);
    // The header's stored states come back with its update.
    Preparar(s, {"UPDATE SALIDAALMACEN SET SERVIDO=(SELECT CASE WHEN MIN(L.SERVIDO)=1 THEN 1 WHEN MAX(L.SERVIDO)=0 "
                 "THEN 0 ELSE 2 END FROM LINEASALIDA L WHERE L.TIPO_=:TIPO_ AND L.SERIE_=:SERIE_ AND "
                 "L.NUMERO_=:NUMEROSALIDA_)",
                 "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMEROSALIDA_=:NUMEROSALIDA_", "RETURNING SERVIDO, COMPRADO"});
    VincularDocumento(s, "NUMEROSALIDA_");
    s.ExecQuery();
    // The returned values can be read only until Close. If no header row matched, the members keep
    // their earlier values.
    if (s.RowsAffected() > 0) {
        FServido = s.FieldByName("SERVIDO").AsInteger();
        FComprado = s.FieldByName("COMPRADO").AsInteger();
    }
    s.Close();
    return GuardarEstado(s, false, true);
}

// Amount still to be delivered, taxes included. An unserved order owes its whole total and a
// partly served one is summed from its stored lines; other states owe nothing.
double TPedidoCliente::ImportePendiente(db::Query& q) {
    if (FServido == 0) return FTotal;
    if (FServido != 2) return 0;
    Preparar(q, {"SELECT L.CANTIDAD, L.CANT_SERVIDA, L.IMPORTETOTAL, L.IMPORTEIVA, L.IMPORTERECARGO FROM LINEASALIDA L",
                 "WHERE L.TIPO_=:TIPO_ AND L.SERIE_=:SERIE_ AND L.NUMERO_=:NUMERO_"});
    VincularDocumento(q, "NUMERO_");
    q.Open();
    double suma = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const double cantidad = q.FieldByName("CANTIDAD").AsFloat();
        const double pendiente = cantidad - q.FieldByName("CANT_SERVIDA").AsFloat();
        // Each line counts in proportion to what is pending: quantity 10, served 4, total 100 and
        // tax 21 give 6 * 121 / 10 = 72.6. Lines served in excess do not reduce the sum, and the
        // zero test prevents a division by zero.
        if (pendiente > 0 && cantidad != 0)
            suma += pendiente *
                    (q.FieldByName("IMPORTETOTAL").AsFloat() + q.FieldByName("IMPORTEIVA").AsFloat() +
                     q.FieldByName("IMPORTERECARGO").AsFloat()) /
                    cantidad;
    }
    q.Close();
    return suma;
}

// Returns 1 when the quote was accepted and 0 when it is null, already ordered, or does not fit
// this order.
int TPedidoCliente::GenerarDesdePresupuesto(TPresupuesto* presupuesto, db::Query& q) {
    if (!presupuesto) return 0;
    bool aceptado = false;
    if (presupuesto->GetPedido() != 1) {
        db::Statement s(q.GetDatabase(), q.GetTransaction());
        // An empty order takes over the quote's header. One that already has lines accepts only
        // quotes of the same series and customer, so several quotes can be gathered in one order.
        if (FLineas.empty()) {
            CabeceraDesde(*presupuesto, q);
            FSubcuenta = presupuesto->GetSubcuenta();
            FPortes = presupuesto->GetPortes();
            FNumBultos = presupuesto->GetNumBultos();
            FFormaPago->Asignar(presupuesto->GetFormaPago());
            FPorRecFinanciero = presupuesto->GetPorRecFinanciero();
            // The number is sought after the series has been copied, since series and number
            // together identify the document.
            PrimerNumeroLibre(q);
            aceptado = true;
        } else {
            aceptado = presupuesto->GetSerie().GetCodigo() == FSerie->GetCodigo() &&
                       presupuesto->GetCliente().GetCodigo() == FCliente->GetCodigo();
        }
        if (aceptado) {
            for (int i = 0; i < presupuesto->GetNumLineas(); ++i) {
                TLineaAlmacen& lq = presupuesto->GetLinea(i);
                if (lq.GetPedido() == 1) continue;
                lq.CargarImagen(q);
                auto nueva = std::make_unique<TLineaAlmacen>();
                nueva->Asignar(lq);
                lq.Cargar(q);
                // Only the part not yet ordered moves across. A quote line of 10 with 4 ordered
                // gives a new line of 6, and the quote line then stands at 10 ordered.
                const double pendiente = lq.GetCantidad() - lq.GetCantPedida();
                TLineaAlmacen& ln = AgregarLinea(std::move(nueva));
                ln.SetNumLin(static_cast<int32_t>(FLineas.size()) - 1);
                // Each line holds the plain address of the other, so neither may be destroyed
                // while the link is in use.
                ln.LineaEnlazada = &lq;
                lq.LineaEnlazada = &ln;
                lq.SetCantPedida(lq.GetCantPedida() + pendiente);
                lq.SetPedido(1);
                ln.SetCantPedida(pendiente);
                ln.SetCantidad(pendiente);
                lq.IncrementarCantPedida(s, pendiente);
                // The quote line's stored ordered state follows its ordered
                // quantity, so the quote reads as ordered when reloaded.
                Preparar(s, {"UPDATE LINEASALIDA SET PEDIDO=CASE WHEN CANT_PEDIDA>=CANTIDAD THEN 1 WHEN "
                             "CANT_PEDIDA>0 THEN 2 ELSE 0 END",
                             "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN=:NUM_LIN"});
                s.ParamByName("TIPO_").SetInteger(presupuesto->GetTipo());
                s.ParamByName("SERIE_").SetInteger(presupuesto->GetSerie().GetCodigo());
                s.ParamByName("NUMERO_").SetInteger(presupuesto->GetNumero());
                s.ParamByName("NUM_LIN").SetInteger(lq.GetNumLin());
                Ejecutar(s);
            }
            InsertarEnlaces(s);
        }
    }
    const rtl::TDateTime entrega = presupuesto->GetFechaEntrega();
    // A delivery date already behind the current moment becomes 0. A later one loses its time of
    // day, so 45000.75 becomes 45000.
    FFechaPrevEntrega = entrega >= rtl::Now() ? rtl::TDateTime(static_cast<double>(static_cast<int64_t>(entrega))) : 0;
    return aceptado ? 1 : 0;
}

// Copies the header data shared by the source documents and marks the order as new and modified.
// The date is the current moment, not the source's, and the number is left for the caller to
// assign.
void TPedidoCliente::CabeceraDesde(const TSalidaAlmacen& origen, db::Query& q) {
    SetNuevo(true);
    SetModificado(true);
    FSerie->SetCodigo(origen.GetSerie().GetCodigo());
    FSerie->Cargar(q);
    FFecha = rtl::Now();
    FVendedor->Asignar(origen.GetVendedor());
    FCodVendedor = origen.GetCodVendedor();
    FCliente->Asignar(origen.GetCliente());
    // Only a quote passes on a possible customer; with another kind of source the present one
    // stays.
    if (const auto* p = dynamic_cast<const TPresupuesto*>(&origen)) FPosibleCliente->Asignar(*p->PosibleCliente());
    FNomCli = origen.GetCliente().GetNombre();
    FAlmacen->Asignar(origen.GetAlmacen());
    FPorDto = origen.GetPorDto();
    FIvaPortes->Asignar(origen.GetIvaPortes());
}

// Adds one line for the given quantity of a source line and returns 1, or 0 when the line is
// refused. The quantity is not compared with what is pending, so the caller must pass a suitable
// one.
int TPedidoCliente::ServirLineaPedido(TLineaAlmacen* origen, db::Query& q, double cantidad) {
    if (!origen || !origen->DocumentoSalida || origen->GetPedido() == 1) return 0;
    db::Statement s(q.GetDatabase(), q.GetTransaction());
    const TSalidaAlmacen& documento = *origen->DocumentoSalida;
    if (FLineas.empty()) {
        CabeceraDesde(documento, q);
        PrimerNumeroLibre(q);
    } else if (documento.GetSerie().GetCodigo() != FSerie->GetCodigo() ||
               documento.GetCliente().GetCodigo() != FCliente->GetCodigo()) {
        return 0;
    }
    auto nueva = std::make_unique<TLineaAlmacen>();
    nueva->Asignar(*origen);
    TLineaAlmacen& l = AgregarLinea(std::move(nueva));
    // The new line starts without references of its own; any copied from the source line belong to
    // that line.
    l.GetReferencias().clear();
    l.SetNumLin(static_cast<int32_t>(FLineas.size()) - 1);
    l.LineaEnlazada = origen;
    origen->LineaEnlazada = &l;
    l.SetCantidad(cantidad);
    l.SetCantPedida(cantidad);
    origen->SetCantPedida(origen->GetCantPedida() + cantidad);
    // Discounts are worked out after the quantity has been replaced, because the copied line still
    // had the source's quantity.
    CalcularDescuentosLinea(l);
    origen->IncrementarCantPedida(s, cantidad);
    InsertarEnlaces(s);
    return 1;
}

// Builds a delivery note from what is pending, applies the advances, stores it and commits. The
// early returns leave the transaction open for the caller.
void TPedidoCliente::GenerarAlbaran(db::Query& q, db::Statement& s) {
    const std::string tipoVenta = ContextoNegocio::Actual().LeerAjuste("PrestaShop", "TipoVenta", "");
    if (FLineas.empty()) return;
    TAlbaranVenta albaran;
    if (!tipoVenta.empty()) {
        albaran.GetTipoVenta().SetCodigo(tipoVenta);
        // A configured sale type that cannot be loaded is cleared, so the note does not carry an
        // unknown code.
        if (albaran.GetTipoVenta().Cargar(q) == 0) albaran.GetTipoVenta().SetCodigo("");
    }
    if (albaran.ServirPedido(this, q, s) <= 0) return;
    // Nothing pending: the note was never stored, so there is nothing to
    // delete, and the caller's transaction is the caller's to commit.
    if (albaran.GetNumLineas() == 0) return;

    char referencia[64];
    std::snprintf(referencia, sizeof referencia, "N/Ped: %04d/%07d", FSerie->GetCodigo(), FNumero);
    albaran.SetReferencia(referencia);
    albaran.GetFormaPago().Asignar(GetFormaPago());
    // The totals must be ready before the loop below, which limits the advances to the note's
    // total.
    albaran.CalcularTotales();
    albaran.SetSubcuenta(GetSubcuenta());
    for (int i = 0; i < GetNumAnticipos(); ++i) {
        TAnticipoVenta& a = GetAnticipo(i);
        double pendiente = a.ImportePendienteAlbaranes(q);
        if (pendiente <= 0.005) continue;
        // An advance covers at most what the note still owes. With a total of 100 and advances of
        // 80 and 50, the first gives 80 and the second 20. The test is repeated because this limit
        // can bring the amount down to nothing.
        pendiente = std::min(pendiente, albaran.GetTotal() - albaran.GetAnticipoTotal());
        if (pendiente <= 0.005) continue;
        // A copy carries the reference to the note and the amount used, so the order's own advance
        // stays unchanged.
        std::unique_ptr<TAnticipoVenta> usado = a.Copia();
        usado->SetDocumento(this);
        usado->TipoRef = TipoAlbaran;
        usado->SerieRef = albaran.GetSerie().GetCodigo();
        usado->NumDocRef = albaran.GetNumero();
        usado->ImporteRef = pendiente;
        albaran.AgregarAnticipoReferenciado(std::move(usado));
        albaran.SetAnticipoTotal(albaran.GetAnticipoTotal() + pendiente);
    }
    albaran.Insertar(s);
    // Set before ActualizarEstado, which writes this date when the order is wholly or partly
    // served. The note is inserted first because the states are read from stored quantities.
    FFechaRealEntrega = rtl::Now();
    ActualizarEstado(s);
    // Serving took each allocated lot's share out of its variant's stock
    // already; the note's stock movement below takes the lines' goods whole,
    // so that share comes back first and the lot moves once. Only what was
    // taken comes back: a line served without an allocation took nothing.
    for (int i = 0; i < albaran.GetNumLineas(); ++i) {
        TLineaAlmacen& l = albaran.GetLinea(i);
        TDesglose* v = l.GetArticulo().GetDesgloses().GetSeleccionado();
        if (v && l.GetStockTomadoVariante() != 0)
            v->DescontarStock(s, albaran.GetAlmacen(), -l.GetStockTomadoVariante());
    }
    AplicarStockRecienGuardado(albaran, s);
    q.GetTransaction().Commit();
}

// Refreshes three values from the row the query already stands on. Only the possible customer's
// code is set here; its other data is not loaded, unlike in LeerDeDataSet.
void TPedidoCliente::LeerRecarga(db::Query& q) {
    FPosibleCliente->SetCodigo(q.FieldByName("POSIBLECLIENTE_").AsInteger());
    FComprado = q.FieldByName("COMPRADO").AsInteger();
    FEstadoPedido = static_cast<int16_t>(q.FieldByName("ESTADOPEDIDO").AsInteger());
}
