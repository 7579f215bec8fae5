// Draws the PrestaShop association window and its pick-from-shop dialog
// into build/screenshots/, and drives their widgets: the kind box, the
// dialog's load button and its close in the middle of a load.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

#include "desktop/grid/FRejilla.h"
#include "desktop/config/FPrestaShopAsociacionElementos.h"
#include "desktop/config/FPrestaShopBusquedaGenerica.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/TitulosCompletos.h"
#include "tests/desktop/PantallaPequena.h"

namespace prueba_capturas_asociacionps {

const char* const kArticulos = R"(
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, FAMILIA_, MARCA_) VALUES ('CAM-001', 'Camiseta algodón roja', 1, 'S1', 'F1', 'M1');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, FAMILIA_, MARCA_) VALUES ('CAM-002', 'Camiseta algodón azul', 1, 'S1', 'F1', 'M1');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (7, 'CAM-001', 'S', 'S');
)";

class CapturasAsociacionPS : public catalogoprueba::CatalogoPrueba {
protected:
    // The data module is opened on the database that Preparar has just filled, so the windows see
    // the rows of kArticulos.
    void SetUp() override {
        comunescritorio::Aplicacion();
        Preparar("", kArticulos);
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
    }
    // The picture is taken before the title check, so it shows the window as the test left it. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    static void Guardar(QWidget& w, const QString& nombre) {
        const QPixmap imagen = w.grab();
        tituloscompletos::Comprobar(w, nombre);
        ASSERT_FALSE(imagen.isNull());
        ASSERT_TRUE(QDir().mkpath(SHOPBRIDGE_SCREENSHOTS_DIR));
        const QString ruta = QString(SHOPBRIDGE_SCREENSHOTS_DIR) + "/" + nombre + ".png";
        ASSERT_TRUE(imagen.save(ruta, "PNG")) << ruta.toStdString();
    }
};

TEST_F(CapturasAsociacionPS, WindowIsDrawnWithAKind) {
    TFPrestaShopAsociacionElementos ventana(*dm_);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    // Counts the entries of the box, whose first one is no kind: entry 1 below selects kind 0.
    EXPECT_EQ(ventana.cbTipoElemento->count(), 12);
    Guardar(ventana, "TFPrestaShopAsociacionElementos");
    ventana.cbTipoElemento->setCurrentIndex(1);
    // Qt sends `activated` only when a user chooses an entry, not on setCurrentIndex, so the test
    // has to send it itself.
    emit ventana.cbTipoElemento->activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(ventana.Controlador().TipoElemento(), 0);
    EXPECT_EQ(ventana.Controlador().Rejilla().Lista().NumFilas(), 2u);
    // The titles sort the grid from the database, and show the arrow.
    QHeaderView* titulos = ventana.findChild<QTableView*>("dbgPrestaShop")->horizontalHeader();
    EXPECT_EQ(tituloscompletos::Flecha(*titulos), "");
    // FilaVisible turns the top position on screen into the row's index in the list, so the result
    // follows the sorting.
    const auto primero = [&ventana] {
        const TModeloRejilla& lista = ventana.Controlador().Rejilla().Lista();
        return lista.Valor(lista.FilaVisible(0), "ARTICULO_");
    };
    ASSERT_TRUE(tituloscompletos::PulsarTitulo(*titulos, QStringLiteral("Nombre")));
    EXPECT_EQ(tituloscompletos::Flecha(*titulos), "Nombre asc");
    EXPECT_EQ(primero(), "CAM-002");  // "... azul" before "... roja"
    ASSERT_TRUE(tituloscompletos::PulsarTitulo(*titulos, QStringLiteral("Nombre")));
    EXPECT_EQ(tituloscompletos::Flecha(*titulos), "Nombre desc");
    EXPECT_EQ(primero(), "CAM-001");
    Guardar(ventana, "TFPrestaShopAsociacionElementos_Productos");
    pantallapequena::Comprobar(ventana, "TFPrestaShopAsociacionElementos_Productos");
}

// Answers the save question that shows next with the button; its text in
// `texto`.
void ResponderGuardar(QMessageBox::StandardButton boton, QString* texto, int intentos = 100) {
    // Gives up after 100 tries of 30 ms, about three seconds, without an error of its own; the
    // text then stays empty.
    if (intentos == 0) return;
    // A timer is needed because the box runs its own event loop inside the key press, and only
    // something already scheduled can reach it there. If no box is up yet, the next try is set.
    QTimer::singleShot(30, [boton, texto, intentos] {
        if (auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *texto = caja->text();
            // The text has been copied by now, as the click ends the box.
            caja->button(boton)->click();
            return;
        }
        ResponderGuardar(boton, texto, intentos - 1);
    });
}

// Esc with a row in editing asks the save question as the close box does:
// Cancel keeps the window and the edit, No drops the edit and closes.
TEST_F(CapturasAsociacionPS, EscAsksTheSaveQuestion) {
    TFPrestaShopAsociacionElementos ventana(*dm_);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    ASSERT_TRUE(ventana.Controlador().CambiarTipoElemento(0));
    auto& l = ventana.Controlador().Rejilla().Lista();
    std::size_t fila = 0;
    while (fila < l.NumFilas() && l.Valor(fila, "ARTICULO_") != "CAM-002") ++fila;
    // The search stops at the row count when nothing matches, which would be no valid row for the
    // calls below.
    ASSERT_LT(fila, l.NumFilas());
    auto* rejilla = ventana.findChild<QTableView*>();
    ASSERT_NE(rejilla, nullptr);
    // The edited row is the current one (moving to another would post it).
    rejilla->setFocus();
    // The view counts rows as shown, the controller as listed, so the index has to be translated.
    rejilla->setCurrentIndex(rejilla->model()->index(l.PosicionVisible(fila), 1));
    ASSERT_TRUE(ventana.Controlador().EditarClave(fila, "12"));

    QString pregunta;
    // Must come before the key press, which does not return until the question is answered.
    ResponderGuardar(QMessageBox::Cancel, &pregunta);
    QTest::keyClick(rejilla, Qt::Key_Escape);
    EXPECT_EQ(pregunta, "El último registro editado no se ha guardado.\n¿Desea guardarlo?");
    EXPECT_TRUE(ventana.isVisible());
    EXPECT_TRUE(ventana.Controlador().Editando());

    // Emptied so that a text found afterwards proves the question was asked a second time.
    pregunta.clear();
    ResponderGuardar(QMessageBox::No, &pregunta);
    QTest::keyClick(rejilla, Qt::Key_Escape);
    EXPECT_FALSE(pregunta.isEmpty());
    EXPECT_FALSE(ventana.isVisible());
    EXPECT_FALSE(ventana.Controlador().Editando());
    // The typed 12 is gone from the list too, not just from the edit state.
    EXPECT_EQ(l.Valor(fila, "ID"), "");
}

TEST_F(CapturasAsociacionPS, PickDialogLoadsAndIsFreedCleanlyMidLoad) {
    {
        // Kind 7 lists the shop's manufacturers, the same address that is slowed down further
        // below.
        TFPrestaShopBusquedaGenerica d(*dm_, 7);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(d.bCargarDatos, Qt::LeftButton);
        ASSERT_TRUE(d.Controlador().EsperarCarga());
        EXPECT_EQ(d.bCargarDatos->text(), "Cargar datos");
        EXPECT_GT(d.Controlador().Rejilla().Lista().NumFilas(), 0u);
        Guardar(d, "TFPrestaShopBusquedaGenerica_manufacturers");
        pantallapequena::Comprobar(d, "TFPrestaShopBusquedaGenerica_manufacturers");
    }
    testsupport::Fault lento;
    lento.pathPrefix = "/api/manufacturers";
    // Three seconds leave the load still running while the dialog is closed and freed.
    lento.delay = std::chrono::milliseconds(3000);
    shop_.AddFault(lento);
    auto d = std::make_unique<TFPrestaShopBusquedaGenerica>(*dm_, 7);
    d->show();
    QTest::mouseClick(d->bCargarDatos, Qt::LeftButton);
    EXPECT_EQ(d->bCargarDatos->text(), "Cancelar");
    d->reject();  // closing does not stop the load
    EXPECT_TRUE(d->Controlador().Cargando());
    // A dialog that was rejected has no choice to offer, even with its load still going on.
    EXPECT_FALSE(d->Eleccion().has_value());
    d.reset();  // freeing does
    // Runs the event loop a little longer, so that anything the load had queued for the freed
    // dialog would come up within this test.
    comunescritorio::Esperar([] { return false; }, 200);
}

}  // namespace prueba_capturas_asociacionps
