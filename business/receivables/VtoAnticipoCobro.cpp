/*
 * Adds the customer to the shared advance code: it owns a TCliente, filled from the row by
 * LeerTercero.
 */
#include "business/receivables/VtoAnticipoCobro.h"

#include "business/receivables/MvtoCarteraCobro.h"

TVtoAnticipoCobro::TVtoAnticipoCobro() : FCliente(std::make_unique<TCliente>()) {}

TVtoAnticipoCobro::~TVtoAnticipoCobro() = default;

std::unique_ptr<TMovimientoCartera> TVtoAnticipoCobro::CrearMovimiento() const {
    return std::make_unique<TMvtoCarteraCobro>();
}

void TVtoAnticipoCobro::CopiarTercero(const TVtoAnticipo& origen) {
    // A supplier advance fails the cast and leaves this customer untouched.
    if (auto* o = dynamic_cast<const TVtoAnticipoCobro*>(&origen)) FCliente->Asignar(*o->FCliente);
}

void TVtoAnticipoCobro::LeerTercero(db::Query& ds) {
    FCliente->SetCodigo(ds.FieldByName("CLIENTE_").AsInteger());
    FCliente->SetNombre(ds.FieldByName("NOMBRE").AsString());
    // The account for advances takes the place of the customer's ordinary account here.
    FCliente->SetCtaContable(ds.FieldByName("CTACONANTICIPOS").AsString());
}
