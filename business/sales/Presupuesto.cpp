/*
 * Stores and loads a sales quote as a delivery note row with extra columns. Both saves run the
 * base class's write first and then a single UPDATE that fills the quote's own columns, so the row
 * has to exist by then. Loading follows the same order: the base columns, then the quote's, then
 * the prospect by its code. The ordered state is worked out again from the lines on each save and
 * after the lines are loaded.
 */
#include "business/sales/Presupuesto.h"

#include <cstdio>

#include "business/catalogue/Almacen.h"
#include "business/core/CamposBD.h"
#include "business/customers/PosibleCliente.h"
#include "business/masterdata/Serie.h"
#include "business/sales/Usentencias.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"

using Usentencias::Ejecutar;
using Usentencias::Preparar;

TPresupuesto::TPresupuesto() : FPosibleCliente(std::make_unique<TPosibleCliente>()) {
    DefinirClase(TipoPresupuesto, "TPresupuesto", "Presupuesto Venta", "PRESV", false);
}

TPresupuesto::~TPresupuesto() = default;

std::string TPresupuesto::Titulo() {
    char texto[64];
    std::snprintf(texto, sizeof texto, "Presupuesto de Venta : %04d/%07d", FSerie->GetCodigo(), FNumero);
    return texto;
}

int TPresupuesto::GuardarColumnas(db::Statement& s) {
    // Comes from the lines in memory, and no lines gives 0, so a stored quote needs its lines
    // loaded before it is saved.
    FPedido = EstadoPedido();
    Preparar(s, {"UPDATE SALIDAALMACEN SET ",
                 "FECHAVIGENCIA =:FECHAVIGENCIA , FECHAENTREGA =:FECHAENTREGA, ESTADOPRESUPUESTO=:ESTADOPRESUPUESTO, "
                 "PEDIDO=:PEDIDO, POSIBLECLIENTE_=:POSIBLECLIENTE_, FINALIZADO=:FINALIZADO",
                 "WHERE NUMEROSALIDA_ =:NUMEROSALIDA_ AND SERIE_ =:SERIE_ AND TIPO_ =:TIPO_"});
    CamposBD::FechaONulo(s.ParamByName("FECHAVIGENCIA"), FFechaVigencia);
    CamposBD::FechaONulo(s.ParamByName("FECHAENTREGA"), FFechaEntrega);
    s.ParamByName("ESTADOPRESUPUESTO").SetInteger(FEstadoPresupuesto);
    s.ParamByName("PEDIDO").SetInteger(FPedido);
    CamposBD::EnteroONulo(s.ParamByName("POSIBLECLIENTE_"), FPosibleCliente->GetCodigo());
    s.ParamByName("FINALIZADO").SetString(CamposBD::SN(FFinalizado));
    VincularDocumento(s, "NUMEROSALIDA_");
    return Ejecutar(s);
}

int TPresupuesto::Insertar(db::Statement& s) {
    db::Query q(s.GetDatabase(), s.GetTransaction());
    if (FAlmacen->Cargar(q) == 0) throw rtl::Exception("¡El almacén indicado no existe!");
    // A number set beforehand is kept, and the series counter is then left alone.
    if (FNumero == 0) {
        FSerie->Cargar(q);
        const rtl::Variant primero = PrimerNumeroLibre(q);
        // The counter is moved past the free number and the quote's number is read back from it:
        // with 57 free the call gets 58, and a counter of 58 gives number 57.
        FSerie->ActualizarSigPresupuestoVenta(s, static_cast<int32_t>(primero.AsInt64()) + 1);
        FNumero = FSerie->GetContador("SIGPRESUPUESTOVENTA") - 1;
    }
    TAlbaranVenta::Insertar(s);
    return GuardarColumnas(s);
}

int TPresupuesto::Actualizar(db::Statement& s) {
    TAlbaranVenta::Actualizar(s);
    // Once some lines (2) or all of them (1) are ordered, the quote is stored in state 1;
    // otherwise the state already set stays.
    if (EstadoPedido() == 1 || EstadoPedido() == 2) FEstadoPresupuesto = 1;
    return GuardarColumnas(s);
}

void TPresupuesto::LeerDeDataSet(db::Query& ds) {
    TAlbaranVenta::LeerDeDataSet(ds);
    try {
        db::Query aux(ds.GetDatabase(), ds.GetTransaction());
        FFechaEntrega = ds.FieldByName("FECHAENTREGA").AsDateTime();
        FFechaVigencia = ds.FieldByName("FECHAVIGENCIA").AsDateTime();
        FEstadoPresupuesto = static_cast<int16_t>(ds.FieldByName("ESTADOPRESUPUESTO").AsInteger());
        FPedido = ds.FieldByName("PEDIDO").AsInteger();
        FPosibleCliente->SetCodigo(ds.FieldByName("POSIBLECLIENTE_").AsInteger());
        // A second query does the look-up, so the caller's stays on its row.
        if (FPosibleCliente->GetCodigo() > 0) FPosibleCliente->Cargar(aux);
        FFinalizado = ds.FieldByName("FINALIZADO").AsString() == "S";
    } catch (const std::exception& e) {
        rtl::CurrentReporter().Error("", std::string("SetDatos - Presupuesto: \n\n") + e.what(), e.what());
        throw;
    }
}

int TPresupuesto::CargarLineas(db::Query& q) {
    const int filas = TAlbaranVenta::CargarLineas(q);
    // Replaces the value read from the PEDIDO column.
    FPedido = EstadoPedido();
    return filas;
}

void TPresupuesto::LeerRecarga(db::Query& q) {
    FPosibleCliente->SetCodigo(q.FieldByName("POSIBLECLIENTE_").AsInteger());
    FEstadoPresupuesto = static_cast<int16_t>(q.FieldByName("ESTADOPRESUPUESTO").AsInteger());
}
