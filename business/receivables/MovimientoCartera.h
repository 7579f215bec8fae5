#pragma once
// A portfolio movement: one debit or credit line of a due date
// (MOVIMIENTOCARTERA, keyed by the due date's id and a number from 1).
// Number 1 books the amount of the due date; later numbers book receipts,
// payments, advance payments and advances applied to an invoice. A plain
// movement (the kind a cash movement loads) has no concept and no kind
// letter; the customer and supplier kinds own a concept of their side.
#include <cstdint>
#include <memory>
#include <string>

#include "business/core/ObjetoGestion.h"
#include "business/receivables/ConceptoCartera.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/DateTime.h"

class TVencimiento;
class TMovimientoCaja;

class TMovimientoCartera : public TObjetoGestion {
public:
    TMovimientoCartera();
    ~TMovimientoCartera() override;

    // A movement has no browse dataset of its own.
    void Localizar() override {}
    bool BuscarPrimero() override { return false; }
    bool Siguiente() override { return false; }
    bool Anterior() override { return false; }
    bool Primero() override { return false; }
    bool Ultimo() override { return false; }

    // Date, number, amounts, used, references, remittance zero; texts empty;
    // not posted; subtype line feed; concept cleared. Salesperson, owner and
    // cash movement stay. All three flags clear.
    void Limpiar() override;
    void LeerDeDataSet(db::Query& dataset) override;
    int Insertar(db::Statement& statement) override;
    // The row of the owner's id and the number (the caller sets both).
    int Cargar(db::Query& query) override;
    // 0 with a warning when refused (paid, remitted, posted).
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;

    // "C" customer, "P" supplier, '\0' for a plain movement.
    virtual char GetTipo() const { return '\0'; }
    // The next free number within the owner.
    int32_t SiguienteNumero(db::Query& query);
    // Books the amount on the concept's side ("D" debit, "H" credit).
    void SetImporte(double importe);
    // Adds the amount to the held used amount and stores it on the owner's
    // payment movement (number 2, subtype "A"); the held field stays.
    int ActualizarUsado(db::Statement& statement, double importe);

    void SetFecha(rtl::TDateTime v) { FFecha = v; }
    void SetTexto(const std::string& v) { FTexto = v; }
    void SetNumero(int32_t v) { FNumero = static_cast<uint16_t>(v); }
    void SetDebe(double v) { FDebe = v; }
    void SetHaber(double v) { FHaber = v; }
    void SetContrapartida(const std::string& v) { FContrapartida = v; }
    void SetContabilizado(bool v) { FContabilizado = v; }
    void SetSubtipo(char v) { FSubtipo = v; }
    void SetUsado(double v) { FUsado = v; }
    void SetVtoRef(int32_t v) { FVtoRef = v; }
    void SetNumRef(int32_t v) { FNumRef = v; }
    void SetRemesa(int32_t v) { FRemesa = v; }
    void SetVencimiento(TVencimiento* v) { FVencimiento = v; }
    void SetMovimientoCaja(TMovimientoCaja* v) { FMovimientoCaja = v; }
    // The concept's code (no concept: nothing).
    void SetCodigoConcepto(int32_t codigo);

    rtl::TDateTime GetFecha() const { return FFecha; }
    const std::string& GetTexto() const { return FTexto; }
    int32_t GetNumero() const { return FNumero; }
    double GetDebe() const { return FDebe; }
    double GetHaber() const { return FHaber; }
    const std::string& GetContrapartida() const { return FContrapartida; }
    bool GetContabilizado() const { return FContabilizado; }
    char GetSubtipo() const { return FSubtipo; }
    double GetUsado() const { return FUsado; }
    int32_t GetVtoRef() const { return FVtoRef; }
    int32_t GetNumRef() const { return FNumRef; }
    int32_t GetRemesa() const { return FRemesa; }
    TVendedor& GetVendedor() { return *FVendedor; }
    const TVendedor& GetVendedor() const { return *FVendedor; }
    TVencimiento* GetVencimiento() const { return FVencimiento; }
    TMovimientoCaja* GetMovimientoCaja() const { return FMovimientoCaja; }
    // The concept, or null for a plain movement.
    TConceptoCartera* GetConcepto() const { return FConcepto.get(); }
    int32_t GetCodigoConcepto() const { return FConcepto ? FConcepto->GetCodigo() : 0; }

protected:
    std::unique_ptr<TConceptoCartera> FConcepto;  // the kinds create it

private:
    void BindComun(db::Statement& s);
    std::string SubtipoAEscribir() const;

    rtl::TDateTime FFecha = 0;    // FECHA
    std::string FTexto;           // CONCEPTO
    uint16_t FNumero = 0;         // NUMERO
    double FDebe = 0;             // DEBE
    double FHaber = 0;            // HABER
    std::string FContrapartida;   // CONTRAPARTIDA
    bool FContabilizado = false;  // CONTABILIZADO
    char FSubtipo = '\n';         // SUBTIPO; line feed counts as none
    double FUsado = 0;            // USADO
    int32_t FVtoRef = 0;          // VTO_REF
    int32_t FNumRef = 0;          // NUM_REF
    std::unique_ptr<TVendedor> FVendedor;  // VENDEDOR_
    int32_t FRemesa = 0;          // REMESA_
    TVencimiento* FVencimiento = nullptr;        // not owned
    TMovimientoCaja* FMovimientoCaja = nullptr;  // not owned
};
