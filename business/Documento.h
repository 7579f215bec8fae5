#pragma once
// The root of every commercial document (quotes, orders, delivery notes,
// invoices, tickets). Only what the document lists need so far: documents
// are destroyed through this base.
class TDocumento {
public:
    TDocumento() = default;
    virtual ~TDocumento() = default;
};
