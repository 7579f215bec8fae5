/*
 * Adapts a receivables advance to the interface the sales documents use, handing nearly all the
 * work to the owned due date in FVto. Saving takes two steps: Insertar writes the due date under
 * the keys of its sales document, then InsertarMovimientoCobro adds the collection movement.
 */
#include "business/receivables/AnticipoVentaCobro.h"

#include <algorithm>

#include "business/customers/Cliente.h"
#include "business/receivables/AnticiposDocumento.h"
#include "business/receivables/MovimientoCartera.h"
#include "business/sales/SalidaAlmacen.h"

// FVto exists from construction on, because the other methods dereference it without a check.
TAnticipoVentaCobro::TAnticipoVentaCobro() : FVto(std::make_unique<TVtoAnticipoCobro>()) {}

TAnticipoVentaCobro::~TAnticipoVentaCobro() = default;

void TAnticipoVentaCobro::Instalar() {
    TAnticipoVenta::InstalarFabrica([] { return std::make_unique<TAnticipoVentaCobro>(); });
}

void TAnticipoVentaCobro::LeerDeDataSet(db::Query& dataset) { FVto->LeerDeDataSet(dataset); }

int TAnticipoVentaCobro::Insertar(db::Statement& s) {
    // The VTOANTICOBRO row names the owning document by its keys.
    auto carrier = std::make_unique<TDocumentoCartera>(TClaseDocumento::SalidaAlmacen);
    // With no document linked the carrier is still adopted, holding only its class.
    if (const TSalidaAlmacen* d = GetDocumento()) {
        carrier->Tipo = d->GetTipo();
        carrier->Serie = d->GetSerie().GetCodigo();
        carrier->Numero = d->GetNumero();
        carrier->Cliente = d->GetCliente().GetCodigo();
        carrier->Fecha = d->GetFecha();
        carrier->Total = d->GetTotal();
    }
    FVto->AdoptarDocumento(std::move(carrier));
    return FVto->Insertar(s);
}

void TAnticipoVentaCobro::InsertarMovimientoCobro(db::Statement& s, db::Query&) {
    const auto& movs = FVto->GetMovimientos();
    // The collection is added only when movement number 1 is in the list.
    const bool tienePrimero = std::any_of(movs.begin(), movs.end(), [](const auto& m) { return m->GetNumero() == 1; });
    if (!tienePrimero) return;
    TAnticiposDocumento(true).InsertarPago(s, *FVto);
}

double TAnticipoVentaCobro::ImportePendienteAlbaranes(db::Query& consulta) {
    return FVto->ObtenerImportePendiente(consulta, false);
}

std::unique_ptr<TAnticipoVenta> TAnticipoVentaCobro::Copia() const {
    // Only the contents of FVto are carried over; the link to the sales document is not set here.
    auto copia = std::make_unique<TAnticipoVentaCobro>();
    copia->FVto->Asignar(*FVto);
    return copia;
}
