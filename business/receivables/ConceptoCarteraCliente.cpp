/*
 * Gives customer concepts their caption, type tag and starting credit side.
 */
#include "business/receivables/ConceptoCarteraCliente.h"

TConceptoCarteraCliente::TConceptoCarteraCliente() {
    FCaption = "Concepto Cartera Cliente";
    FTipo = "CCARCL";
    FPartida = 'H';
}
