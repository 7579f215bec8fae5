#pragma once
// A supplier advance payment (kind "B", VTOANTIPAGO), taken on a purchase
// order or delivery note.
#include <memory>

#include "business/purchases/Proveedor.h"
#include "business/receivables/VtoAnticipo.h"

class TVtoAnticipoPago : public TVtoAnticipo {
public:
    TVtoAnticipoPago();
    ~TVtoAnticipoPago() override;

    char GetTipo() const override { return 'B'; }
    std::unique_ptr<TMovimientoCartera> CrearMovimiento() const override;
    std::unique_ptr<TVtoAnticipo> CrearVacio() const override { return std::make_unique<TVtoAnticipoPago>(); }
    void CopiarTercero(const TVtoAnticipo& origen) override;
    TProveedor& GetProveedor() { return *FProveedor; }

protected:
    void LeerTercero(db::Query& ds) override;

private:
    std::unique_ptr<TProveedor> FProveedor;
};
