#pragma once
// The payables of a supplier: the movements of its purchase-invoice due
// dates and of its advance payments. The flags of the loaders have no
// effect on the supplier side.
#include "business/receivables/Cartera.h"

class TProveedor;

class TCarteraPagos : public TCartera {
public:
    TCarteraPagos() = default;
    ~TCarteraPagos() override;

    // Starts a new list with the invoice due dates, then appends the
    // advances; the record count of the invoice query.
    int CargarVencimientos(db::Query& query, bool soloPendientes) override;
    // Appends the payment movements of the advances, newest first.
    int CargarAnticipos(db::Query& query, bool soloDisponibles) override;

    // The supplier whose portfolio this is (null: every supplier); borrowed.
    void SetProveedor(TProveedor* proveedor) { FProveedor = proveedor; }
    TProveedor* GetProveedor() const { return FProveedor; }

private:
    TProveedor* FProveedor = nullptr;
};
