// Draws the WooCommerce export window into
// build/screenshots/TFWooCommerceExportacion_<kind>.png and drives a few of
// its widgets: the caption, the kind box and the labels each kind shows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "desktop/grid/FRejilla.h"
#include "desktop/woocommerce/FWooCommerceExportacion.h"
#include "tests/connectors/woocommerce/CatalogoWC.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/PantallaPequena.h"

namespace prueba_capturas_exportacionwc {

// Runs the export window on a small catalogue: the fixture loads these articles and opens
// AlmacenDB on the same database, then each test builds its windows on the shared dm_. One test
// closes a window and compares the geometry of the next; the other switches the kind, checks grid,
// labels and buttons, and saves a picture at each stage. The three articles differ in their link:
// TAZ is linked with PS_SINC 'N', CUA is linked with 'S', and LAM has no PS_ARTICULO row.
const char* const kArticulos =
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, TARIFA2S, SUBFAMILIA_, FAMILIA_, ARTWEB) "
    "VALUES ('TAZ', 'Taza de cerámica', 1, 6.05, 5, 'S1', 'F1', 1);"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, TARIFA2S, SUBFAMILIA_, FAMILIA_, ARTWEB) "
    "VALUES ('CUA', 'Cuaderno A5', 1, 3.63, 3, 'S1', 'F1', 1);"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, TARIFA2S, SUBFAMILIA_, FAMILIA_, ARTWEB) "
    "VALUES ('LAM', 'Lámpara de mesa', 1, 20, 18, 'S1', 'F1', 1);"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('TAZ', '1', 4);"
    "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (1210, 'TAZ', 'S', 'N');"
    "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (1211, 'CUA', 'S', 'S');";

class CapturasExportacionWC : public catalogowc::CatalogoWC {
protected:
    // The order matters: Qt needs its application object before the first widget, and AlmacenDB
    // takes its name from bd_, so Preparar goes before it.
    void SetUp() override {
        comunescritorio::Aplicacion();
        // "Tarifa exportar" 3 with the additional tariff 0.
        Preparar(kArticulos, "Stock a Exportar=0\nAlmacen PrestaShop=1\nTarifa exportar=3\n"
                             "TraspasarTarifaAdicional=1\nTarifaAdicional=0\n");
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
    }
};

// The window's size and place are stored when it closes and restored when
// it opens again.
TEST_F(CapturasExportacionWC, SizeAndPlaceAreKeptFromOneOpeningToTheNext) {
    {
        // The inner block destroys this window before the second one is built, so the size and
        // place can reach the second only through what was stored.
        TFWooCommerceExportacion ventana(*dm_);
        ventana.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
        // Resized and moved after the window is exposed, so that the first showing cannot override
        // these values.
        ventana.resize(1010, 760);
        ventana.move(12, 16);
        ventana.reject();
    }
    TFWooCommerceExportacion ventana(*dm_);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    EXPECT_EQ(ventana.size(), QSize(1010, 760));
    EXPECT_EQ(ventana.pos(), QPoint(12, 16));
    ventana.reject();
}

TEST_F(CapturasExportacionWC, WindowIsDrawnForEachKind) {
    TFWooCommerceExportacion ventana(*dm_);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    EXPECT_EQ(ventana.windowTitle(), QString::fromUtf8("WooCommerce - Exportación / Actualización"));
    EXPECT_EQ(ventana.cbTipoElemento->count(), static_cast<int>(TControladorExportacionWC::Tipos().size()));
    comunescritorio::GuardarCaptura(ventana, "TFWooCommerceExportacion");

    // setCurrentIndex does not emit activated, which Qt keeps for the user's own choice, so the
    // test emits it by hand to stand for the click.
    ventana.cbTipoElemento->setCurrentIndex(1);
    emit ventana.cbTipoElemento->activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(ventana.Controlador().TipoElemento(), TControladorExportacionWC::Productos);
    // All three articles are listed, the synchronised CUA and the unlinked LAM included.
    EXPECT_EQ(ventana.Controlador().Rejilla().Lista().NumFilas(), 3u);
    EXPECT_TRUE(ventana.Label9->isVisible());
    // The text follows the fixture's settings: "Tarifa exportar" 3 reads "Tarifa 2 Esp." and
    // "TarifaAdicional" 0 reads "Tarifa 1" in the brackets.
    EXPECT_EQ(ventana.Label9->text(), QString::fromUtf8("Tarifa 2 Esp. (Tarifa 1)"));
    ventana.Controlador().Rejilla().MostrarInfo("Lista de productos cargada");
    QCoreApplication::processEvents();
    comunescritorio::GuardarCaptura(ventana, "TFWooCommerceExportacion_Productos");
    pantallapequena::Comprobar(ventana, "TFWooCommerceExportacion_Productos");
    // The filter row and the link check boxes show their texts whole.
    for (QWidget* w : std::initializer_list<QWidget*>{ventana.Rejilla().cbMostrarEnlazados,
                                                      ventana.Rejilla().cbOcultarSincronizados,
                                                      ventana.Rejilla().edFiltro, ventana.Rejilla().bBuscar})
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();

    // Property values: no link check boxes, no tariff and stock labels.
    emit ventana.cbTipoElemento->activated(3);
    // The box still stands at index 1 here; the 3 reaches the window as the signal's argument.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ventana.Rejilla().cbMostrarEnlazados->isVisible());
    EXPECT_FALSE(ventana.Label9->isVisible());
    comunescritorio::GuardarCaptura(ventana, "TFWooCommerceExportacion_Valores");
    EXPECT_TRUE(ventana.bExportar->isEnabled());
}

}  // namespace prueba_capturas_exportacionwc
