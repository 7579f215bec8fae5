/*
 * Saves and reloads purchase quotes, adding validity, reception, quote state and ordered state to
 * what TAlbaranCompra stores. Saving lets the base write first, derives FPedido from the lines
 * with EstadoPedido, and then updates the quote's own columns through GuardarPropia. Loading runs
 * the other way: the stored FPedido is read with the header and worked out again once the lines
 * are in. Insertar also checks the warehouse and takes the number from the series counter before
 * the base insert. Failures are raised again, so the caller must roll back its transaction.
 */
#include "business/purchases/PropuestaCompra.h"

#include <cstdio>

#include "business/catalogue/Almacen.h"
#include "business/core/CamposBD.h"
#include "business/customers/PosibleProveedor.h"
#include "business/sales/Usentencias.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"

using Usentencias::Ejecutar;
using Usentencias::Preparar;

// FPosibleProveedor is created here and later used without a null test. The flags mark the
// document as a quote, neither order nor delivery note, with no effect on stock.
TPropuestaCompra::TPropuestaCompra()
    : TAlbaranCompra(TipoPropuesta), FPosibleProveedor(std::make_unique<TPosibleProveedor>()) {
    FCaptionTipo = "Presupuesto Compra";
    FMnemonico = "PRESC";
    FNombreClase = "TPropuestaCompra";
    SetAfectaStock(false);
    SetEsAlbaran(false);
    SetCobrado(false);
    SetEsPedido(false);
    SetEsPresupuesto(true);
}

TPropuestaCompra::~TPropuestaCompra() = default;

std::string TPropuestaCompra::Titulo() {
    char texto[64];
    std::snprintf(texto, sizeof texto, "Presupuesto de Compra : %04d/%07d", FSerie->GetCodigo(), FNumero);
    return texto;
}

// Updates an existing header row, so the base insert or update must come first. FPedido is written
// as it stands, which is why both callers recalculate it just before.
int TPropuestaCompra::GuardarPropia(db::Statement& s, int16_t estado) {
    Preparar(s, {"UPDATE ENTRADAALMACEN SET ",
                 "FECHAVIGENCIA =:FECHAVIGENCIA , FECHARECEPCION =:FECHARECEPCION, ESTADOPROPUESTA=:ESTADOPROPUESTA, "
                 "PEDIDO=:PEDIDO, POSIBLEPROVEEDOR_=:POSIBLEPROVEEDOR_, FINALIZADO=:FINALIZADO, "
                 "NOMPROVEEDOR=:NOMPROVEEDOR",
                 "WHERE NUMEROENTRADA_ =:NUMEROENTRADA_ AND SERIE_ =:SERIE_ AND TIPO_ =:TIPO_"});
    VincularFechaDia(s.ParamByName("FECHAVIGENCIA"), FFechaVigencia);
    VincularFechaDia(s.ParamByName("FECHARECEPCION"), FFechaRecepcion);
    s.ParamByName("ESTADOPROPUESTA").SetInteger(estado);
    s.ParamByName("PEDIDO").SetInteger(FPedido);
    s.ParamByName("POSIBLEPROVEEDOR_").SetString(FPosibleProveedor->GetCodigo());
    s.ParamByName("FINALIZADO").SetString(CamposBD::SN(FFinalizado));
    s.ParamByName("NOMPROVEEDOR").SetString(NombreDestinatario());
    VincularClave(s, "NUMEROENTRADA_");
    return Ejecutar(s);
}

int TPropuestaCompra::Insertar(db::Statement& s) {
    const int32_t numeroAntes = FNumero;
    {
        db::Query q(s.GetDatabase(), s.GetTransaction());
        // Warehouse and series are checked before anything is written, so a wrong code leaves the
        // counter untouched.
        if (FAlmacen->Cargar(q) == 0) throw rtl::Exception("¡El almacén indicado no existe!");
        // Only a quote without a number takes one from the series; a number already set is kept
        // and the counter does not move.
        if (FNumero == 0) {
            if (FSerie->Cargar(q) == 0) throw rtl::Exception("¡La serie indicada no existe!");
            const int32_t n = SiguienteNumero(q);
            // The counter holds the next free number. If n is 42, it is moved to 43 and the quote
            // takes 43 - 1 = 42.
            FSerie->ActualizarSigPresupuestoCompra(s, n + 1);
            FNumero = FSerie->GetContador("SIGPRESUPUESTOCOMPRA") - 1;
        }
    }
    try {
        // Reports its own failures.
        InsertarDocumento(s, true);
    } catch (...) {
        // The old number returns here too; if it was 0, the next attempt asks the series for a
        // fresh one instead of reusing a number whose counter change was rolled back.
        FNumero = numeroAntes;
        throw;
    }
    try {
        FPedido = EstadoPedido();
        return GuardarPropia(s, FEstadoPropuesta);
    } catch (const std::exception& e) {
        // The caller rolls back: the counter and header written above go
        // with it, and a new attempt numbers the quote again.
        FNumero = numeroAntes;
        // The document insert had already succeeded, so the quote is marked as new again for the
        // next attempt to insert it.
        SetNuevo(true);
        rtl::CurrentReporter().Error("", std::string("Save - Propuesta: \n\n") + e.what(), e.what());
        throw;
    }
}

int TPropuestaCompra::Actualizar(db::Statement& s) {
    // A failed update leaves the quote as unsaved as it came: the caller
    // rolls back what the base update already wrote.
    const bool nuevo = GetNuevo(), modificado = GetModificado();
    TAlbaranCompra::Actualizar(s);
    try {
        FPedido = EstadoPedido();
        // A wholly ordered quote moves to state 1 both in memory and in its row. In any other case
        // the state set on the quote is stored unchanged.
        if (FPedido == 1) FEstadoPropuesta = 1;
        return GuardarPropia(s, FEstadoPropuesta);
    } catch (const std::exception& e) {
        // Puts back the flags saved at the start, since the base update has already finished by
        // the time this step can fail.
        SetNuevo(nuevo);
        SetModificado(modificado);
        rtl::CurrentReporter().Error("", std::string("Update - Propuesta: \n\n") + e.what(), e.what());
        throw;
    }
}

void TPropuestaCompra::LeerDeDataSet(db::Query& ds) {
    TAlbaranCompra::LeerDeDataSet(ds);
    // A failure is reported and raised again: a half-read quote is never
    // saved back over the stored one.
    try {
        // A second query serves the prospective supplier's lookup, so that ds stays on the row
        // still being read.
        db::Query q(ds.GetDatabase(), ds.GetTransaction());
        FFechaRecepcion = ds.FieldByName("FECHARECEPCION").AsDateTime();
        FFechaVigencia = ds.FieldByName("FECHAVIGENCIA").AsDateTime();
        FEstadoPropuesta = static_cast<int16_t>(ds.FieldByName("ESTADOPROPUESTA").AsInteger());
        FPedido = ds.FieldByName("PEDIDO").AsInteger();
        LeerPosibleProveedor(ds, q);
        FFinalizado = ds.FieldByName("FINALIZADO").AsString() == "S";
    } catch (const std::exception& e) {
        rtl::CurrentReporter().Error("", std::string("SetDatos - Presupuesto de Compra: \n\n") + e.what(), e.what());
        throw;
    }
}

// Beyond the base reload, only the prospective supplier's code and the quote state are refreshed
// here. With no row found, both stay as they were, and the result is still the base's count.
int TPropuestaCompra::RecargarCabecera(db::Query& q) {
    const int filas = TAlbaranCompra::RecargarCabecera(q);
    Preparar(q, {"SELECT * FROM entradaalmacen WHERE numeroentrada_ = :NUMEROENTRADA_ AND SERIE_ = :SERIE_ AND "
                 "TIPO_ = :TIPO_"});
    VincularClave(q, "NUMEROENTRADA_");
    q.Open();
    if (!q.Eof()) {
        FPosibleProveedor->SetCodigo(q.FieldByName("POSIBLEPROVEEDOR_").AsString());
        FEstadoPropuesta = static_cast<int16_t>(q.FieldByName("ESTADOPROPUESTA").AsInteger());
    }
    q.Close();
    return filas;
}

int TPropuestaCompra::CargarLineas(db::Query& q) {
    const int filas = TAlbaranCompra::CargarLineas(q);
    // The ordered state is worked out from the lines just loaded and replaces the value read from
    // the PEDIDO column, so it follows the lines even if the header was stored earlier.
    FPedido = EstadoPedido();
    return filas;
}
