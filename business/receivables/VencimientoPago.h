#pragma once
// A due date of a purchase invoice (kind "P", VENCIMIENTOPAGO): a payable
// to a supplier, paid when PAGADO is "S".
#include <memory>

#include "business/purchases/Proveedor.h"
#include "business/receivables/Vencimiento.h"

class TVencimientoPago : public TVencimiento {
public:
    TVencimientoPago();
    ~TVencimientoPago() override;

    // Through VIEW_VENCIMIENTOS joined to its purchase invoice.
    int Cargar(db::Query& query) override;
    int32_t SiguienteNumero(db::Query& query) override;
    std::unique_ptr<TMovimientoCartera> CrearMovimiento() const override;
    char GetTipo() const override { return 'P'; }
    char GetPagado() const override { return FPagado; }
    void MarcarPagado(db::Statement& statement) override;

    int ActualizarPagado(db::Statement& statement);
    void SetPagado(char v) { FPagado = v; }
    TProveedor& GetProveedor() { return *FProveedor; }

protected:
    int InsertarTipo(db::Statement& statement) override;
    bool PuedeEliminar() override;

private:
    char FPagado = 'N';  // PAGADO
    std::unique_ptr<TProveedor> FProveedor;
};
