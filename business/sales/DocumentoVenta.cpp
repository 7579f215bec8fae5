#include "business/sales/DocumentoVenta.h"

#include "platform/rtl/Exception.h"

TDocumentoVenta::TDocumentoVenta() {
    FEsFactura = true;
    FNombreClase = "TDocumentoVenta";
}

TDocumentoVenta::~TDocumentoVenta() = default;

void TDocumentoVenta::SetTotalImportesFP(double total) {
    if (!FImportesFP) throw rtl::Exception("El documento no tiene reparto de formas de pago");
    FImportesFP->SetTotal(total);
}
