#pragma once
// A customer advance payment (kind "A", VTOANTICOBRO), taken on a sales
// order or delivery note.
#include <memory>

#include "business/customers/Cliente.h"
#include "business/receivables/VtoAnticipo.h"

class TVtoAnticipoCobro : public TVtoAnticipo {
public:
    TVtoAnticipoCobro();
    ~TVtoAnticipoCobro() override;

    char GetTipo() const override { return 'A'; }
    std::unique_ptr<TMovimientoCartera> CrearMovimiento() const override;
    std::unique_ptr<TVtoAnticipo> CrearVacio() const override { return std::make_unique<TVtoAnticipoCobro>(); }
    void CopiarTercero(const TVtoAnticipo& origen) override;
    TCliente& GetCliente() { return *FCliente; }

protected:
    void LeerTercero(db::Query& ds) override;

private:
    std::unique_ptr<TCliente> FCliente;
};
