#pragma once
// Invoice-type sales documents (sales and point-of-sale invoices, tickets).
#include "business/Documento.h"

class TDocumentoVenta : public TDocumento {
public:
    TDocumentoVenta() = default;
    ~TDocumentoVenta() override = default;
};
