#pragma once
// A due date of a sales invoice (kind "C", VENCIMIENTOCOBRO): a receivable
// of a customer, paid when COBRADO is "S".
#include <memory>

#include "business/customers/Cliente.h"
#include "business/receivables/Vencimiento.h"

class TVencimientoCobro : public TVencimiento {
public:
    TVencimientoCobro();
    ~TVencimientoCobro() override;

    // Through VIEW_VENCIMIENTOS joined to its invoice; builds the invoice
    // (owned) when the row names one and fills the customer.
    int Cargar(db::Query& query) override;
    // First free instalment number of the source invoice.
    int32_t SiguienteNumero(db::Query& query) override;
    std::unique_ptr<TMovimientoCartera> CrearMovimiento() const override;
    char GetTipo() const override { return 'C'; }
    char GetPagado() const override { return FCobrado; }
    void MarcarPagado(db::Statement& statement) override;

    // Stores the held paid letter.
    int ActualizarCobrado(db::Statement& statement);
    void SetCobrado(char v) { FCobrado = v; }
    TCliente& GetCliente() { return *FCliente; }

protected:
    int InsertarTipo(db::Statement& statement) override;
    bool PuedeEliminar() override;

private:
    char FCobrado = 'N';  // COBRADO
    std::unique_ptr<TCliente> FCliente;
};
