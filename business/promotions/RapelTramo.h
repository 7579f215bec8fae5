#pragma once
// One tranche of a customer rebate (RAPEL_TRAMO): above UDS_INICIAL and up
// to UDS_FINAL (0: no upper bound) of what the customer bought, the rebate
// pays CUANTIA per unit or litre, or as a percentage. Bounds are whole
// numbers in storage. A tranche is never updated in place: its rebate
// deletes and inserts its tranches again.
#include <cstdint>

#include "business/core/ObjetoGestion.h"

class TRapelTramo : public TObjetoGestion {
public:
    TRapelTramo() = default;
    ~TRapelTramo() override = default;

    void Limpiar() override;
    // Reads RAPEL_, TRAMO_, both bounds (as integers) and CUANTIA. A read
    // that fails stops there: the fields read keep their new values.
    void LeerDeDataSet(db::Query& dataset) override;
    // Both bounds written truncated toward zero; the rows affected.
    int Insertar(db::Statement& statement) override;
    // By rebate and tranche number; the rows found.
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;

    void SetRapel(int32_t v) { FRapel = v; }
    void SetTramo(int32_t v) { FTramo = v; }
    void SetUdsInicial(double v) { FUdsInicial = v; }
    void SetUdsFinal(double v) { FUdsFinal = v; }
    void SetCuantia(double v) { FCuantia = v; }
    int32_t GetRapel() const { return FRapel; }
    int32_t GetTramo() const { return FTramo; }
    double GetUdsInicial() const { return FUdsInicial; }
    double GetUdsFinal() const { return FUdsFinal; }
    double GetCuantia() const { return FCuantia; }

    // Whether a measure falls in the tranche: above the lower bound and up
    // to the upper one, or above the lower bound when there is no upper one.
    bool Contiene(double medida) const;

private:
    int32_t FRapel = 0;       // RAPEL_
    int32_t FTramo = 0;       // TRAMO_
    double FUdsInicial = 0;   // UDS_INICIAL, exclusive
    double FUdsFinal = 0;     // UDS_FINAL, inclusive; 0 = no bound
    double FCuantia = 0;      // CUANTIA
};
