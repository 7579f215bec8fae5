#pragma once
// The shop's call for an order the ERP holds beside callers that flood the
// service with calls for fresh order ids, each from an address of its own
// on a connection it keeps: the server methods on the service's data module,
// against the ERP database with the connector schema and the stand-in shop
// (which has none of the fresh ids). The share of the shop's calls answered
// 200, and their waits. Not a test: nothing here passes or fails.
#include <string>

class TBancoPedidoImportado {
public:
    struct TResultado {
        int direcciones = 0;     // of the flood, one caller each
        int llamadas = 0;        // the shop's
        int respondidas = 0;     // 200
        long long medianaMs = 0, p90Ms = 0, maximaMs = 0;  // of the answered calls
        double inundacionPorSegundo = 0;                    // the flood's answers
    };

    // False when the service's server did not start.
    static bool Medir(int direcciones, int llamadas, TResultado& r);
};
