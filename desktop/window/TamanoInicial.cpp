/*
 * Bounds width and height separately: 1200x900 on a 1024x728 area opens at 1024x728; without a
 * screen, nothing is cut.
 */
#include "desktop/window/TamanoInicial.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void TamanoInicial::Aplicar(QWidget& ventana, QSize deseado) {
    const QScreen* pantalla = ventana.screen() ? ventana.screen() : QGuiApplication::primaryScreen();
    if (pantalla) deseado = deseado.boundedTo(pantalla->availableSize());
    ventana.resize(deseado);
}
