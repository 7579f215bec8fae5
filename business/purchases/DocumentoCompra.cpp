#include "business/purchases/DocumentoCompra.h"

TDocumentoCompra::TDocumentoCompra() : FProveedor(std::make_unique<TProveedor>()) {
    FEsFactura = true;
    FNombreClase = "TDocumentoCompra";
}

TDocumentoCompra::~TDocumentoCompra() = default;
