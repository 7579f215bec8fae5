/*
 * Makes a deep copy of a document's keys and linked invoices.
 */
#include "business/receivables/DocumentoCartera.h"

std::unique_ptr<TDocumentoCartera> TDocumentoCartera::Copia() const {
    auto c = std::make_unique<TDocumentoCartera>(FClase);
    c->Tipo = Tipo;
    c->Serie = Serie;
    c->Numero = Numero;
    c->Fecha = Fecha;
    c->FechaApertura = FechaApertura;
    c->Caja = Caja;
    c->Referencia = Referencia;
    c->Cliente = Cliente;
    c->Proveedor = Proveedor;
    c->NombreTercero = NombreTercero;
    c->CuentaTercero = CuentaTercero;
    c->CuentaAnticipos = CuentaAnticipos;
    c->Total = Total;
    // Linked invoices are copied by this same method until a link is null, so the copy owns its
    // whole chain and shares nothing with the source.
    if (Rectificada) c->Rectificada = Rectificada->Copia();
    if (Rectificativa) c->Rectificativa = Rectificativa->Copia();
    return c;
}
