/*
 * Gives supplier concepts their caption, type tag and starting debit side.
 */
#include "business/receivables/ConceptoCarteraProveedor.h"

TConceptoCarteraProveedor::TConceptoCarteraProveedor() {
    FCaption = "Concepto Cartera Proveedor";
    FTipo = "CCARPR";
    FPartida = 'D';
}
