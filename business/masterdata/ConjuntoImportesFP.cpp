/*
 * Keeps payment amounts with their methods and a running total, which AnadirImporte raises and
 * Limpiar resets together with the list.
 */
#include "business/masterdata/ConjuntoImportesFP.h"

#include <stdexcept>

void TConjuntoImportesFP::AnadirImporte(db::Query& query, double importe) {
    auto forma = std::make_unique<TFormaPago>();
    forma->LeerDeDataSet(query);
    auto item = std::make_unique<TImporteFP>();
    item->FormaPago = std::move(forma);
    item->Importe = importe;
    FItems.push_back(std::move(item));
    FTotal += importe;
}

int TConjuntoImportesFP::Limpiar() {
    int n = static_cast<int>(FItems.size());
    FItems.clear();
    FTotal = 0;
    return n;
}

TImporteFP& TConjuntoImportesFP::GetItem(int indice) const {
    if (indice < 0 || static_cast<size_t>(indice) >= FItems.size())
        throw std::out_of_range("Índice de importe fuera de rango");
    // The reference survives later additions, because the list holds pointers to the items;
    // Limpiar ends it.
    return *FItems[static_cast<size_t>(indice)];
}
