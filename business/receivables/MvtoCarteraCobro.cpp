/*
 * Creates the customer concept that the base class needs to read concept codes and book amounts.
 */
#include "business/receivables/MvtoCarteraCobro.h"

#include "business/receivables/ConceptoCarteraCliente.h"

TMvtoCarteraCobro::TMvtoCarteraCobro() {
    FCaption = "Mvto Cartera Cliente";
    FTipo = "CARCLI";
    FConcepto = std::make_unique<TConceptoCarteraCliente>();
}
