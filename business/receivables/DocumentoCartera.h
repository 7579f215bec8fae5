#pragma once
// The document a due date or an advance payment comes from, as the
// receivables see it: only its keys and the few values that the portfolio
// queries give (kind, series, number, dates, till, party). The sales,
// purchase and point-of-sale documents are full classes of their own; the
// receivables build and hold only this carrier of their keys, and the
// documents hand theirs in when they drive the receivables.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/DateTime.h"

enum class TClaseDocumento {
    FacturaVenta,          // sales invoice (FACTURA)
    FacturaRectificativa,  // rectifying sales invoice
    FacturaCompra,         // purchase invoice (FACTURACOMPRA)
    FacturaTPV,            // point-of-sale invoice
    Ticket,                // point-of-sale ticket
    SalidaAlmacen,         // sales quote, order or delivery note (TIPO_ 8, 9, 10)
    EntradaAlmacen         // purchase order or delivery note
};

class TDocumentoCartera {
public:
    explicit TDocumentoCartera(TClaseDocumento clase) : FClase(clase) {}
    TDocumentoCartera(const TDocumentoCartera&) = delete;
    TDocumentoCartera& operator=(const TDocumentoCartera&) = delete;

    TClaseDocumento GetClase() const { return FClase; }
    bool EsVenta() const { return FClase != TClaseDocumento::FacturaCompra && FClase != TClaseDocumento::EntradaAlmacen; }

    // A new carrier with the same keys (and copies of the linked invoices).
    std::unique_ptr<TDocumentoCartera> Copia() const;

    int32_t Tipo = 0;              // TIPO_ of a warehouse document: 8 quote, 9 order, 10 delivery note
    int32_t Serie = 0;             // SERIE_ (of the till, for point-of-sale documents)
    int32_t Numero = 0;            // number; 0 while the document has none
    rtl::TDateTime Fecha = 0;      // document date; closing date of an invoice
    rtl::TDateTime FechaApertura = 0;  // opening date of the shift (point of sale)
    int32_t Caja = 0;              // CAJA_: the till of a point-of-sale document or invoice
    std::string Referencia;        // the supplier's reference of a purchase invoice
    int32_t Cliente = 0;           // customer code (sales side)
    std::string Proveedor;         // supplier code (purchase side)
    std::string NombreTercero;     // the party's name
    std::string CuentaTercero;     // the party's account
    std::string CuentaAnticipos;   // the party's advances account
    double Total = 0;              // TOTAL, where the caller knows it
    // A rectifying invoice's rectified invoice; an ordinary invoice's
    // rectifying invoice. Owned.
    std::unique_ptr<TDocumentoCartera> Rectificada;
    std::unique_ptr<TDocumentoCartera> Rectificativa;

private:
    TClaseDocumento FClase;
};
