/*
 * Creates the supplier concept that the base class needs to read concept codes and book amounts by
 * side.
 */
#include "business/receivables/MvtoCarteraPago.h"

#include "business/receivables/ConceptoCarteraProveedor.h"

TMvtoCarteraPago::TMvtoCarteraPago() {
    FCaption = "Mvto Cartera Proveedor";
    FTipo = "CARPRV";
    FConcepto = std::make_unique<TConceptoCarteraProveedor>();
}
