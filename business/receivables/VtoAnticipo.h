#pragma once
// An advance payment: money a customer pays on a sales order or delivery
// note (TVtoAnticipoCobro, kind "A") or the business pays a supplier on a
// purchase one (TVtoAnticipoPago, "B"). A due date with a row in VTOANTICOBRO
// or VTOANTIPAGO tying it to its source document; movement 1 books its
// amount, movement 2 the payment with the advance's portfolio concept, and
// that movement's USADO grows as invoices consume it.
//
// Held in its source document's own list, the object is the advance itself;
// held in another document's list of used advances, its reference fields
// name the using document and the amount it takes.
#include <cstdint>
#include <memory>
#include <string>

#include "business/receivables/Vencimiento.h"

class TVtoAnticipo : public TVencimiento {
public:
    // Also reads TIPO_REF, SERIE_REF, NUMDOC_REF, IMPORTE_REF and
    // FACTURA_REF (null as 0).
    void LeerDeDataSet(db::Query& dataset) override;
    // The advance with its source document and party; the number of rows of
    // the load (one per reference row; 0 when it does not exist).
    int Cargar(db::Query& query) override;
    // Advances are not numbered and their balance is always 0.
    int32_t SiguienteNumero(db::Query&) override { return 0; }
    double Saldo(db::Query&) override { return 0; }

    void SetTipoRef(int32_t v) { FTipoRef = v; }
    void SetSerieRef(int32_t v) { FSerieRef = v; }
    void SetNumDocRef(int32_t v) { FNumDocRef = v; }
    void SetImporteRef(double v) { FImporteRef = v; }
    void SetFacturaRef(int32_t v) { FFacturaRef = v; }
    void SetConceptoCartera(int32_t v) { FConceptoCartera = v; }
    int32_t GetTipoRef() const { return FTipoRef; }
    int32_t GetSerieRef() const { return FSerieRef; }
    int32_t GetNumDocRef() const { return FNumDocRef; }
    double GetImporteRef() const { return FImporteRef; }
    int32_t GetFacturaRef() const { return FFacturaRef; }
    int32_t GetConceptoCartera() const { return FConceptoCartera; }

    // Whether this is a sales-side (customer) advance.
    bool EsVenta() const { return GetTipo() == 'A'; }
    // A new, empty advance of the same kind.
    virtual std::unique_ptr<TVtoAnticipo> CrearVacio() const = 0;
    // A copy of the due-date fields, party, concept and salesperson; the
    // reference fields and the source document are not copied.
    TVtoAnticipo& Asignar(const TVtoAnticipo& origen);

    // The party's code as the kind's table stores it.
    virtual void CopiarTercero(const TVtoAnticipo& origen) = 0;

protected:
    int InsertarTipo(db::Statement& statement) override;
    // The party read by Cargar: code, name and advances account.
    virtual void LeerTercero(db::Query& ds) = 0;

    int32_t FTipoRef = 0;        // TIPO_REF
    int32_t FSerieRef = 0;       // SERIE_REF
    int32_t FNumDocRef = 0;      // NUMDOC_REF
    double FImporteRef = 0;      // IMPORTE_REF
    int32_t FFacturaRef = 0;     // FACTURA_REF
    int32_t FConceptoCartera = 0;  // CONCEPTO_ of the payment movement
};
