// The grid's widgets drive the controller: the search button filters,
// a title click sorts, a dragged title moves the column, the information
// panel enlarges and comes back, and "Exportar" writes the file the dialog
// names (or nothing when it is cancelled).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "desktop/grid/ControladorRejilla.h"
#include "desktop/grid/FRejilla.h"
#include "desktop/grid/ModeloTablaRejilla.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/grid/ComunRejilla.h"
#include "tests/desktop/grid/DatosRejilla.h"
#include "tests/desktop/TitulosCompletos.h"

namespace prueba_frejilla {

struct TVentana {
    // The application exists before the first widget member is built,
    // whichever test of the program runs first.
    struct TAplicacion {
        TAplicacion() { comunescritorio::Aplicacion(); }
    } aplicacion;
    comunrejilla::TCarpetaTemporal carpeta;
    TControladorRejilla controlador{TConfiguracionRejilla::Exportacion(),
                                    (carpeta.Ruta() / "ShopBridge_Config.ini").string()};
    TFRejilla rejilla{controlador};
    TVentana() {
        comunescritorio::Aplicacion();
        controlador.CambiarTipoElemento(0, "Productos", datosrejilla::CargarProductos);
        rejilla.resize(900, 500);
        rejilla.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&rejilla));
    }
    QString Celda(int fila, int columna) {
        return rejilla.dbgPrestaShop->model()->index(fila, columna).data().toString();
    }
};

TEST(FRejilla, SearchButtonFiltersAndTypingAloneDoesNot) {
    TVentana v;
    auto* vista = v.rejilla.dbgPrestaShop;
    EXPECT_EQ(vista->model()->rowCount(), 5);
    EXPECT_EQ(v.rejilla.cbCampoFiltro->count(), 6);
    EXPECT_EQ(v.rejilla.cbCampoFiltro->currentIndex(), -1);
    QTest::keyClicks(v.rejilla.edFiltro, "CAMISETA");
    v.rejilla.cbCampoFiltro->setCurrentIndex(v.rejilla.cbCampoFiltro->findText("Descripción"));
    EXPECT_EQ(vista->model()->rowCount(), 5);
    QTest::mouseClick(v.rejilla.bBuscar, Qt::LeftButton);
    EXPECT_EQ(vista->model()->rowCount(), 2);
    EXPECT_EQ(v.rejilla.StatusBar1->text(), "2 Productos");
    // Enter in the search box applies it too; a check box applies at once.
    v.rejilla.edFiltro->clear();
    QTest::keyClick(v.rejilla.edFiltro, Qt::Key_Return);
    EXPECT_EQ(vista->model()->rowCount(), 5);
    QTest::mouseClick(v.rejilla.cbMostrarEnlazados, Qt::LeftButton);
    EXPECT_EQ(vista->model()->rowCount(), 3);
    // Mark columns show a check box.
    EXPECT_EQ(vista->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(vista->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST(FRejilla, TitleClicksSortAndDraggedTitlesMoveColumns) {
    TVentana v;
    QHeaderView* titulos = v.rejilla.dbgPrestaShop->horizontalHeader();
    const auto click = [&](int columna) {
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                          QPoint(titulos->sectionViewportPosition(columna) + 5, titulos->height() / 2));
    };
    click(1);
    EXPECT_EQ(v.Celda(0, 1), "CAL-120");
    EXPECT_TRUE(titulos->isSortIndicatorShown());
    EXPECT_EQ(titulos->sortIndicatorOrder(), Qt::AscendingOrder);
    click(1);
    EXPECT_EQ(v.Celda(0, 1), "PAN-010");
    EXPECT_EQ(titulos->sortIndicatorOrder(), Qt::DescendingOrder);
    // The mark column's title does not sort; the window hears of it.
    QString marca;
    QObject::connect(&v.rejilla, &TFRejilla::TituloMarcaPulsado, [&](const QString& c) { marca = c; });
    click(0);
    EXPECT_EQ(marca, "EXPORTAR");
    EXPECT_EQ(v.controlador.CampoOrden(), "CODIGO");

    titulos->moveSection(2, 0);
    EXPECT_EQ(v.controlador.Columnas()[0].Campo, "DESCRIPCION");
    EXPECT_EQ(titulos->visualIndex(0), 0);
    EXPECT_EQ(v.rejilla.dbgPrestaShop->model()->headerData(0, Qt::Horizontal).toString(), "Descripción");
    titulos->resizeSection(0, 260);
    EXPECT_EQ(v.controlador.Columnas()[0].Ancho, 260);
}

// A title is never cut: a column dragged, or stored, narrower than its
// title is as wide as the title, and the controller keeps that width.
TEST(FRejilla, NoColumnIsNarrowerThanItsTitle) {
    TVentana v;
    QHeaderView* titulos = v.rejilla.dbgPrestaShop->horizontalHeader();
    titulos->resizeSection(2, 260);
    const int ancho = titulos->sectionSize(2);
    titulos->resizeSection(2, 4);
    EXPECT_GT(titulos->sectionSize(2), 4);
    EXPECT_LT(titulos->sectionSize(2), ancho);
    EXPECT_EQ(v.controlador.Columnas()[2].Ancho, titulos->sectionSize(2));
    const int minimo = titulos->sectionSize(2);
    v.controlador.AnchoColumna(2, 3);
    v.controlador.DefinirColumnas(v.controlador.Columnas());
    EXPECT_EQ(titulos->sectionSize(2), minimo);
    tituloscompletos::Comprobar(v.rejilla, QStringLiteral("FRejilla"));
}

// The column chooser of the titles' menu hides a column and brings it back
// (its layout stored with the kind's), never the last one shown.
TEST(FRejilla, TheColumnChooserHidesAndShowsColumnsButNotTheLastOne) {
    TVentana v;
    QHeaderView* titulos = v.rejilla.dbgPrestaShop->horizontalHeader();
    // Ticks or unticks the chooser's entry with the text.
    const auto elegir = [&](const QString& texto, bool real = false) {
        bool hallada = false;
        v.rejilla.PrepararSelectorColumnas = [&](QMenu& menu) {
            for (QAction* a : menu.actions())
                if (a->text() == "Con el nombre real" && a->isChecked() != real) a->trigger();
            for (QAction* a : menu.actions())
                if (a->isCheckable() && a->text() == texto) {
                    hallada = true;
                    a->trigger();
                }
        };
        v.rejilla.SelectorColumnas(QPoint());
        return hallada;
    };
    ASSERT_TRUE(elegir("Descripción"));
    EXPECT_TRUE(titulos->isSectionHidden(2));
    EXPECT_FALSE(v.controlador.Columnas()[2].Visible);
    ASSERT_TRUE(elegir("DESCRIPCION", true));  // by its field name
    EXPECT_FALSE(titulos->isSectionHidden(2));
    EXPECT_TRUE(v.controlador.Columnas()[2].Visible);

    // The controller keeps at least one column shown.
    for (std::size_t i = 1; i < v.controlador.Columnas().size(); ++i) v.controlador.VisibleColumna(i, false);
    EXPECT_FALSE(v.controlador.VisibleColumna(0, false));
    EXPECT_TRUE(v.controlador.Columnas()[0].Visible);
    EXPECT_FALSE(titulos->isSectionHidden(0));
}

TEST(FRejilla, InformationPanelEnlargesAndComesBack) {
    TVentana v;
    v.controlador.Reloj([] { return std::string("10:00:00"); });
    v.controlador.MostrarInfo("Primera");
    v.controlador.MostrarInfo("Segunda");
    EXPECT_EQ(v.rejilla.mInfo->toPlainText(), "10:00:00 - Segunda\n10:00:00 - Primera");
    const int info = v.rejilla.sbInfo->height();
    const int grid = v.rejilla.panelGrid->height();
    QTest::mouseClick(v.rejilla.bMaximizarInfo, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(v.rejilla.sbInfo->height(), info + 200);
    EXPECT_EQ(v.rejilla.panelGrid->height(), grid - 200);
    QTest::mouseClick(v.rejilla.bMaximizarInfo, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(v.rejilla.sbInfo->height(), info);
    EXPECT_EQ(v.rejilla.panelGrid->height(), grid);
}

TEST(FRejilla, ExportWritesWhatTheDialogNames) {
    TVentana v;
    const auto ruta = v.carpeta.Ruta() / "productos.xml";
    int veces = 0;
    bool cancelar = true;
    v.rejilla.PedirFichero([&](QString& fichero, int& tipo) {
        ++veces;
        fichero = QString::fromStdString(ruta.string());
        tipo = 5;
        return !cancelar;
    });
    // Ctrl+Alt+E on the grid; a cancelled dialog writes nothing.
    QTest::keyClick(v.rejilla.dbgPrestaShop, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(veces, 1);
    EXPECT_TRUE(v.rejilla.mInfo->toPlainText().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(ruta));
    cancelar = false;
    v.rejilla.acExport->trigger();
    EXPECT_TRUE(std::filesystem::exists(ruta));
    EXPECT_TRUE(v.rejilla.mInfo->toPlainText().endsWith("La tabla se ha exportado correctamente"));
    EXPECT_FALSE(v.rejilla.pbCarga->isVisible());
    EXPECT_EQ(TFRejilla::TiposFichero().size(), 5);
}

}  // namespace prueba_frejilla
