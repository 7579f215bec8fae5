#pragma once
// The cash movements of one shift or till: an owning list. A shift's set
// points back to its shift; a till's set points back to its till. Through
// them a cash movement finds its till, series, warehouse and shift.
#include <memory>
#include <vector>

class TMovimientoCaja;
class TTurno;
class TCaja;

class TConjuntoMovimientosCaja {
public:
    TConjuntoMovimientosCaja();
    ~TConjuntoMovimientosCaja();
    TConjuntoMovimientosCaja(const TConjuntoMovimientosCaja&) = delete;
    TConjuntoMovimientosCaja& operator=(const TConjuntoMovimientosCaja&) = delete;

    // Frees the movements and empties the two further lists.
    void Limpiar();
    // Appends a movement, which the set then owns and which belongs to it.
    TMovimientoCaja& Anadir(std::unique_ptr<TMovimientoCaja> movimiento);
    int GetNumMovimientos() const { return static_cast<int>(FMovimientos.size()); }
    TMovimientoCaja& GetMovimiento(int indice) const { return *FMovimientos.at(static_cast<size_t>(indice)); }

    // The shift the set belongs to (null in a till's set); not owned.
    void SetTurno(TTurno* turno) { FTurno = turno; }
    TTurno* GetTurno() const { return FTurno; }
    // The till the set belongs to, when it is a till's set; not owned.
    void SetCaja(TCaja* caja) { FCaja = caja; }
    // The till: the shift's till, else the set's own; null when neither.
    TCaja* GetCaja() const;

    std::vector<TMovimientoCaja*>& GetReferencias1() { return FReferencias1; }
    std::vector<TMovimientoCaja*>& GetReferencias2() { return FReferencias2; }

private:
    std::vector<std::unique_ptr<TMovimientoCaja>> FMovimientos;
    TTurno* FTurno = nullptr;
    TCaja* FCaja = nullptr;
    // Filled by nothing in this layer; their items are not owned.
    std::vector<TMovimientoCaja*> FReferencias1;
    std::vector<TMovimientoCaja*> FReferencias2;
};
