// Draws the WooCommerce association window and its pick-from-shop dialog
// into build/screenshots/, and drives their widgets: the kind box, the
// dialog's load button and OK on the loaded list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <string>
#include <vector>

#include "desktop/config/FWooCommerceAsociacionElementos.h"
#include "desktop/config/FWooCommerceBusquedaGenerica.h"
#include "desktop/config/TipoAsociacionWC.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/TitulosCompletos.h"
#include "tests/desktop/PantallaPequena.h"

namespace prueba_capturas_asociacionwc {

const char* const kFilas = R"(
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, FAMILIA_) VALUES ('CAM-001', 'Camiseta algodón roja', 1, 'S1', 'F1');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, FAMILIA_) VALUES ('CAM-002', 'Camiseta algodón azul', 1, 'S1', 'F1');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (10, 'CAM-001', 'S', 'S');
)";

class CapturasAsociacionWC : public tiendaprueba::TiendaPrueba {
protected:
    // CrearWC comes first; the query and database present after it are then dropped in favour of a
    // base with the masters and the rows above. The data module is opened last, once that base
    // exists.
    void SetUp() override {
        comunescritorio::Aplicacion();
        CrearWC(tienda_);
        query_.reset();
        bd_.reset();
        CrearBase(std::string(catalogoprueba::kMaestros) + kFilas);
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
    }
    // Checks the column titles as well as saving the picture, so a cut title fails the test even
    // when the file is written. It returns nothing because ASSERT needs a void function.
    static void Guardar(QWidget& w, const QString& nombre) {
        const QPixmap imagen = w.grab();
        tituloscompletos::Comprobar(w, nombre);
        ASSERT_FALSE(imagen.isNull());
        ASSERT_TRUE(QDir().mkpath(SHOPBRIDGE_SCREENSHOTS_DIR));
        const QString ruta = QString(SHOPBRIDGE_SCREENSHOTS_DIR) + "/" + nombre + ".png";
        ASSERT_TRUE(imagen.save(ruta, "PNG")) << ruta.toStdString();
    }
    tiendaprueba::TiendaWC tienda_;
};

TEST_F(CapturasAsociacionWC, OpeningTheWindowShowsTheKindsAndAKindShowsItsRows) {
    TFWooCommerceAsociacionElementos ventana(*dm_);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    std::vector<std::string> tipos;
    for (int i = 0; i < ventana.cbTipoElemento->count(); ++i)
        tipos.push_back(ventana.cbTipoElemento->itemText(i).toStdString());
    // Compares texts and order, as the position in the box decides the kind: entry 1 is kind 0.
    EXPECT_EQ(tipos, TTipoAsociacionWC::Titulos());
    // With no kind chosen yet the controller reports -1, since 0 is already a real kind.
    EXPECT_EQ(ventana.Controlador().TipoElemento(), -1);
    Guardar(ventana, "TFWooCommerceAsociacionElementos");

    ventana.cbTipoElemento->setCurrentIndex(1);
    // Setting the index alone does not send this signal in Qt; the user's choice has to be
    // imitated.
    emit ventana.cbTipoElemento->activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(ventana.Controlador().TipoElemento(), 0);
    const TModeloRejilla& l = ventana.Controlador().Rejilla().Lista();
    std::vector<std::string> filas;
    for (std::size_t f = 0; f < l.NumFilas(); ++f) filas.push_back(l.Valor(f, "ARTICULO_") + "|" + l.Valor(f, "ID"));
    // The order does not matter before a title is pressed. The unlinked article is listed as well,
    // with an empty id, because it is the one a user would want to link.
    EXPECT_THAT(filas, ::testing::UnorderedElementsAre("CAM-001|10", "CAM-002|"));
    // The titles sort the grid from the database, and show the arrow.
    QHeaderView* titulos = ventana.findChild<QTableView*>("dbgPrestaShop")->horizontalHeader();
    EXPECT_EQ(tituloscompletos::Flecha(*titulos), "");
    // Reads the row at the top of the screen through FilaVisible, as the list's own index need not
    // match what is shown.
    const auto primero = [&ventana] {
        const TModeloRejilla& lista = ventana.Controlador().Rejilla().Lista();
        return lista.Valor(lista.FilaVisible(0), "ARTICULO_");
    };
    ASSERT_TRUE(tituloscompletos::PulsarTitulo(*titulos, QStringLiteral("Nombre")));
    EXPECT_EQ(tituloscompletos::Flecha(*titulos), "Nombre asc");
    EXPECT_EQ(primero(), "CAM-002");  // "... azul" before "... roja"
    // A second press on the same title turns the order round, so the article that was last comes
    // first.
    ASSERT_TRUE(tituloscompletos::PulsarTitulo(*titulos, QStringLiteral("Nombre")));
    EXPECT_EQ(tituloscompletos::Flecha(*titulos), "Nombre desc");
    EXPECT_EQ(primero(), "CAM-001");
    Guardar(ventana, "TFWooCommerceAsociacionElementos_Productos");
    pantallapequena::Comprobar(ventana, "TFWooCommerceAsociacionElementos_Productos");
}

TEST_F(CapturasAsociacionWC, PickDialogLoadsTheShopsListAndOkHandsBackTheRowsId) {
    nlohmann::ordered_json clientes = nlohmann::ordered_json::array();
    clientes.push_back({{"id", 31}, {"first_name", "Ana"}, {"last_name", "Ruiz"}, {"email", "ana@example.com"}});
    clientes.push_back({{"id", 32}, {"first_name", "Luis"}, {"last_name", "Gil"}, {"email", "luis@example.com"}});
    // The shop must have its customers before the button is pressed, as the dialog fetches them
    // only then.
    tienda_.shop->SetCollection("customers", clientes);
    TFWooCommerceBusquedaGenerica d(*dm_, 4);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.bCargarDatos->text(), "Cargar datos");
    QTest::mouseClick(d.bCargarDatos, Qt::LeftButton);
    // Waits for the background load; a failure prints the information area, which tells how the
    // load ended.
    ASSERT_TRUE(d.Controlador().EsperarCarga()) << d.Controlador().Rejilla().Info();
    EXPECT_EQ(d.bCargarDatos->text(), "Cargar datos");
    ASSERT_EQ(d.Controlador().Rejilla().Lista().NumFilas(), 2u);
    Guardar(d, "TFWooCommerceBusquedaGenerica_customers");
    pantallapequena::Comprobar(d, "TFWooCommerceBusquedaGenerica_customers");
    d.accept();  // no row picked in the view: the list's first row
    // Stops the test if there is no choice, because the next line reads its value.
    ASSERT_TRUE(d.Eleccion().has_value());
    EXPECT_EQ(*d.Eleccion(), "31");
    d.reject();
    // Cancelling after an OK also withdraws the id, so a caller cannot pick up the earlier choice.
    EXPECT_FALSE(d.Eleccion().has_value());
}

}  // namespace prueba_capturas_asociacionwc
