#pragma once
// What a grid's controller tells the widgets that show it. Every call only
// says what changed; the widgets read the new state from the controller.
#include <string>

class TInterfazRejilla {
public:
    virtual ~TInterfazRejilla() = default;

    // The information memo's text changed (a line was added at its top).
    virtual void InfoCambiada() = 0;
    // Rows, their values, the filter or the order changed.
    virtual void ListaCambiada() = 0;
    // Columns were set up, moved, resized, shown or hidden.
    virtual void ColumnasCambiadas() = 0;
    // The filter controls were set by the controller (the column boxes'
    // titles, a stored choice, the check boxes).
    virtual void ControlesCambiados() = 0;
    // The status line (rows shown and the kind).
    virtual void EstadoCambiado() = 0;
    // The filter controls are disabled (true) or enabled (false).
    virtual void FiltrosBloqueados(bool bloqueados) = 0;
};
