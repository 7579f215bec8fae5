#pragma once
// A shift: one opening of a till, with its number and opening date, the
// till it belongs to (owned), its cash movements and two closing counts.
// Every sales and purchase document embeds one; point-of-sale documents
// keep their till, series and opening date here.
#include <cstdint>
#include <memory>

#include "business/receivables/Caja.h"
#include "business/receivables/ConjuntoMovimientosCaja.h"
#include "business/receivables/RecuentoSaldoFinal.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/DateTime.h"

class TTurno {
public:
    TTurno();
    ~TTurno();
    TTurno(const TTurno&) = delete;
    TTurno& operator=(const TTurno&) = delete;

    void SetNumero(int32_t v) { FNumero = v; }
    int32_t GetNumero() const { return FNumero; }
    void SetFechaApertura(rtl::TDateTime v) { FFechaApertura = v; }
    rtl::TDateTime GetFechaApertura() const { return FFechaApertura; }

    TCaja& GetCaja() { return *FCaja; }
    TRecuentoSaldoFinal& GetRecuento1() { return *FRecuento1; }
    TRecuentoSaldoFinal& GetRecuento2() { return *FRecuento2; }
    TConjuntoMovimientosCaja& GetMovimientos() { return *FMovimientos; }
    TVendedor& GetVendedor1() { return *FVendedor1; }
    TVendedor& GetVendedor2() { return *FVendedor2; }

    // Further values of the shift that this layer does not set.
    double Importe1 = 0, Importe2 = 0, Importe3 = 0;
    bool Marca1 = false, Marca2 = false;

private:
    int32_t FNumero = 0;                  // TURNO / TURNO_
    rtl::TDateTime FFechaApertura = 0;    // FECHA_APERTURA / FECHA_APERTURA_
    std::unique_ptr<TVendedor> FVendedor1;
    std::unique_ptr<TVendedor> FVendedor2;
    std::unique_ptr<TCaja> FCaja;
    std::unique_ptr<TRecuentoSaldoFinal> FRecuento1;
    std::unique_ptr<TConjuntoMovimientosCaja> FMovimientos;
    std::unique_ptr<TRecuentoSaldoFinal> FRecuento2;
};
