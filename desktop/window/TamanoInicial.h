#pragma once
// The size a window opens at: the one it asks for, cut down to what the
// screen it opens on offers, so that no part of it (its buttons least of
// all) starts below or beside the screen's edge.
#include <QSize>

class QWidget;

class TamanoInicial {
public:
    // Resizes `ventana` to `deseado`, no larger than the available area of
    // its screen (the primary one until it is shown).
    static void Aplicar(QWidget& ventana, QSize deseado);
};
