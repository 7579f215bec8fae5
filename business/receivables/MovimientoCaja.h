#pragma once
// A cash movement: one entry or withdrawal of money at a till during a
// shift (MOVIMIENTOCAJA, numbered within the till's series), with its
// concept, its amount split into cash, card and other payment methods
// (MOVIMIENTOCAJA_FP), an optional customer, the coins and notes behind it
// and the portfolio movements it settled. It finds its till, series,
// warehouse and shift through the set it belongs to: reads need the till
// (the shift's, or the set's own in a till's set), writes need the shift.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/ObjetoGestion.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/ConjuntoImportesFP.h"
#include "business/receivables/ConceptoMovimientoCaja.h"
#include "business/receivables/MovimientoCartera.h"
#include "business/receivables/RecuentoSaldoFinal.h"
#include "business/receivables/Vencimiento.h"
#include "platform/rtl/DateTime.h"

class TConjuntoMovimientosCaja;
class TCaja;
class TTurno;

class TMovimientoCaja : public TObjetoGestion {
public:
    TMovimientoCaja();
    ~TMovimientoCaja() override;

    // Code -1, time now, concept cleared, texts empty, amount and movement
    // type 0, not posted, portfolio movements freed, count zero, split
    // emptied; cash, card and customer stay; the flags are not touched.
    void Limpiar() override;
    // The smallest free number within the till's series.
    rtl::Variant SiguienteCodigo(db::Query& query) override;
    // Reads the joined row of Cargar; the flags are not changed.
    void LeerDeDataSet(db::Query& dataset) override;
    // Whether the series holds a movement with this number.
    bool Existe(db::Query& query) override;
    // Takes the next number of the series (rtl::Exception when the series
    // row is missing), writes the row, its portfolio movements and its split.
    int Insertar(db::Statement& statement) override;
    // 1 when the row was found; the portfolio movements and the split that
    // carry the number are loaded either way.
    int Cargar(db::Query& query) override;
    // Deletes the split rows and the row; the portfolio movements it settled
    // stay, no longer tied to it.
    int Eliminar(db::Statement& statement) override;
    // The row and the split (deleted and written again).
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsInteger(); }

    void LiberarMovimientosCartera();
    int CargarMovimientosCartera(db::Query& query, int32_t serie);
    int InsertarMovimientosCartera(db::Statement& statement);
    int CargarFormasPago(db::Query& query);
    int InsertarFormasPago(db::Statement& statement);
    int EliminarFormasPago(db::Statement& statement);
    void SetTotalFormasPago(double total) { FImportesFP->SetTotal(total); }

    // The set it belongs to; not owned.
    void SetConjunto(TConjuntoMovimientosCaja* c) { FConjunto = c; }
    TConjuntoMovimientosCaja* GetConjunto() const { return FConjunto; }
    // The till reached through the set; rtl::Exception when there is none.
    TCaja& GetCaja() const;
    // The series code of the till.
    int32_t GetSerieCaja() const;
    // Appends a portfolio movement to settle with its due date; both owned.
    TMovimientoCartera& AnadirMovimientoCartera(std::unique_ptr<TMovimientoCartera> m,
                                                std::unique_ptr<TVencimiento> vencimiento);

    int32_t GetCodigo() const { return FCodigo; }
    void SetCodigo(int32_t v) { FCodigo = v; }
    rtl::TDateTime GetFechaHora() const { return FFechaHora; }
    void SetFechaHora(rtl::TDateTime v) { FFechaHora = v; }
    TConceptoMovimientoCaja& GetConcepto() { return *FConcepto; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    void SetDescripcion(const std::string& v) { FDescripcion = v; }
    const std::string& GetReferencia() const { return FReferencia; }
    void SetReferencia(const std::string& v) { FReferencia = v; }
    double GetImporte() const { return FImporte; }
    void SetImporte(double v) { FImporte = v; }
    int32_t GetTipoMovimiento() const { return FTipoMovimiento; }
    double GetContado() const { return FContado; }
    void SetContado(double v) { FContado = v; }
    double GetTarjeta() const { return FTarjeta; }
    void SetTarjeta(double v) { FTarjeta = v; }
    const std::string& GetCtaContable() const { return FCtaContable; }
    void SetCtaContable(const std::string& v) { FCtaContable = v; }
    bool GetContabilizado() const { return FContabilizado; }
    void SetContabilizado(bool v) { FContabilizado = v; }
    const std::string& GetTpvCecabank() const { return FTpvCecabank; }
    void SetTpvCecabank(const std::string& v) { FTpvCecabank = v; }
    const std::string& GetTpvRedsys() const { return FTpvRedsys; }
    void SetTpvRedsys(const std::string& v) { FTpvRedsys = v; }
    // The customer, or null.
    TCliente* GetCliente() const { return FCliente.get(); }
    void SetCliente(std::unique_ptr<TCliente> c) { FCliente = std::move(c); }
    TRecuentoSaldoFinal& GetRecuento() { return *FRecuento; }
    TConjuntoImportesFP& GetImportesFP() { return *FImportesFP; }
    std::vector<std::unique_ptr<TMovimientoCartera>>& GetMovimientosCartera() { return FMovimientosCartera; }

private:
    TTurno& Turno() const;
    void BindFila(db::Statement& s);

    int32_t FCodigo = -1;          // MOVIMIENTO_
    rtl::TDateTime FFechaHora = 0;  // FECHAHORA
    std::unique_ptr<TConceptoMovimientoCaja> FConcepto;  // CONCEPTO_
    std::string FDescripcion;      // DESCRIPCION
    std::string FReferencia;       // REFERENCIA
    double FImporte = 0;           // IMPORTE
    int32_t FTipoMovimiento = 0;   // the concept's TIPOMOVIMIENTO
    double FContado = 0;           // CONTADO
    double FTarjeta = 0;           // TARJETA
    std::string FCtaContable;      // CTACONTABLE
    bool FContabilizado = false;   // CONTABILIZADO
    std::string FTpvCecabank;      // TPVPC_CECABANK
    std::string FTpvRedsys;        // TPVPC_REDSYS
    TConjuntoMovimientosCaja* FConjunto = nullptr;
    std::unique_ptr<TCliente> FCliente;  // CLIENTE_
    std::unique_ptr<TRecuentoSaldoFinal> FRecuento;
    std::vector<std::unique_ptr<TMovimientoCartera>> FMovimientosCartera;
    std::vector<std::unique_ptr<TVencimiento>> FVencimientos;  // built for the portfolio movements
    std::unique_ptr<TConjuntoImportesFP> FImportesFP;  // MOVIMIENTOCAJA_FP; its total is OTRASFP
};
