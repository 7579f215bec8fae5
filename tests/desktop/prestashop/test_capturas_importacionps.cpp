// The PrestaShop import window's widgets on the stand-in shop: the kind box
// loads a list, the arrow keys leave the kind alone, the controls come back
// enabled after a run; and its pictures in build/screenshots/
// (TFPrestaShopImportacion.png with products, _Pedidos.png with orders).
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "desktop/grid/FRejilla.h"
#include "desktop/prestashop/FPrestaShopImportacion.h"
#include "tests/desktop/CapturaVentana.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/prestashop/ComunImportacionPS.h"
#include "tests/desktop/PantallaPequena.h"

namespace prueba_capturas_importacionps {

using capturaventana::GuardarCaptura;

class CapturasImportacionPS : public comunimportacionps::ImportacionPS {};

TEST_F(CapturasImportacionPS, TheKindBoxLoadsTheListAndTheWindowIsDrawn) {
    comunescritorio::Aplicacion();
    PrepararPedido();
    dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
    dm_->AlmacenDB.Open();
    Pedidos({{"104", {}}, {"105", {}}});
    TFPrestaShopImportacion ventana(*dm_);
    EXPECT_EQ(ventana.windowTitle(), QString("PrestaShop - Importación"));
    EXPECT_EQ(ventana.cbTipoElemento->currentIndex(), 0);

    ventana.cbTipoElemento->setCurrentIndex(ventana.cbTipoElemento->findText("Clientes"));
    QAbstractItemModel* modelo = ventana.Rejilla()->dbgPrestaShop->model();
    EXPECT_GT(modelo->rowCount(), 0);
    // The arrow keys never change the kind.
    ventana.cbTipoElemento->setFocus();
    QTest::keyClick(ventana.cbTipoElemento, Qt::Key_Down);
    QTest::keyClick(ventana.cbTipoElemento, Qt::Key_Up);
    EXPECT_EQ(ventana.cbTipoElemento->currentText(), QString("Clientes"));

    ventana.cbTipoElemento->setCurrentIndex(ventana.cbTipoElemento->findText("Productos"));
    EXPECT_EQ(ventana.Controlador().TipoElemento(), TControladorPrestaShopImportacion::kProductos);
    ventana.resize(1100, 640);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    QCoreApplication::processEvents();
    GuardarCaptura(ventana, "TFPrestaShopImportacion");

    ventana.cbTipoElemento->setCurrentIndex(ventana.cbTipoElemento->findText("Pedidos"));
    EXPECT_EQ(modelo->rowCount(), 2);
    ventana.Controlador().ClickTituloMarca();
    QCoreApplication::processEvents();
    GuardarCaptura(ventana, "TFPrestaShopImportacion_Pedidos");
    pantallapequena::Comprobar(ventana, "TFPrestaShopImportacion_Pedidos", false);
    {
        // As it opens.
        TFPrestaShopImportacion nueva(*dm_);
        pantallapequena::Comprobar(nueva, "TFPrestaShopImportacion");
    }

    ventana.bImportar->click();
    EXPECT_TRUE(ventana.cbTipoElemento->isEnabled());
    EXPECT_TRUE(ventana.bImportar->isEnabled());
    EXPECT_TRUE(ventana.bRefresh->isEnabled());
    EXPECT_FALSE(ventana.bCancelar->isEnabled());  // only while a list loads
    EXPECT_TRUE(ventana.Rejilla()->dbgPrestaShop->isEnabled());
    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"), (std::vector<std::string>{"104", "105"}));
    EXPECT_EQ(modelo->rowCount(), 0);
}

}  // namespace prueba_capturas_importacionps
