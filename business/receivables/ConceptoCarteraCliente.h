#pragma once
// A portfolio concept of the customer side (TIPO_ "C"); cleared, it books on
// the credit side ("H").
#include "business/receivables/ConceptoCartera.h"

class TConceptoCarteraCliente : public TConceptoCartera {
public:
    TConceptoCarteraCliente();
    char Letra() const override { return 'C'; }
    char PartidaPorDefecto() const override { return 'H'; }
};
