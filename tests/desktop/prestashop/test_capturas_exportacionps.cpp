// Draws the PrestaShop export window with a product list into
// build/screenshots/TFPrestaShopExportacion_<kind>.png, and drives a few of
// its widgets: the kind box, the labels and check boxes each kind shows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include "desktop/grid/FRejilla.h"
#include "desktop/prestashop/FPrestaShopExportacion.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/PantallaPequena.h"

namespace prueba_capturas_exportacionps {

// Three products for three situations: CAM-001 is linked and marked "S" in PS_SINC, CAM-002 is
// linked but marked "N", and PAN-010 has neither a link nor a stock row.
const char* const kArticulos = R"(
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, MARCA_, ARTWEB) VALUES ('CAM-001', 'Camiseta algodón roja', 1, 12.5, 'S1', 'F1', 'M1', 1);
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, MARCA_, ARTWEB) VALUES ('CAM-002', 'Camiseta algodón azul', 1, 12.5, 'S1', 'F1', 'M1', 1);
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, MARCA_, ARTWEB) VALUES ('PAN-010', 'Pantalón vaquero', 1, 39.9, 'S1', 'F1', 'M1', 1);
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (7, 'CAM-001', 'S', 'S');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (8, 'CAM-002', 'S', 'N');
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CAM-001', 'A01', 14);
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CAM-002', 'A01', 3);
)";

// Adds to the catalogue ground what a window needs: the Qt application and an open connection of
// the data module to the test database.
class CapturasExportacionPS : public catalogoprueba::CatalogoPrueba {
protected:
    void SetUp() override {
        // Comes first, because no widget can be made before the application object exists.
        comunescritorio::Aplicacion();
        Preparar("Almacen PrestaShop=A01\nStock a Exportar=0\n", kArticulos);
        // The module must look at the database that Preparar has just filled, so the name is set
        // after it and before opening.
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
    }
    static void Guardar(QWidget& w, const QString& nombre) { comunescritorio::GuardarCaptura(w, nombre); }
};

TEST_F(CapturasExportacionPS, WindowIsDrawnForEachKind) {
    TFPrestaShopExportacion ventana(*dm_);
    ventana.show();
    // A picture taken before the window is exposed could come out without its final layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    Guardar(ventana, "TFPrestaShopExportacion");

    // Choosing "Productos" in the box loads the list and shows the labels.
    ventana.cbTipoElemento->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it itself.
    emit ventana.cbTipoElemento->activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(ventana.Controlador().TipoElemento(), TControladorExportacionPS::Productos);
    // All three products are listed, PAN-010 too, although it is not linked to the shop.
    EXPECT_EQ(ventana.Controlador().Rejilla().Lista().NumFilas(), 3u);
    EXPECT_TRUE(ventana.Label9->isVisible());
    EXPECT_EQ(ventana.Label9->text(), "Tarifa 1");
    // The text shown while the settings prepared in SetUp have "Stock a Exportar=0".
    EXPECT_EQ(ventana.lbStock->text(), QString::fromUtf8("Suma de todos los almacenes."));
    ventana.Controlador().Rejilla().MostrarInfo("Lista de productos cargada");
    // Lets the message just set be painted before the window is drawn to the file.
    QCoreApplication::processEvents();
    Guardar(ventana, "TFPrestaShopExportacion_Productos");
    pantallapequena::Comprobar(ventana, "TFPrestaShopExportacion_Productos");
    // The filter row and the link check boxes show their texts whole.
    for (QWidget* w : std::initializer_list<QWidget*>{ventana.Rejilla().cbMostrarEnlazados,
                                                      ventana.Rejilla().cbOcultarSincronizados,
                                                      ventana.Rejilla().edFiltro, ventana.Rejilla().bBuscar})
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();

    // The arrow keys do not change the kind.
    QTest::keyClick(ventana.cbTipoElemento, Qt::Key_Down);
    // A key press could otherwise start loading another list while the user is just moving through
    // the window.
    EXPECT_EQ(ventana.Controlador().TipoElemento(), TControladorExportacionPS::Productos);

    // Property values: no link check boxes, no tariff and stock labels.
    emit ventana.cbTipoElemento->activated(3);
    // Here the signal alone is emitted, with 3 as the kind, and setCurrentIndex is not called; the
    // window has to act on the value the signal carries.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ventana.Rejilla().cbMostrarEnlazados->isVisible());
    EXPECT_FALSE(ventana.Label9->isVisible());
    Guardar(ventana, "TFPrestaShopExportacion_Valores");
    emit ventana.cbTipoElemento->activated(2);
    QCoreApplication::processEvents();
    // Going on to kind 2 brings the check boxes back, so hiding them for the property values is
    // not permanent.
    EXPECT_TRUE(ventana.Rejilla().cbMostrarEnlazados->isVisible());
    EXPECT_TRUE(ventana.bExportar->isEnabled());
}

}  // namespace prueba_capturas_exportacionps
