// Draws the shop windows' grid (filter row, a few rows, status line and
// information panel) into build/screenshots/FRejilla.png.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

#include "desktop/grid/ControladorRejilla.h"
#include "desktop/grid/FRejilla.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/grid/ComunRejilla.h"
#include "tests/desktop/grid/DatosRejilla.h"
#include "tests/desktop/TitulosCompletos.h"
#include "tests/desktop/PantallaPequena.h"

namespace prueba_capturas_rejilla {

TEST(CapturasRejilla, GridIsDrawn) {
    comunescritorio::Aplicacion();
    // Declared first and so destroyed last: the folder outlives the controller that is given a
    // path in it, and the controller outlives the window built on it.
    comunrejilla::TCarpetaTemporal carpeta;
    TControladorRejilla controlador(TConfiguracionRejilla::Exportacion(),
                                    (carpeta.Ruta() / "ShopBridge_Config.ini").string());
    // A fixed clock keeps the time of day out of the picture, so runs at different hours can draw
    // the same text.
    controlador.Reloj([] { return std::string("10:42:07"); });
    TFRejilla rejilla(controlador);
    controlador.CambiarTipoElemento(0, "Productos", datosrejilla::CargarProductos);
    rejilla.edFiltro->setText("camiseta");
    rejilla.cbCampoFiltro->setCurrentIndex(rejilla.cbCampoFiltro->findText("Descripción"));
    rejilla.acBuscar->trigger();
    controlador.MostrarInfo("Lista de productos cargada");
    controlador.ClickTitulo(1);
    rejilla.resize(980, 460);
    rejilla.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rejilla));
    // Runs the events still pending after the window appears, so that the grab shows its settled
    // state.
    QCoreApplication::processEvents();

    const QPixmap imagen = rejilla.grab();
    tituloscompletos::Comprobar(rejilla, QStringLiteral("FRejilla"));
    ASSERT_FALSE(imagen.isNull());
    const QImage img = imagen.toImage();
    bool variado = false;
    // Samples every seventh pixel in both directions and stops at the first that differs from the
    // top left corner; an image of one flat colour leaves the flag false.
    for (int y = 0; y < img.height() && !variado; y += 7)
        for (int x = 0; x < img.width() && !variado; x += 7) variado = img.pixel(x, y) != img.pixel(0, 0);
    EXPECT_TRUE(variado);
    ASSERT_TRUE(QDir().mkpath(SHOPBRIDGE_SCREENSHOTS_DIR));
    const QString ruta = QString(SHOPBRIDGE_SCREENSHOTS_DIR) + "/FRejilla.png";
    ASSERT_TRUE(imagen.save(ruta, "PNG")) << ruta.toStdString();
    pantallapequena::Comprobar(rejilla, "FRejilla", false);

    // The column chooser, its title whole.
    bool dibujado = false;
    // The hook receives the menu while SelectorColumnas runs below. The flag starts false, so the
    // test also fails if the hook is never called.
    rejilla.PrepararSelectorColumnas = [&](QMenu& menu) {
        // Polishing applies the style's font before the size hint and the bold title are measured.
        menu.ensurePolished();
        menu.resize(menu.sizeHint());
        QFont negrita = menu.font();
        negrita.setBold(true);
        EXPECT_GT(menu.width(), QFontMetrics(negrita).horizontalAdvance(TControladorRejilla::kTituloSelectorColumnas));
        const QPixmap selector = menu.grab();
        dibujado = !selector.isNull() &&
                   selector.save(QString(SHOPBRIDGE_SCREENSHOTS_DIR) + "/FRejilla_SelectorColumnas.png", "PNG");
    };
    rejilla.SelectorColumnas(QPoint());
    EXPECT_TRUE(dibujado);
}

}  // namespace prueba_capturas_rejilla
