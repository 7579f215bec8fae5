#pragma once
// What a sales warehouse document needs of a customer advance payment (a
// due date of the customer portfolio with its VTOANTICOBRO row): the
// receivables implement it; the document only holds, loads, stores and
// frees advances through it.
//
// An advance belongs to the sales document named in its VTOANTICOBRO row;
// each use of it by another document or an invoice is a REFERENCIASVTO row
// with the amount used, which the reference fields carry.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/db/Query.h"

class TSalidaAlmacen;

class TAnticipoVenta {
public:
    virtual ~TAnticipoVenta() = default;

    // The due date's key (VENCIMIENTO_).
    virtual int32_t GetVencimiento() const = 0;
    // Reads the joined VENCIMIENTO / VTOANTICOBRO columns of the current row.
    virtual void LeerDeDataSet(db::Query& dataset) = 0;
    virtual void SetConceptoCartera(int32_t concepto) = 0;
    // Loads the due date's portfolio movements.
    virtual int CargarMovimientos(db::Query& consulta) = 0;
    virtual void SetTexto(const std::string& texto) = 0;
    // Writes the due date and its VTOANTICOBRO row with the owning
    // document's kind, series and number.
    virtual int Insertar(db::Statement& sentencia) = 0;
    // Appends and writes the collection movement of the advance (on the due
    // date of its first movement); nothing when it has no movement.
    virtual void InsertarMovimientoCobro(db::Statement& sentencia, db::Query& consulta) = 0;
    // The advance's amount (IMPORTE of its due date).
    virtual double GetImporte() const = 0;
    // What delivery notes have not yet used of the advance (invoices left
    // out).
    virtual double ImportePendienteAlbaranes(db::Query& consulta) = 0;
    // A new advance with the same due date and fields, no owning document
    // and no references: what a delivery note carries from its order.
    virtual std::unique_ptr<TAnticipoVenta> Copia() const = 0;

    // The sales document that owns the advance; `propio` says whether the
    // advance owns that document object (a copy made while loading).
    TSalidaAlmacen* GetDocumento() const { return FDocumento; }
    void SetDocumento(TSalidaAlmacen* documento, std::unique_ptr<TSalidaAlmacen> propio = nullptr);
    // The other document an advance of another kind is attached to, used
    // when it has no sales document: kind, series and number.
    virtual bool DocumentoAlternativo(int32_t& tipo, int32_t& serie, int32_t& numero) const {
        (void)tipo, (void)serie, (void)numero;
        return false;
    }

    int32_t TipoRef = 0;      // TIPO_REF
    int32_t SerieRef = 0;     // SERIE_REF
    int32_t NumDocRef = 0;    // NUMDOC_REF
    double ImporteRef = 0;    // IMPORTE_REF
    int32_t FacturaRef = 0;   // FACTURA_REF

    // Creates the advance objects that the documents load; the receivables
    // install it. Without one, loading advances raises an error.
    using TFabrica = std::function<std::unique_ptr<TAnticipoVenta>()>;
    static void InstalarFabrica(TFabrica fabrica);
    static bool HayFabrica();
    static std::unique_ptr<TAnticipoVenta> Crear();

protected:
    TSalidaAlmacen* FDocumento = nullptr;
    std::shared_ptr<TSalidaAlmacen> FDocumentoPropio;
};
