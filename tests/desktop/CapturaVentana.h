#pragma once
// A window's picture saved in build/screenshots/<nombre>.png, after checking
// that it shows something (not a single colour).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "tests/desktop/TitulosCompletos.h"

namespace capturaventana {

inline void GuardarCaptura(QWidget& w, const QString& nombre) {
    const QPixmap imagen = w.grab();
    tituloscompletos::Comprobar(w, nombre);
    ASSERT_FALSE(imagen.isNull());
    const QImage img = imagen.toImage();
    bool variado = false;
    for (int y = 0; y < img.height() && !variado; y += 7)
        for (int x = 0; x < img.width() && !variado; x += 7) variado = img.pixel(x, y) != img.pixel(0, 0);
    EXPECT_TRUE(variado);
    ASSERT_TRUE(QDir().mkpath(SHOPBRIDGE_SCREENSHOTS_DIR));
    const QString ruta = QString(SHOPBRIDGE_SCREENSHOTS_DIR) + "/" + nombre + ".png";
    ASSERT_TRUE(imagen.save(ruta, "PNG")) << ruta.toStdString();
}

}  // namespace capturaventana
