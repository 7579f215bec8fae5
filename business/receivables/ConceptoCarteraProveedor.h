#pragma once
// A portfolio concept of the supplier side (TIPO_ "P"); cleared, it books on
// the debit side ("D").
#include "business/receivables/ConceptoCartera.h"

class TConceptoCarteraProveedor : public TConceptoCartera {
public:
    TConceptoCarteraProveedor();
    char Letra() const override { return 'P'; }
    char PartidaPorDefecto() const override { return 'D'; }
};
