/*
 * Saves, reloads, deletes and fills purchase orders on top of TAlbaranCompra, which handles the
 * shared header and the lines. Both save paths run the advance check first, let the base write,
 * then call GuardarPropia for the order's own columns and replace the stored advances. FServido
 * links the parts: it comes from the lines, decides which columns GuardarPropia writes and selects
 * the formula in ImportePendiente. The filling methods take the header from the first source
 * document and afterwards accept only sources with the same series and supplier. They write
 * references and ordered or bought quantities at once through the caller's transaction, and no
 * commit or rollback is issued here.
 */
#include "business/purchases/PedidoCompra.h"

#include <cmath>
#include <cstdio>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/core/CamposBD.h"
#include "business/customers/PosibleProveedor.h"
#include "business/masterdata/FormaPago.h"
#include "business/masterdata/Iva.h"
#include "business/purchases/PropuestaCompra.h"
#include "business/purchases/Proveedor.h"
#include "business/receivables/AnticiposDocumento.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/SalidaAlmacen.h"
#include "business/sales/Usentencias.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"

using Usentencias::Ejecutar;
using Usentencias::Preparar;

// FPosibleProveedor is created here and used without a null test by the methods below, so it must
// stay set for the whole life of the order. The flags mark a document that moves no stock and is
// an order rather than a delivery note.
TPedidoCompra::TPedidoCompra() : TAlbaranCompra(TipoPedido), FPosibleProveedor(std::make_unique<TPosibleProveedor>()) {
    FCaptionTipo = "Pedido Compra";
    FMnemonico = "PEDC";
    FNombreClase = "TPedidoCompra";
    SetAfectaStock(false);
    SetEsAlbaran(false);
    SetCobrado(false);
    SetEsPedido(true);
}

TPedidoCompra::~TPedidoCompra() = default;

// Series and number are padded to 4 and 7 digits, but longer values are written in full. Even two
// 11-character integers give 19 + 11 + 1 + 11 = 42 characters, which fits the buffer.
std::string TPedidoCompra::Titulo() {
    char texto[64];
    std::snprintf(texto, sizeof texto, "Pedido de Compra : %04d/%07d", FSerie->GetCodigo(), FNumero);
    return texto;
}

// ---------------------------------------------------------------- saving

void TPedidoCompra::ComprobarAnticipo() const { TAnticiposDocumento::ComprobarTotal(FAnticipoTotal, FTotal); }

// Chooses the channel by the text of the message: one containing "anticipo" in lower case is shown
// as plain information, without the operation name, and any other as an error. Rewording the
// advance messages therefore changes how they reach the user. It only reports; the callers raise
// the exception again.
void TPedidoCompra::InformarFalloPedido(const char* operacion, const std::exception& e) const {
    const std::string mensaje = e.what();
    if (mensaje.find("anticipo") != std::string::npos)
        rtl::CurrentReporter().Info("", mensaje);
    else
        rtl::CurrentReporter().Error("", std::string(operacion) + " - Pedido de Compra: \n\n" + mensaje, mensaje);
}

// Updates a header row that must already exist, so it runs after the base insert or update. The
// order state comes in as a parameter because Actualizar may store a state different from the one
// held in FEstadoPedido.
int TPedidoCompra::GuardarPropia(db::Statement& s, int16_t estado) {
    // The same flag decides whether the reception date is in the SQL and whether it is bound
    // below. The two uses must stay together, as the parameter exists only when the column was
    // added. While nothing has been received the stored date is left untouched.
    const bool recibido = FServido == 1 || FServido == 2;
    Preparar(s, {"UPDATE ENTRADAALMACEN SET ",
                 "POSIBLEPROVEEDOR_=:POSIBLEPROVEEDOR_, ESTADOPEDIDO=:ESTADOPEDIDO, SERVIDO=:SERVIDO, "
                 "FECHAPREVRECEPCION=:FECHAPREVRECEPCION, FINALIZADO=:FINALIZADO, NOMPROVEEDOR=:NOMPROVEEDOR",
                 recibido ? ", FECHAREALRECEPCION=:FECHAREALRECEPCION" : "",
                 "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMEROENTRADA_=:NUMEROENTRADA_"});
    s.ParamByName("POSIBLEPROVEEDOR_").SetString(FPosibleProveedor->GetCodigo());
    s.ParamByName("ESTADOPEDIDO").SetInteger(estado);
    s.ParamByName("SERVIDO").SetInteger(FServido);
    VincularFechaDia(s.ParamByName("FECHAPREVRECEPCION"), FFechaPrevRecepcion);
    s.ParamByName("FINALIZADO").SetString(CamposBD::SN(FFinalizado));
    s.ParamByName("NOMPROVEEDOR").SetString(NombreDestinatario());
    if (recibido) VincularFechaDia(s.ParamByName("FECHAREALRECEPCION"), FFechaRealRecepcion);
    // The argument names the parameter that takes the document number: NUMEROENTRADA_ in header
    // statements, NUMERO_ in those on lines and references.
    VincularClave(s, "NUMEROENTRADA_");
    return Ejecutar(s);
}

// The advance check comes before any write, so an order refused for its advances uses up no
// number. If the base inserts nothing, the method returns 0 before touching the order's own
// columns or advances.
int TPedidoCompra::InsertarDocumento(db::Statement& s, bool comprobarProveedor) {
    // Kept because the base insert may give the order a number that is lost if a later step fails.
    const int32_t numeroAntes = FNumero;
    try {
        ComprobarAnticipo();
    } catch (const std::exception& e) {
        InformarFalloPedido("Save", e);
        throw;
    }
    // Reports its own failures.
    if (TAlbaranCompra::InsertarDocumento(s, comprobarProveedor) == 0) return 0;
    try {
        FServido = EstadoServido();
        const int filas = GuardarPropia(s, FEstadoPedido);
        // Advances are replaced as a set: the old rows are removed and the present ones written
        // again, so one dropped in memory also disappears from the database. With both lists
        // empty, only the removal takes place.
        EliminarAnticipos(s);
        if (!GetAnticipos().GetPropios().empty() || !GetAnticipos().GetUsados().empty()) GuardarAnticipos(s);
        SetNuevo(false);
        SetModificado(false);
        NotificarCambio();
        return filas;
    } catch (const std::exception& e) {
        // The caller rolls back; a new attempt numbers the order again.
        FNumero = numeroAntes;
        // Marks the order as new again, so that the next save inserts it instead of updating a row
        // that was rolled back.
        SetNuevo(true);
        InformarFalloPedido("Save", e);
        throw;
    }
}

// Overwrites the served figures of the lines in memory, so it has to run before EstadoServido and
// before the base update writes the lines.
void TPedidoCompra::TomarServidoGuardado(db::Statement& s) {
    db::Query q(s.GetDatabase(), s.GetTransaction());
    const auto guardado = Usentencias::ServidoLineas(q, {false, GetTipo(), FSerie->GetCodigo(), FNumero});
    // Lines are matched by the row they were stored under, not by their present position, so
    // reordering does not mix up their figures. A line whose row is no longer found goes back to 0
    // served and state 0.
    for (const auto& [fila, l] : LineasPorFilaGuardada()) {
        const auto it = guardado.find(fila);
        l->SetCantServida(it == guardado.end() ? 0 : it->second.first);
        l->SetServido(it == guardado.end() ? 0 : it->second.second);
    }
    // The cast drops the time of day, so only the day part decides whether a date is present. A
    // date already held wins over the stored one.
    if (static_cast<int64_t>(FFechaRealRecepcion) != 0) return;
    Preparar(q, {"SELECT FECHAREALRECEPCION FROM ENTRADAALMACEN WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND "
                 "NUMEROENTRADA_=:NUMEROENTRADA_"});
    VincularClave(q, "NUMEROENTRADA_");
    q.Open();
    if (!q.Eof() && !q.FieldByName("FECHAREALRECEPCION").IsNull())
        FFechaRealRecepcion = q.FieldByName("FECHAREALRECEPCION").AsDateTime();
    q.Close();
}

// The order of steps matters: the served figures are refreshed from the database, FServido is
// worked out from them, and only then are the lines and the header written. Working out FServido
// first would judge the order by figures that a later reception may have changed.
int TPedidoCompra::Actualizar(db::Statement& s) {
    // A failed update leaves the order as unsaved as it came: the caller
    // rolls back what the base update already wrote.
    const bool nuevo = GetNuevo(), modificado = GetModificado();
    try {
        ComprobarAnticipo();
    } catch (const std::exception& e) {
        InformarFalloPedido("Update", e);
        throw;
    }
    // What notes received is theirs to say: the stored rows, not this copy.
    TomarServidoGuardado(s);
    FServido = EstadoServido();
    // Reports its own failures.
    TAlbaranCompra::Actualizar(s);
    try {
        const bool recibido = FServido == 1 || FServido == 2;
        if (FServido == 1) FEstadoPedido = 1;
        // With FServido 2 and FEstadoPedido 0, the row receives 1 while the object keeps 0. With
        // FServido 0, the row receives FEstadoPedido as it is.
        const int filas = GuardarPropia(s, recibido ? int16_t{1} : FEstadoPedido);
        EliminarAnticipos(s);
        if (!GetAnticipos().GetPropios().empty() || !GetAnticipos().GetUsados().empty()) GuardarAnticipos(s);
        return filas;
    } catch (const std::exception& e) {
        SetNuevo(nuevo);
        SetModificado(modificado);
        InformarFalloPedido("Update", e);
        throw;
    }
}

// ---------------------------------------------------------------- deleting

int TPedidoCompra::EliminarReferencias(db::Statement& s) {
    int filas = 0;
    for (const char* tabla : {"DELETE FROM REFERENCIASENTRADA", "DELETE FROM REFERENCIASSALIDA"}) {
        // The order can stand at either end of a reference, as its owner or as the document
        // referred to, so both halves are needed to leave no row pointing at it. ES and ES_REF
        // belong to the key: a row with the same type, series and number but another value there
        // is kept.
        Preparar(s, {tabla, "WHERE (NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_ ", "AND ES=:ES) ",
                     "OR (NUMERO_REF=:NUMERO_ AND SERIE_REF=:SERIE_ AND TIPO_REF=:TIPO_ ", "AND ES_REF=:ES_REF) "});
        VincularClave(s, "NUMERO_");
        s.ParamByName("ES").SetString("E");
        s.ParamByName("ES_REF").SetString("E");
        filas += Ejecutar(s);
    }
    EliminarLineas(s);
    return filas;
}

// Dependent rows go first and the header last. The result counts header rows only, so 0 means that
// no header matched, even if references or lines were removed.
int TPedidoCompra::Eliminar(db::Statement& s) {
    SetNuevo(false);
    SetModificado(false);
    EliminarReferencias(s);
    // The advances go with every reference to them, either side.
    EliminarAnticipos(s);
    Preparar(s, {"DELETE FROM ENTRADAALMACEN WHERE NUMEROENTRADA_ = :NUMEROENTRADA_ AND SERIE_ = :SERIE_ AND TIPO_ = "
                 ":TIPO_"});
    VincularClave(s, "NUMEROENTRADA_");
    return Ejecutar(s);
}

// ---------------------------------------------------------------- loading

void TPedidoCompra::LeerDeDataSet(db::Query& ds) {
    TAlbaranCompra::LeerDeDataSet(ds);
    // The further reads use a query of their own, because ds must stay on the current row while
    // its remaining fields are read.
    db::Query q(ds.GetDatabase(), ds.GetTransaction());
    FFechaPrevRecepcion = ds.FieldByName("FECHAPREVRECEPCION").AsDateTime();
    FFechaRealRecepcion = ds.FieldByName("FECHAREALRECEPCION").AsDateTime();
    FServido = ds.FieldByName("SERVIDO").AsInteger();
    FEstadoPedido = static_cast<int16_t>(ds.FieldByName("ESTADOPEDIDO").AsInteger());
    LeerPosibleProveedor(ds, q);
    FAnticipo = ds.FieldByName("ANTICIPO").AsFloat();
    FAnticipoTotal = ds.FieldByName("ANTICIPOTOTAL").AsFloat();
    CargarAnticipos(q);
    // Only an exact "S" counts as finished; any other text reads as not finished.
    FFinalizado = ds.FieldByName("FINALIZADO").AsString() == "S";
}

// After the base reload, the second query refreshes only the prospective supplier's code and the
// order state. If the row is gone, both keep their values in memory. The result is the base's
// count, not that of this query.
int TPedidoCompra::RecargarCabecera(db::Query& q) {
    const int filas = TAlbaranCompra::RecargarCabecera(q);
    Preparar(q, {"SELECT * FROM entradaalmacen WHERE numeroentrada_ = :NUMEROENTRADA_ AND SERIE_ = :SERIE_ AND "
                 "TIPO_ = :TIPO_"});
    VincularClave(q, "NUMEROENTRADA_");
    q.Open();
    if (!q.Eof()) {
        FPosibleProveedor->SetCodigo(q.FieldByName("POSIBLEPROVEEDOR_").AsString());
        FEstadoPedido = static_cast<int16_t>(q.FieldByName("ESTADOPEDIDO").AsInteger());
    }
    q.Close();
    return filas;
}

// Closes the query after the base has read the lines, so the caller gets it back ready for another
// statement.
int TPedidoCompra::CargarLineas(db::Query& q) {
    const int filas = TAlbaranCompra::CargarLineas(q);
    q.Close();
    return filas;
}

// ---------------------------------------------------------------- filling from other documents

void TPedidoCompra::TomarCabecera(TAlbaranCompra& p, db::Query& q, bool completa) {
    // The order becomes an unsaved document of its own: it takes today's date instead of the
    // quote's, and asks for its own number at the end, once the series has been loaded.
    SetNuevo(true);
    SetModificado(true);
    FSerie->SetCodigo(p.GetSerie().GetCodigo());
    FSerie->Cargar(q);
    FFecha = rtl::Now();
    FVendedor->Asignar(p.GetVendedor());
    FCodVendedor = FVendedor->GetVendedor();
    FProveedor->Asignar(p.GetProveedor());
    FNomProveedor = FProveedor->GetNombre();
    // The prospective supplier is copied only from a document of quote type that has one;
    // otherwise the order keeps its own.
    if (TPosibleProveedor* posible = p.PosibleProveedor(); posible && p.GetTipo() == TipoPropuesta)
        FPosibleProveedor->Asignar(*posible);
    FAlmacen->Asignar(p.GetAlmacen());
    FPorDto = p.GetPorDto();
    if (completa) {
        FPortes = p.GetPortes();
        FNumBultos = p.GetNumBultos();
        FPorRecFinanciero = p.GetPorRecFinanciero();
        FFormaPago->Asignar(p.GetFormaPago());
        FIvaPortes->Asignar(p.GetIvaPortes());
    }
    SiguienteNumero(q);
}

// Works on the pairs joined through LineaEnlazada by the methods that add quote lines. Clearing
// the links afterwards keeps a later call, made when another line is added to the same order, from
// writing the same references twice.
void TPedidoCompra::InsertarReferenciasEnlazadas(db::Statement& s) {
    for (auto& l : FLineas) {
        if (!l->LineaEnlazada) continue;
        l->InsertarReferencia(s, l.get(), l->LineaEnlazada);
        l->InsertarReferencia(s, l->LineaEnlazada, l.get());
        // The other line's link is cleared only if it still points back here; if it has since been
        // joined to another line, that link is left alone.
        if (l->LineaEnlazada->LineaEnlazada == l.get()) l->LineaEnlazada->LineaEnlazada = nullptr;
        l->LineaEnlazada = nullptr;
    }
}

// An empty order takes the whole header of the quote, while one with lines accepts it only for the
// same series and supplier. Otherwise no line is added and the result is 0. Quantities and
// references are written at once, not when the order is saved, so a transaction is opened if none
// is active and ending it is left to the caller.
int TPedidoCompra::AgregarPropuesta(TAlbaranCompra* propuesta, db::Query& q) {
    if (!propuesta) return 0;
    int resultado = 0;
    if (propuesta->GetPedido() != 1) {
        if (!q.GetTransaction().InTransaction()) q.GetTransaction().StartTransaction();
        db::Statement s(q.GetDatabase(), q.GetTransaction());
        if (FLineas.empty()) {
            TomarCabecera(*propuesta, q, true);
            resultado = 1;
        } else if (FSerie->GetCodigo() == propuesta->GetSerie().GetCodigo() &&
                   FProveedor->GetCodigo() == propuesta->GetProveedor().GetCodigo()) {
            resultado = 1;
        }
        if (resultado == 1) {
            for (int i = 0; i < propuesta->GetNumLineas(); ++i) {
                TLineaAlmacen& lp = propuesta->GetLinea(i);
                if (lp.GetPedido() == 1) continue;
                lp.CargarImagen(q);
                auto nueva = std::make_unique<TLineaAlmacen>();
                nueva->Asignar(lp);
                // The copied references belong to the quote line; the new line gets its own when
                // the linked pairs are written.
                nueva->GetReferencias().clear();
                // The quote line is loaded again before the subtraction, so that the pending
                // quantity rests on its stored figures. With 10 quoted and 4 already ordered, 6
                // are pending: the new line gets 6, and the quote line ends with 10 ordered.
                lp.Cargar(q, true);
                const double pendiente = lp.GetCantidad() - lp.GetCantPedida();
                TLineaAlmacen& la = AgregarLinea(std::move(nueva));
                // Line numbers start at 0, so the line just added takes the count less one.
                la.SetNumLin(GetNumLineas() - 1);
                la.LineaEnlazada = &lp;
                lp.LineaEnlazada = &la;
                la.SetCantidad(pendiente);
                la.SetCantPedida(pendiente);
                // The quote line is now wholly ordered, in memory as in its
                // stored row.
                lp.SetCantPedida(lp.GetCantPedida() + pendiente);
                lp.SetPedido(1);
                lp.IncrementarCantPedida(s, pendiente);
            }
            InsertarReferenciasEnlazadas(s);
        }
    }
    if (auto* p = dynamic_cast<TPropuestaCompra*>(propuesta)) {
        const rtl::TDateTime recepcion = p->GetFechaRecepcion();
        // An expected reception already past is replaced by 0, meaning no date. A future one loses
        // its time of day: 45000.75 becomes 45000.
        FFechaPrevRecepcion = recepcion >= rtl::Now() ? std::trunc(recepcion) : 0;
    }
    return resultado;
}

// Every refusal comes before the first change: a null or already ordered line, a line without a
// purchase document behind it, or another series or supplier. The quantity is the caller's, not
// the pending one. Unlike AgregarPropuesta, it opens no transaction.
int TPedidoCompra::AgregarLineaPropuesta(TLineaAlmacen* linea, db::Query& q, double cantidad) {
    if (!linea || linea->GetPedido() == 1) return 0;
    auto* propuesta = dynamic_cast<TAlbaranCompra*>(linea->DocumentoEntrada);
    if (!propuesta) return 0;
    db::Statement s(q.GetDatabase(), q.GetTransaction());
    if (FLineas.empty()) {
        // With false, carriage, packages, financial surcharge, payment method and carriage VAT are
        // not taken from the quote, since only one of its lines is being ordered.
        TomarCabecera(*propuesta, q, false);
    } else if (FSerie->GetCodigo() != propuesta->GetSerie().GetCodigo() ||
               FProveedor->GetCodigo() != propuesta->GetProveedor().GetCodigo()) {
        return 0;
    }
    auto nueva = std::make_unique<TLineaAlmacen>();
    nueva->Asignar(*linea);
    nueva->GetReferencias().clear();
    TLineaAlmacen& la = AgregarLinea(std::move(nueva));
    la.SetNumLin(GetNumLineas() - 1);
    la.LineaEnlazada = linea;
    linea->LineaEnlazada = &la;
    la.SetCantidad(cantidad);
    la.SetCantPedida(cantidad);
    linea->SetCantPedida(linea->GetCantPedida() + cantidad);
    // The copied discounts were worked out for the quote line's quantity, so they are calculated
    // again once the new quantity is set.
    CalcularDescuentosLinea(la);
    linea->IncrementarCantPedida(s, cantidad);
    InsertarReferenciasEnlazadas(s);
    return 1;
}

// The supplier comes from the article, so a line whose article has none is refused. The first line
// sets up the header: series, salesperson, warehouse and carriage VAT from the customer order,
// supplier and payment method from the article's supplier. Later lines must match both series and
// supplier.
bool TPedidoCompra::AgregarLineaPedidoCliente(TLineaAlmacen* linea, db::Query& q, db::Statement& s, double cantidad) {
    if (!linea || !linea->DocumentoSalida) return false;
    TSalidaAlmacen& pedidoCliente = *linea->DocumentoSalida;
    TArticulo& a = linea->GetArticulo();
    if (!a.Proveedor) return false;
    if (FLineas.empty()) {
        SetNuevo(true);
        SetModificado(true);
        FSerie->SetCodigo(pedidoCliente.GetSerie().GetCodigo());
        FSerie->Cargar(q);
        FFecha = rtl::Now();
        FVendedor->Asignar(pedidoCliente.GetVendedor());
        FCodVendedor = FVendedor->GetVendedor();
        // The supplier is loaded before its payment method and name are read for the header.
        a.Proveedor->Cargar(q);
        FProveedor->Asignar(*a.Proveedor);
        FFormaPago->Asignar(a.Proveedor->GetFormaPago());
        FNomProveedor = a.Proveedor->GetNombre();
        FAlmacen->Asignar(pedidoCliente.GetAlmacen());
        FIvaPortes->Asignar(pedidoCliente.GetIvaPortes());
        SiguienteNumero(q);
    } else if (pedidoCliente.GetSerie().GetCodigo() != FSerie->GetCodigo() ||
               a.Proveedor->GetCodigo() != FProveedor->GetCodigo()) {
        return false;
    }
    auto nueva = std::make_unique<TLineaAlmacen>();
    nueva->Asignar(*linea);
    nueva->GetReferencias().clear();
    // The copy carries the state and discounts of a sale. They are cleared because the purchase
    // line starts unserved, at cost price and without the customer's discounts.
    nueva->SetServido(0);
    nueva->SetPedido(0);
    nueva->SetDto(0);
    nueva->SetDto2(0);
    nueva->SetDto3(0);
    nueva->SetDto4(0);
    nueva->SetImpDto(0);
    nueva->SetImpDto2(0);
    nueva->SetImpDto3(0);
    nueva->SetImpDto4(0);
    nueva->SetPrecio(a.GetPrecioCoste());
    nueva->SetCantidad(cantidad);
    linea->SetComprado(1);
    linea->ActualizarCantComprada(s, cantidad);
    TLineaAlmacen& la = AgregarLinea(std::move(nueva));
    la.SetNumLin(GetNumLineas() - 1);
    // References are written directly in both directions, without LineaEnlazada, after the new
    // line has joined the order and received its number.
    la.InsertarReferencia(s, &la, linea);
    la.InsertarReferencia(s, linea, &la);
    return true;
}

// FServido in memory selects the case, but the partly served sum is read from the stored lines, so
// unsaved line changes do not count in it.
double TPedidoCompra::ImportePendiente(db::Query& q) {
    if (FServido == 0) return FTotal;
    if (FServido != 2) return 0;
    Preparar(q, {"SELECT L.CANTIDAD, L.CANT_SERVIDA, L.IMPORTETOTAL, L.IMPORTEIVA, L.IMPORTERECARGO FROM LINEAENTRADA L",
                 "WHERE L.TIPO_=:TIPO_ AND L.SERIE_=:SERIE_ AND L.NUMERO_=:NUMERO_"});
    VincularClave(q, "NUMERO_");
    q.Open();
    double pendiente = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const double cantidad = q.FieldByName("CANTIDAD").AsFloat();
        const double falta = cantidad - q.FieldByName("CANT_SERVIDA").AsFloat();
        // Skips lines served in full or beyond, which would otherwise lower the sum, and also
        // prevents a division by zero quantity.
        if (falta <= 0 || cantidad == 0) continue;
        // The pending share includes VAT and surcharge. For 10 units with 4 served, a total of 100
        // and VAT of 21, it adds 6 * 121 / 10 = 72.6.
        pendiente += falta *
                     (q.FieldByName("IMPORTETOTAL").AsFloat() + q.FieldByName("IMPORTEIVA").AsFloat() +
                      q.FieldByName("IMPORTERECARGO").AsFloat()) /
                     cantidad;
    }
    q.Close();
    return pendiente;
}
