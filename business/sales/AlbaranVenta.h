#pragma once
// The sales delivery note (SALIDAALMACEN, TIPO_ 10) and the base of the
// customer order and the quote. So far its document arithmetic: the totals
// computed from the lines (shared by orders and quotes) and the cascaded
// discounts of one line.
#include "business/sales/SalidaAlmacen.h"

class TLineaAlmacen;

class TAlbaranVenta : public TSalidaAlmacen {
public:
    TAlbaranVenta();

    // Recomputes every line and the header totals; no database access. The
    // thread's rounding direction is the same after the call as before.
    using TSalidaAlmacen::CalcularTotales;
    virtual void CalcularTotales();
    void CalcularTotales(db::Query&) override { CalcularTotales(); }
    // Fills the four cascaded discount amounts of a line from its price and
    // quantity; nothing else of the line changes.
    virtual void CalcularDescuentosLinea(TLineaAlmacen& linea);

    // Margin of the last computation (in memory only).
    double GetMargen() const { return FMargen; }
    double GetPorMargen() const { return FPorMargen; }

protected:
    // The line's quantity in units as the totals count it: boxes times
    // the factor when the unit counts in boxes.
    static double CantidadEfectiva(const TLineaAlmacen& linea);

    double FMargen = 0;
    double FPorMargen = 0;
};
