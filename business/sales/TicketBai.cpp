/*
 * Keeps one process-wide record factory; making a record before any factory is installed gives
 * null.
 */
#include "business/sales/TicketBai.h"

namespace {

TTicketBai::TFabrica& Fabrica() {
    static TTicketBai::TFabrica fabrica;
    return fabrica;
}

}  // namespace

void TTicketBai::InstalarFabrica(TFabrica fabrica) { Fabrica() = std::move(fabrica); }

std::unique_ptr<TTicketBai> TTicketBai::Crear() { return Fabrica() ? Fabrica()() : nullptr; }
