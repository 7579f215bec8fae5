#pragma once
// The portfolio of a third party: every receivable or payable of a customer
// or supplier, seen as the movements of its due dates. It stands for no
// table row and writes nothing. Every customer owns a TCarteraCobros that
// points back to it and is cleared with it.
//
// So far the portfolio as its owner needs it: construction, the owner
// reference, the release of what it holds and its reset. The loaders of due
// dates, advances and point-of-sale due dates are still to come, and with
// them the movement type the list holds.
#include <memory>
#include <vector>

#include "business/core/ObjetoGestion.h"

class TCliente;

class TCartera : public TObjetoGestion {
public:
    TCartera() = default;
    ~TCartera() override;
    TCartera(const TCartera&) = delete;
    TCartera& operator=(const TCartera&) = delete;

    // A portfolio has no browse dataset: navigation does nothing.
    void Localizar() override {}
    bool BuscarPrimero() override { return false; }
    bool Siguiente() override { return false; }
    bool Anterior() override { return false; }
    bool Primero() override { return false; }
    bool Ultimo() override { return false; }

    // Frees the movements; new, modified and loaded clear.
    void Limpiar() override;
    void LeerDeDataSet(db::Query&) override {}
    int Cargar(db::Query&) override { return 0; }
    int Actualizar(db::Statement&) override { return 0; }

    // Frees every movement (with what was built for it) and empties the list.
    void LiberarMovimientos();

    int GetNumMovimientos() const { return static_cast<int>(FMovimientos.size()); }
    // The loaded movements, in load order; owned by the portfolio.
    std::vector<std::unique_ptr<TObjetoGestion>>& GetMovimientos() { return FMovimientos; }

protected:
    std::vector<std::unique_ptr<TObjetoGestion>> FMovimientos;
};

// The receivables of a customer.
class TCarteraCobros : public TCartera {
public:
    TCarteraCobros() = default;

    // The customer whose portfolio this is (null: every customer); borrowed.
    void SetCliente(TCliente* cliente) { FCliente = cliente; }
    TCliente* GetCliente() const { return FCliente; }

private:
    TCliente* FCliente = nullptr;
};
