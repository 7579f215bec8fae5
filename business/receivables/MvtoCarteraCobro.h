#pragma once
// A portfolio movement of a customer-side due date (kinds C, T and A); it
// owns a customer concept.
#include "business/receivables/MovimientoCartera.h"

class TMvtoCarteraCobro : public TMovimientoCartera {
public:
    TMvtoCarteraCobro();
    char GetTipo() const override { return 'C'; }
};
