#pragma once
// How one payment is split over several payment methods: the items, in the
// order they were added, each a payment method with the amount paid by it,
// and a running total. Point-of-sale invoices, tickets, tills and cash
// movements own one each.
#include <memory>
#include <vector>

#include "business/masterdata/FormaPago.h"

struct TImporteFP {
    std::unique_ptr<TFormaPago> FormaPago;  // owned by the item
    double Importe = 0;
};

class TConjuntoImportesFP {
public:
    TConjuntoImportesFP() = default;
    ~TConjuntoImportesFP() { Limpiar(); }
    TConjuntoImportesFP(const TConjuntoImportesFP&) = delete;
    TConjuntoImportesFP& operator=(const TConjuntoImportesFP&) = delete;

    // A new payment method read from the query's current row, with the
    // amount; the amount is added to the total. A row that cannot be read
    // leaves the items and the total as they were.
    void AnadirImporte(db::Query& query, double importe);
    // Frees every item; the total becomes 0. The number of items freed.
    int Limpiar();
    // The item at a zero-based index; std::out_of_range outside the list.
    TImporteFP& GetItem(int indice) const;
    // Replaces the total; the items are not touched.
    void SetTotal(double total) { FTotal = total; }
    double GetTotal() const { return FTotal; }

    const std::vector<std::unique_ptr<TImporteFP>>& GetItems() const { return FItems; }
    int GetNumItems() const { return static_cast<int>(FItems.size()); }

private:
    std::vector<std::unique_ptr<TImporteFP>> FItems;
    double FTotal = 0;
};
