#pragma once
// A window on an 800×600 screen: it opens inside the screen, its smallest
// size fits 800×600, and shown at that size every button it shows lies whole inside it (or inside a scroll area,
// which reaches it) and is not narrower than its text needs. The picture is
// saved as build/screenshots/<nombre>_800x600.png.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QString>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <string>

namespace pantallapequena {

inline constexpr int kAncho = 800;
inline constexpr int kAlto = 600;

inline bool DentroDeDesplazamiento(const QWidget* w, const QWidget* ventana) {
    for (const QWidget* p = w->parentWidget(); p && p != ventana; p = p->parentWidget())
        if (qobject_cast<const QScrollArea*>(p)) return true;
    return false;
}

// The window keeps its own size and visibility afterwards. `comoAbre`
// false: the test has sized the window itself, the size it opened at is
// not looked at.
inline void Comprobar(QWidget& ventana, const std::string& nombre, bool comoAbre = true) {
    SCOPED_TRACE(nombre);
    ventana.ensurePolished();
    // An explicit minimum wins over the layout's; a layout that needs more
    // than it would be squeezed, so both must fit.
    const QSize minimo = ventana.minimumSizeHint().expandedTo(ventana.minimumSize());
    EXPECT_LE(minimo.width(), kAncho) << "ancho mínimo";
    EXPECT_LE(minimo.height(), kAlto) << "alto mínimo";

    // The size it opened at is inside the test's screen (the offscreen
    // platform's, 800 wide and 800 high) and no wider than 800.
    const QSize antes = ventana.size();
    const QSize pantalla = ventana.screen()->availableSize();
    if (comoAbre) {
        EXPECT_LE(antes.width(), std::min(kAncho, pantalla.width())) << "abre más ancha que la pantalla";
        EXPECT_LE(antes.height(), pantalla.height()) << "abre más alta que la pantalla";
    }
    const bool visible = ventana.isVisible();
    ventana.resize(kAncho, kAlto);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    QCoreApplication::processEvents();
    EXPECT_LE(ventana.width(), kAncho);
    EXPECT_LE(ventana.height(), kAlto);
    const QRect area(QPoint(0, 0), ventana.size());
    for (QAbstractButton* b : ventana.findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(&ventana) || b->window() != &ventana) continue;
        const std::string boton = b->objectName().toStdString() + " \"" + b->text().toStdString() + "\"";
        EXPECT_GE(b->width(), b->minimumSizeHint().width()) << boton << " cortado";
        if (DentroDeDesplazamiento(b, &ventana)) continue;
        const QRect r(b->mapTo(&ventana, QPoint(0, 0)), b->size());
        EXPECT_TRUE(area.contains(r)) << boton << " fuera de la ventana";
    }
    const QPixmap imagen = ventana.grab();
    ASSERT_TRUE(QDir().mkpath(SHOPBRIDGE_SCREENSHOTS_DIR));
    const QString ruta = QString(SHOPBRIDGE_SCREENSHOTS_DIR) + "/" + QString::fromStdString(nombre) + "_800x600.png";
    EXPECT_TRUE(imagen.save(ruta, "PNG")) << ruta.toStdString();

    ventana.resize(antes);
    if (!visible) ventana.hide();
}

}  // namespace pantallapequena
