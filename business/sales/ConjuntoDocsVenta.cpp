/*
 * Owns sales documents and destroys them from first to last, on Limpiar or with the list itself.
 */
#include "business/sales/ConjuntoDocsVenta.h"

#include "business/sales/DocumentoVenta.h"

// Defined here because destroying the elements needs the complete TDocumentoVenta type.
TConjuntoDocsVenta::TConjuntoDocsVenta() = default;

TConjuntoDocsVenta::~TConjuntoDocsVenta() { Limpiar(); }

int TConjuntoDocsVenta::Limpiar() {
    int posiciones = 0;
    for (auto& documento : FDocumentos) {
        documento.reset();
        ++posiciones;
    }
    FDocumentos.clear();
    return posiciones;
}

void TConjuntoDocsVenta::Agregar(std::unique_ptr<TDocumentoVenta> documento) {
    FDocumentos.push_back(std::move(documento));
}
