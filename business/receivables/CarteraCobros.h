#pragma once
// The receivables of a customer: the movements of its sales-invoice due
// dates, of its advance payments and of its point-of-sale due dates.
#include "business/receivables/Cartera.h"

class TCliente;

class TCarteraCobros : public TCartera {
public:
    TCarteraCobros() = default;
    ~TCarteraCobros() override;

    // Starts a new list with the invoice due dates (only unpaid ones with
    // soloPendientes), then appends every advance and every point-of-sale
    // due date; the record count of the invoice query.
    int CargarVencimientos(db::Query& query, bool soloPendientes) override;
    // Appends the payment movements of the advances (only those not fully
    // used with soloDisponibles).
    int CargarAnticipos(db::Query& query, bool soloDisponibles) override;
    // Appends the movements of the point-of-sale due dates, paid or not.
    int CargarVencimientosTPV(db::Query& query) override;

    // The customer whose portfolio this is (null: every customer); borrowed.
    void SetCliente(TCliente* cliente) { FCliente = cliente; }
    TCliente* GetCliente() const { return FCliente; }

private:
    TCliente* FCliente = nullptr;
};
