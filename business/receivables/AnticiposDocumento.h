#pragma once
// The advance payments a sales or purchase order or delivery note carries,
// and the steps the documents take with them: saving them with the
// document, loading them back, passing an order's advances to the delivery
// note that serves it, applying a delivery note's advances to its invoice
// and undoing that when the invoice is deleted.
//
// Two owned lists: the document's own advances (the advances themselves)
// and the advances of other documents that it uses (each standing for one
// use: reference fields and amount taken). The document hands in the keys
// of itself (TDocumentoCartera: kind, series, number, date, party).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/receivables/DocumentoCartera.h"
#include "business/receivables/VtoAnticipo.h"
#include "platform/db/Query.h"

class TAnticiposDocumento {
public:
    // venta: customer advances of sales documents (ES "S"); otherwise
    // supplier advances of purchase documents ("E").
    explicit TAnticiposDocumento(bool venta);
    ~TAnticiposDocumento();
    TAnticiposDocumento(const TAnticiposDocumento&) = delete;
    TAnticiposDocumento& operator=(const TAnticiposDocumento&) = delete;

    bool EsVenta() const { return FVenta; }
    // A new, empty advance of the documents' side.
    std::unique_ptr<TVtoAnticipo> NuevoAnticipo() const;

    std::vector<std::unique_ptr<TVtoAnticipo>>& GetPropios() { return FPropios; }
    std::vector<std::unique_ptr<TVtoAnticipo>>& GetUsados() { return FUsados; }
    TVtoAnticipo& AnadirPropio(std::unique_ptr<TVtoAnticipo> anticipo);
    TVtoAnticipo& AnadirUsado(std::unique_ptr<TVtoAnticipo> anticipo);
    void Limpiar();

    // "El anticipo no puede superar el total del documento" (rtl::Exception)
    // when the total advance, at 2 decimals, is above 0 and above the total.
    static void ComprobarTotal(double anticipoTotal, double total);

    // After the document row is written: deletes the document's stored
    // advances (with their rows) and the references it is part of, inserts
    // each own advance and its payment movement and writes one reference row
    // per used advance with an amount.
    void Guardar(db::Statement& statement, const TDocumentoCartera& documento);
    // Deletes the document's stored advances (due dates with their rows)
    // and the references it is part of, either side; the lists stay.
    void Eliminar(db::Statement& statement, const TDocumentoCartera& documento) const;
    // Loads the own advances (with their movements) and, with usados, the
    // used ones: as using delivery note, or for an order as source document.
    // The number of advances loaded.
    int Cargar(db::Query& query, const TDocumentoCartera& documento, bool usados);

    // Serving an order: each own advance's part not yet taken by delivery
    // notes, capped at what the note can still take, becomes a used advance
    // of the note. Returns the note's new total advance.
    double PasarAAlbaran(db::Query& query, const TDocumentoCartera& pedido, TAnticiposDocumento& albaran,
                         const TDocumentoCartera& documentoAlbaran, double anticipoTotalAlbaran) const;

    // One delivery note of an invoice with its loaded advances.
    struct TAlbaranFactura {
        const TDocumentoCartera* documento;
        TAnticiposDocumento* anticipos;
    };
    // Applies the advances of the invoice's delivery notes to its last due
    // date (already inserted): rewrites the invoice's references, adds the
    // used amount to each payment movement and books it on the due date.
    // Returns the total applied.
    static double AplicarAFactura(db::Query& query, db::Statement& statement, const TDocumentoCartera& factura,
                                  const std::vector<TAlbaranFactura>& albaranes, TVencimiento& ultimoVencimiento);
    // Deleting an invoice: the amounts its due dates took from advances go
    // back to the advances' payment movements, the invoice's references go,
    // and its due dates are deleted with their rows.
    static void RevertirFactura(db::Query& query, db::Statement& statement, const TDocumentoCartera& factura,
                                const std::vector<int32_t>& vencimientos);

    // Appends and writes the collection movement of an own advance.
    void InsertarPago(db::Statement& s, TVtoAnticipo& a) const;

private:
    std::string Lado() const { return FVenta ? "S" : "E"; }
    void InsertarReferencia(db::Statement& s, const TVtoAnticipo& a, const TDocumentoCartera* origen) const;

    bool FVenta;
    std::vector<std::unique_ptr<TVtoAnticipo>> FPropios;
    std::vector<std::unique_ptr<TVtoAnticipo>> FUsados;
};
