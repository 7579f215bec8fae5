#pragma once
// The article of one element of a catalogue export job, with the objects
// the mappings need attached before it loads; all freed when the element
// ends, however it ends.
#include <memory>

#include "business/catalogue/Articulo.h"

class TArticuloExportacion {
public:
    TArticuloExportacion() : FArticulo(TArticulo::CrearConAdjuntos()) {}
    ~TArticuloExportacion() { TArticulo::LiberarAdjuntos(*FArticulo); }
    TArticuloExportacion(const TArticuloExportacion&) = delete;
    TArticuloExportacion& operator=(const TArticuloExportacion&) = delete;

    TArticulo& operator*() { return *FArticulo; }
    TArticulo* operator->() { return FArticulo.get(); }

private:
    std::unique_ptr<TArticulo> FArticulo;
};
