#pragma once
// The portfolio of a third party: everything a customer or supplier owes or
// is owed, seen as the movements of its due dates. Each entry is a movement
// whose owner is a due date built for it, with a carrier of its source
// document's keys; the portfolio owns all of them. It stands for no table
// row and writes nothing. Every customer owns a TCarteraCobros and every
// supplier a TCarteraPagos that point back to their owner.
#include <memory>
#include <vector>

#include "business/core/ObjetoGestion.h"
#include "business/receivables/MovimientoCartera.h"
#include "business/receivables/Vencimiento.h"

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

    // The loaders: each returns the record count of its own query. The
    // invoice loader starts a new list and then appends the advances (and,
    // for customers, the point-of-sale due dates); the others append.
    virtual int CargarVencimientos(db::Query&, bool /*soloPendientes*/) { return 0; }
    virtual int CargarAnticipos(db::Query&, bool /*soloDisponibles*/) { return 0; }
    virtual int CargarVencimientosTPV(db::Query&) { return 0; }

    // Frees every movement with the due date and documents built for it and
    // empties the list.
    void LiberarMovimientos();

    int GetNumMovimientos() const { return static_cast<int>(FMovimientos.size()); }
    // The loaded movements, in load order; owned by the portfolio. Each
    // movement's due date is GetMovimiento(i).GetVencimiento().
    TMovimientoCartera& GetMovimiento(int indice) const { return *FMovimientos.at(static_cast<size_t>(indice)); }

protected:
    // Opens the query (its text and parameters set) and gives its record count.
    static int Abrir(db::Query& query);
    // The due-date fields every loader takes from its row: id, instalment
    // number (the second NUMERO of the row), amount and posted; with
    // deFactura also payment type, remitted and returned.
    static void LeerVencimiento(db::Query& ds, TVencimiento& v, bool deFactura);
    // Appends one entry: the due date becomes the movement's owner, the
    // movement reads the row itself.
    void AnadirEntrada(db::Query& ds, std::unique_ptr<TMovimientoCartera> movimiento,
                       std::unique_ptr<TVencimiento> vencimiento);

private:
    std::vector<std::unique_ptr<TMovimientoCartera>> FMovimientos;
    std::vector<std::unique_ptr<TVencimiento>> FVencimientos;
};
