// The WooCommerce import window's widgets on the HTTPS stand-in shop: the
// kind box loads a list, the VAT field shows for products only, the arrow
// keys leave the kind alone, the controls come back enabled after a run;
// and its pictures in build/screenshots/ (TFWooCommerceImportacion.png with
// products, _Pedidos.png with orders).
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "desktop/grid/FRejilla.h"
#include "desktop/woocommerce/FWooCommerceImportacion.h"
#include "tests/desktop/CapturaVentana.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/woocommerce/ComunImportacionWC.h"
#include "tests/desktop/PantallaPequena.h"

namespace prueba_capturas_importacionwc {

using capturaventana::GuardarCaptura;

// Drives the import window through customers, products and orders, ending with an import into
// PS_PEDIDO. Each test calls Abrir() for the ground and drops the fixture's ventana_ before making
// its own window on dm_. The first test is one chain, where each step needs the one before: the
// shop's orders are listed, marked, imported, read back from the database and gone from the list.
// The second compares the geometry of two windows opened in turn.
class CapturasImportacionWC : public comunimportacionwc::ImportacionWC {};

TEST_F(CapturasImportacionWC, TheKindBoxLoadsTheListAndTheWindowIsDrawn) {
    comunescritorio::Aplicacion();
    Abrir();
    ventana_.reset();
    nlohmann::ordered_json pedidos = nlohmann::ordered_json::array();
    for (int id : {3001, 3002}) {
        // The order goes through text to become an ordered_json, then gets fixed amounts, written
        // as strings as WooCommerce sends them. The shipping tax is 21% of 10.00, that is 2.10,
        // which leaves 8.35 of the 10.45 total tax for the rest of the order.
        auto p = nlohmann::ordered_json::parse(pedidoswc::Pedido(id, 0).dump());
        p["shipping_total"] = "10.00";
        p["shipping_tax"] = "2.10";
        p["discount_total"] = "0.00";
        p["discount_tax"] = "0.00";
        p["total_tax"] = "10.45";
        pedidos.push_back(p);
    }
    Shop().SetCollection("orders", pedidos);

    TFWooCommerceImportacion ventana(*dm_);
    EXPECT_EQ(ventana.windowTitle(), QString("WooCommerce - Importación"));
    EXPECT_EQ(ventana.cbTipoElemento->currentIndex(), 0);
    // isVisibleTo tells whether the field would show if the window did; isVisible would be false
    // for every widget until show() is called.
    EXPECT_FALSE(ventana.edIvaImportacion->isVisibleTo(&ventana));

    // Unlike in the export window's test, changing the index is enough here to load the list, with
    // no activated signal.
    ventana.cbTipoElemento->setCurrentIndex(ventana.cbTipoElemento->findText("Clientes"));
    // This pointer is used until the end of the test, so the grid has to keep the same model
    // through each change of kind.
    QAbstractItemModel* modelo = ventana.Rejilla()->dbgPrestaShop->model();
    EXPECT_GT(modelo->rowCount(), 0);
    ventana.cbTipoElemento->setFocus();
    QTest::keyClick(ventana.cbTipoElemento, Qt::Key_Down);
    QTest::keyClick(ventana.cbTipoElemento, Qt::Key_Up);
    EXPECT_EQ(ventana.cbTipoElemento->currentText(), QString("Clientes"));

    ventana.cbTipoElemento->setCurrentIndex(ventana.cbTipoElemento->findText("Productos"));
    EXPECT_EQ(ventana.Controlador().TipoElemento(), TControladorWooCommerceImportacion::kProductos);
    EXPECT_TRUE(ventana.edIvaImportacion->isVisibleTo(&ventana));
    EXPECT_EQ(ventana.edIvaImportacion->text(), QString("21"));
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    QCoreApplication::processEvents();
    GuardarCaptura(ventana, "TFWooCommerceImportacion");

    ventana.cbTipoElemento->setCurrentIndex(ventana.cbTipoElemento->findText("Pedidos"));
    EXPECT_FALSE(ventana.edIvaImportacion->isVisibleTo(&ventana));
    EXPECT_EQ(modelo->rowCount(), 2);
    // Marks the rows through the title of the mark column; both orders are then imported by the
    // click on bImportar.
    ventana.Controlador().ClickTituloMarca();
    QCoreApplication::processEvents();
    GuardarCaptura(ventana, "TFWooCommerceImportacion_Pedidos");
    pantallapequena::Comprobar(ventana, "TFWooCommerceImportacion_Pedidos");

    // click() runs the import before it returns, so the checks below can follow without waiting.
    ventana.bImportar->click();
    EXPECT_TRUE(ventana.cbTipoElemento->isEnabled());
    EXPECT_TRUE(ventana.bImportar->isEnabled());
    EXPECT_TRUE(ventana.bRefresh->isEnabled());
    EXPECT_TRUE(ventana.Rejilla()->dbgPrestaShop->isEnabled());
    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"), (std::vector<std::string>{"3001", "3002"}));
    // Imported orders leave the list: the two rows counted before the run are gone.
    EXPECT_EQ(modelo->rowCount(), 0);
}

// The window's size and place are stored when it closes and restored when
// it opens again.
TEST_F(CapturasImportacionWC, SizeAndPlaceAreKeptFromOneOpeningToTheNext) {
    comunescritorio::Aplicacion();
    Abrir();
    ventana_.reset();
    {
        TFWooCommerceImportacion ventana(*dm_);
        ventana.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
        ventana.resize(990, 730);
        ventana.move(14, 18);
        // Closes through reject(), as the dialog's own cancel does, while the window still has the
        // new size and place.
        ventana.reject();
    }
    TFWooCommerceImportacion ventana(*dm_);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    EXPECT_EQ(ventana.size(), QSize(990, 730));
    EXPECT_EQ(ventana.pos(), QPoint(14, 18));
    ventana.reject();
}

}  // namespace prueba_capturas_importacionwc
