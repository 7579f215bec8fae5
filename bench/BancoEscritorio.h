#pragma once
// The desktop windows' controllers at a shop's size: the PrestaShop import
// window's controller with its grid and the grid's Qt model, on the ground
// of the import window tests (an embedded ERP database with the connector
// schema, the stand-in shop in this process). Each step is timed as the
// window runs it; the longest gap between two calls of the program's
// message-processing hook (the window's chance to paint) is measured around
// a step.
#include <chrono>
#include <memory>
#include <string>

#include "tests/desktop/prestashop/ComunImportacionPS.h"

class TModeloTablaRejilla;

class TBancoEscritorio : public comunimportacionps::ImportacionPS {
public:
    struct TPaso {
        double segundos = 0;
        double huecoMaxMs = 0;  // longest time without a call of the hook
        int filas = 0;          // rows the grid shows after the step
        long peticiones = -1;   // requests the shop received; -1 when not counted
        long peticionesEstados = -1;
        bool ok = true;
    };

    TBancoEscritorio();
    ~TBancoEscritorio() override;
    void TestBody() override {}

    // The window opened on the ERP ground, its grid bound to a Qt model.
    void Abrir();
    // n customers in the shop (none linked in the ERP) / n orders.
    void Clientes(int n);
    void PedidosTienda(int n);

    TPaso Cargar(int tipo);
    TPaso Filtrar();
    TPaso QuitarFiltro();
    TPaso Ordenar();
    TPaso MarcarTodo();
    TPaso Exportar(int formato);

private:
    template <class F>
    TPaso Medir(F&& paso);
    // What a view does after a reset: the row count and the first screen.
    void Vista();

    std::unique_ptr<TModeloTablaRejilla> FModelo;
    std::string FCarpeta;
};
