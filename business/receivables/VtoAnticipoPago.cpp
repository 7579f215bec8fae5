/*
 * Adds the supplier to the shared advance code, as an owned TProveedor filled by LeerTercero.
 */
#include "business/receivables/VtoAnticipoPago.h"

#include "business/receivables/MvtoCarteraPago.h"
#include "platform/rtl/Strings.h"

TVtoAnticipoPago::TVtoAnticipoPago() : FProveedor(std::make_unique<TProveedor>()) {}

TVtoAnticipoPago::~TVtoAnticipoPago() = default;

std::unique_ptr<TMovimientoCartera> TVtoAnticipoPago::CrearMovimiento() const {
    return std::make_unique<TMvtoCarteraPago>();
}

void TVtoAnticipoPago::CopiarTercero(const TVtoAnticipo& origen) {
    // Given a customer advance, the cast yields null and the supplier stays as it was.
    if (auto* o = dynamic_cast<const TVtoAnticipoPago*>(&origen)) FProveedor->Asignar(*o->FProveedor);
}

void TVtoAnticipoPago::LeerTercero(db::Query& ds) {
    // Trimmed because supplier codes are text and may carry padding blanks.
    FProveedor->SetCodigo(rtl::Trim(ds.FieldByName("PROVEEDOR_").AsString()));
    FProveedor->SetNombre(ds.FieldByName("NOMBRE").AsString());
}
