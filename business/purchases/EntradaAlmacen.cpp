#include "business/purchases/EntradaAlmacen.h"

#include <cstdio>

TEntradaAlmacen::TEntradaAlmacen() {
    FEsFactura = false;
    FNombreClase = "TEntradaAlmacen";
}

std::string TEntradaAlmacen::Titulo() {
    char texto[64];
    std::snprintf(texto, sizeof texto, "Albarán de Compra : %04d/%07d", FSerie->GetCodigo(), FNumero);
    return texto;
}
