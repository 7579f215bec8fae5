#pragma once
// A due date: one instalment owed to or by the business, stored as one
// VENCIMIENTO row plus one row of its kind's table, with its portfolio
// movements (MOVIMIENTOCARTERA). The kinds are sales-invoice ("C"),
// purchase-invoice ("P"), point-of-sale ("T") due dates and customer ("A")
// and supplier ("B") advance payments. The balance and the paid flag follow
// from the movements.
//
// Columns a load did not read (the view of due dates gives no salesperson;
// the point-of-sale reader reads few columns) are remembered, and an update
// leaves them out, so a partial load never writes defaults over stored
// values. Setting such a field makes it known again.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "business/core/ObjetoGestion.h"
#include "business/receivables/DocumentoCartera.h"
#include "business/receivables/MovimientoCartera.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/DateTime.h"

class TVencimiento : public TObjetoGestion {
public:
    TVencimiento();
    ~TVencimiento() override;

    void Localizar() override {}
    bool BuscarPrimero() override { return false; }
    bool Siguiente() override { return false; }
    bool Anterior() override { return false; }
    bool Primero() override { return false; }
    bool Ultimo() override { return false; }

    // The kinds keep their fields: nothing to reset.
    void Limpiar() override {}
    // The first free id.
    rtl::Variant SiguienteCodigo(db::Query& query) override;
    void LeerDeDataSet(db::Query& dataset) override;
    bool Existe(db::Query& query) override;
    // The VENCIMIENTO row (a taken or zero id is replaced by the first free
    // one), the first movement, then the kind's row; the rows of that last
    // insert.
    int Insertar(db::Statement& statement) override;
    // Refused with a warning (0) when paid, invoiced, remitted or posted;
    // otherwise deletes the due date with its kind row, movements and
    // references.
    int Eliminar(db::Statement& statement) override;
    // The VENCIMIENTO row, without the remitted flag and without the
    // columns a load did not read.
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FId)); }
    void SetClave(const rtl::Variant& clave) override { FId = clave.AsInteger(); }

    // The next free instalment number of the source document.
    virtual int32_t SiguienteNumero(db::Query& query);
    // A new first movement (number 1, the whole amount on the kind's side);
    // nothing is written and the list is not touched.
    virtual std::unique_ptr<TMovimientoCartera> CrearPrimerMovimiento();
    // A new, empty movement of the kind's side.
    virtual std::unique_ptr<TMovimientoCartera> CrearMovimiento() const = 0;
    virtual double Saldo(db::Query& query);
    // Deletes every movement but the first; the held list stays.
    virtual int EliminarMovimientosPosteriores(db::Statement& statement);

    // "C", "P", "T", "A" or "B".
    virtual char GetTipo() const = 0;
    // The paid letter of the kinds that have one ('\0' otherwise).
    virtual char GetPagado() const { return '\0'; }
    // Sets the paid letter to "S" and stores it (kinds with a paid flag).
    virtual void MarcarPagado(db::Statement&) {}
    // Customer-side kinds (C, T, A) book the amount as debit.
    bool EsCliente() const { return GetTipo() == 'C' || GetTipo() == 'T' || GetTipo() == 'A'; }

    int LiberarMovimientos();
    int CargarMovimientos(db::Query& query);
    // Both sums of the movements exist and are equal at 2 decimals.
    bool EstaLiquidado(db::Query& query);

    // Advance payments (see TVtoAnticipo): the amount not yet taken by
    // delivery notes (soloFacturas false) or by invoices (true).
    double ObtenerImportePendiente(db::Query& query, bool soloFacturas);
    // For a due date stored and served within one transaction (a shop
    // order's advance, its delivery note made in the same save): the uses
    // by delivery notes, read together with those by invoices when its
    // payment movement is stored (UsosNotasLeidos), answer the next
    // ObtenerImportePendiente of notes of that side instead of a second
    // read, once. Nothing of the save writes its uses in between.
    void UsosEnUnaTransaccion() { FUsosEnUnaTransaccion = true; }
    bool GetUsosEnUnaTransaccion() const { return FUsosEnUnaTransaccion; }
    void UsosNotasLeidos(const std::string& es, bool nulo, double suma);
    // The amount of this advance that one document takes.
    double ObtenerImporteUsado(db::Query& query, int32_t tipoDoc, int32_t serie, int32_t numDoc, int32_t factura,
                               const std::string& es);
    // Books an amount of an advance's payment movement on this (invoice or
    // point-of-sale) due date; marks it paid once settled.
    void AplicarAnticipo(db::Query& query, const TMovimientoCartera& pago, double importe);

    // Deletes a due date and what hangs from it: references, movements,
    // the kind's row (whichever kind) and the VENCIMIENTO row. The rows of
    // VENCIMIENTO deleted.
    static int EliminarFilas(db::Statement& statement, int32_t id);

    int32_t GetId() const { return FId; }
    void SetId(int32_t v) { FId = v; }
    rtl::TDateTime GetFecha() const { return FFecha; }
    void SetFecha(rtl::TDateTime v) { FFecha = v; Conocer("FECHA"); }
    int32_t GetNumero() const { return FNumero; }
    void SetNumero(int32_t v) { FNumero = static_cast<uint16_t>(v); }
    const std::string& GetReferencia() const { return FReferencia; }
    void SetReferencia(const std::string& v) { FReferencia = v; Conocer("REFERENCIA"); }
    const std::string& GetConcepto() const { return FConcepto; }
    void SetConcepto(const std::string& v) { FConcepto = v; Conocer("CONCEPTO"); }
    double GetImporte() const { return FImporte; }
    void SetImporte(double v) { FImporte = v; }
    const std::string& GetTipoPago() const { return FTipoPago; }
    void SetTipoPago(const std::string& v) { FTipoPago = v; Conocer("TIPOPAGO"); }
    char GetEstado() const { return FEstado; }
    void SetEstado(char v) { FEstado = v; Conocer("ESTADO"); }
    bool GetRemesado() const { return FRemesado; }
    void SetRemesado(bool v) { FRemesado = v; }
    bool GetContabilizado() const { return FContabilizado; }
    void SetContabilizado(bool v) { FContabilizado = v; Conocer("CONTABILIZADO"); }
    bool GetDevuelto() const { return FDevuelto; }
    void SetDevuelto(bool v) { FDevuelto = v; Conocer("DEVUELTO"); }
    TVendedor& GetVendedor() { return *FVendedor; }
    const TVendedor& GetVendedor() const { return *FVendedor; }
    // The salesperson's code; makes the column known again.
    void SetCodigoVendedor(const std::string& codigo) { FVendedor->SetVendedor(codigo); Conocer("VENDEDOR_"); }
    std::vector<std::unique_ptr<TMovimientoCartera>>& GetMovimientos() { return FMovimientos; }
    // Appends a movement, which the due date then owns and is the owner of.
    TMovimientoCartera& AnadirMovimiento(std::unique_ptr<TMovimientoCartera> m);

    // The source document: borrowed (SetDocumento) or owned (AdoptarDocumento).
    TDocumentoCartera* GetDocumento() const { return FDocumento; }
    void SetDocumento(TDocumentoCartera* d) { FDocumentoPropio.reset(); FDocumento = d; }
    void AdoptarDocumento(std::unique_ptr<TDocumentoCartera> d) { FDocumentoPropio = std::move(d); FDocumento = FDocumentoPropio.get(); }
    bool PoseeDocumento() const { return FDocumentoPropio != nullptr; }

    // Columns of VENCIMIENTO that the last reading did not reach.
    const std::set<std::string>& GetColumnasNoLeidas() const { return FNoLeidas; }
    void MarcarNoLeidas(std::initializer_list<const char*> columnas);

protected:
    // See UsosEnUnaTransaccion.
    bool FUsosEnUnaTransaccion = false;
    struct TUsosNotas {
        bool leidos = false;
        std::string es;
        bool nulo = true;
        double suma = 0;
    } FUsosNotas;
    // The kind's row; its rows.
    virtual int InsertarTipo(db::Statement& statement) = 0;
    // The kind's own delete refusals (warned); true lets the delete go on.
    virtual bool PuedeEliminar() { return true; }
    // The side letter of REFERENCIASVTO: "S" sales, "E" purchases; empty
    // binds nothing.
    virtual std::string Lado() const { return EsCliente() ? "S" : "E"; }
    // Copies id, date, instalment number, concept, amount, payment type,
    // state, remitted, posted, reference and returned (what a copy of a due
    // date carries).
    void CopiarCampos(const TVencimiento& o);
    // Reads the common columns of the due date.
    void LeerComun(db::Query& ds, bool completo);
    // Opens the caller's load query (text set, :VENCIMIENTO_ bound here) and,
    // on a row, reads it and hands it to the kind; the rows found.
    int CargarFila(db::Query& q, bool completo, const std::function<void(db::Query&)>& alLeer);
    // The refusals of an invoice's due date: paid ("cobrado"/"pagado"),
    // then tied to its invoice. True lets the delete go on.
    bool PuedeEliminarFactura(const char* titulo, const char* palabra, char pagado);
    // Stores a paid letter in the kind's table.
    int GuardarPagado(db::Statement& s, const char* sql, const char* columna, char letra);
    // The columns of VIEW_VENCIMIENTOS that the invoice kinds load.
    static const char* ColumnasVista();
    void Conocer(const char* columna) { FNoLeidas.erase(columna); }
    // Scan for the first free instalment number over a prepared text.
    int32_t PrimerNumeroLibre(db::Query& q, const std::string& sql, int32_t serie, int32_t factura, int32_t caja);

    int32_t FId = 0;              // VENCIMIENTO_
    rtl::TDateTime FFecha = 0;    // FECHA
    uint16_t FNumero = 0;         // NUMERO of the kind's row
    std::string FReferencia;      // REFERENCIA
    std::string FConcepto;        // CONCEPTO
    double FImporte = 0;          // IMPORTE
    std::string FTipoPago;        // TIPOPAGO
    char FEstado = 'N';           // ESTADO
    bool FRemesado = false;       // REMESADO
    bool FContabilizado = false;  // CONTABILIZADO
    bool FDevuelto = false;       // DEVUELTO
    std::unique_ptr<TVendedor> FVendedor;  // VENDEDOR_
    std::vector<std::unique_ptr<TMovimientoCartera>> FMovimientos;
    TDocumentoCartera* FDocumento = nullptr;
    std::unique_ptr<TDocumentoCartera> FDocumentoPropio;
    std::set<std::string> FNoLeidas;
};
