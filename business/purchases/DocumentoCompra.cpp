/*
 * Creates the parts a purchase invoice owns and destroys them here, where the forward-declared
 * TTurno and TLocalizador are complete types.
 */
#include "business/purchases/DocumentoCompra.h"

#include "business/pos/Localizador.h"
#include "business/receivables/Turno.h"

TDocumentoCompra::TDocumentoCompra()
    : FTurno(std::make_unique<TTurno>()),
      FLocalizador(std::make_unique<TLocalizador>()),
      FProveedor(std::make_unique<TProveedor>()) {
    FEsFactura = true;
    FNombreClase = "TDocumentoCompra";
}

TDocumentoCompra::~TDocumentoCompra() = default;
