/*
 * Builds and frees the shift and place objects here, where their types are complete, marks the
 * document as an invoice and refuses a payment total while no split exists.
 */
#include "business/sales/DocumentoVenta.h"

#include "business/pos/Localizador.h"
#include "business/receivables/Turno.h"
#include "platform/rtl/Exception.h"

TDocumentoVenta::TDocumentoVenta()
    : FTurno(std::make_unique<TTurno>()), FLocalizador(std::make_unique<TLocalizador>()) {
    FEsFactura = true;
    FNombreClase = "TDocumentoVenta";
}

TDocumentoVenta::~TDocumentoVenta() = default;

void TDocumentoVenta::SetTotalImportesFP(double total) {
    if (!FImportesFP) throw rtl::Exception("El documento no tiene reparto de formas de pago");
    FImportesFP->SetTotal(total);
}
