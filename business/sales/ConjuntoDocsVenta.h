#pragma once
// The sales documents held by a restaurant place: a plain owning list. The
// place empties it when it is cleared, and a ticket empties its place's list
// when the ticket is cleared.
#include <memory>
#include <vector>

class TDocumentoVenta;

class TConjuntoDocsVenta {
public:
    TConjuntoDocsVenta();
    ~TConjuntoDocsVenta();
    TConjuntoDocsVenta(const TConjuntoDocsVenta&) = delete;
    TConjuntoDocsVenta& operator=(const TConjuntoDocsVenta&) = delete;

    // Frees every document (through its virtual destructor) and empties the
    // list; the number of positions walked, empty positions included.
    int Limpiar();

    // Appends a document, which the list then owns.
    void Agregar(std::unique_ptr<TDocumentoVenta> documento);
    int GetNumDocumentos() const { return static_cast<int>(FDocumentos.size()); }

private:
    std::vector<std::unique_ptr<TDocumentoVenta>> FDocumentos;
};
