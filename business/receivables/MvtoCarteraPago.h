#pragma once
// A portfolio movement of a supplier-side due date (kinds P and B); it
// owns a supplier concept.
#include "business/receivables/MovimientoCartera.h"

class TMvtoCarteraPago : public TMovimientoCartera {
public:
    TMvtoCarteraPago();
    char GetTipo() const override { return 'P'; }
};
