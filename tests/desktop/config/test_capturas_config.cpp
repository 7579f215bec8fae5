// The settings window with real widgets: every page drawn into
// build/screenshots/, the shop kind switching its controls, and an
// acceptance through the widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include "desktop/config/ControladorConfig.h"
#include "desktop/config/FPrestaShopConfig.h"
#include "desktop/window/TraduccionQt.h"
#include "platform/rtl/IniFile.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/config/ConfigPrueba.h"
#include "tests/desktop/PantallaPequena.h"
#include "tests/desktop/TitulosCompletos.h"

namespace capturas_config {

// Renders the widget off its own paint code, fails if the picture is null or one flat colour, and
// saves it as a PNG. A failed ASSERT returns from this helper only, so the caller goes on to its
// next page.
void GuardarCaptura(QWidget& w, const std::string& nombre) {
    w.ensurePolished();
    QCoreApplication::processEvents();
    const QPixmap imagen = w.grab();
    tituloscompletos::Comprobar(w, nombre);
    ASSERT_FALSE(imagen.isNull()) << nombre;
    const QImage img = imagen.toImage();
    // Every fifth pixel in both directions is compared with the top-left one until one differs. A
    // 20x10 image gives at most 8 samples: x at 0, 5, 10, 15 and y at 0, 5.
    bool variado = false;
    for (int y = 0; y < img.height() && !variado; y += 5)
        for (int x = 0; x < img.width() && !variado; x += 5) variado = img.pixel(x, y) != img.pixel(0, 0);
    EXPECT_TRUE(variado) << nombre;
    // mkpath also succeeds when the directory already exists, so each capture can call it.
    ASSERT_TRUE(QDir().mkpath(SHOPBRIDGE_SCREENSHOTS_DIR));
    const QString ruta = QString(SHOPBRIDGE_SCREENSHOTS_DIR) + "/" + QString::fromStdString(nombre) + ".png";
    ASSERT_TRUE(imagen.save(ruta)) << ruta.toStdString();
}

// The keys ahead of the first header belong to the section TEmpresa leaves open, [PrestaShop], so
// they must stay at the top of this text.
const char* kExtra =
    "URL PrestaShop=https://127.0.0.1:41234\nPedido minimo=1200\nPedidos estado=1\n"
    "ArtComisiones=COMISION\nIntervalo pedidos=5\nTipo intervalo pedidos=0\n"
    "[Email avisos]\nHabilitarEnvio=1\nCantidad=2\nMedida=1\nDestinatarios=admin@ejemplo.test\n"
    "SMTP=smtp.ejemplo.test\nSMTPPort=587\nTLS=1\nVersion SSL=5\n"
    "[No-Ip]\nHost=tienda.ddns.test\nUsuario=cuenta@ejemplo.test\n";

TEST(CapturasConfig, EveryPageOfTheSettingsWindow) {
    comunescritorio::Aplicacion();
    configprueba::TEmpresa e("2.4.1.1", kExtra);
    // A state row holds code*name. Both rows go in before the window is built, so that they are
    // there when it loads its lists.
    e.bd.Exec("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '2*Pago aceptado');");
    e.bd.Exec("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ALMACEN_EXP', '01');");
    TFPrestaShopConfig w(*e.dm);
    w.show();
    QCoreApplication::processEvents();
    const char* nombres[] = {"BaseDatos", "TiendaGeneral", "Exportacion", "Importacion", "Adicional",
                             "Servicio", "AvisosCorreo", "TestFuncionamiento", "Utilidades"};
    // Parallel to nombres: entry 3 pairs node 4 with "Importacion". The loop is bounded by this
    // array, so a new page needs an entry in both.
    const int nodos[] = {0, 2, 3, 4, 5, 7, 8, 9, 10};
    for (size_t i = 0; i < std::size(nodos); ++i) {
        w.MostrarPagina(nodos[i]);
        GuardarCaptura(w, std::string("TFPrestaShopConfig_") + nombres[i]);
        // On a small screen each page fits, Aceptar and Cancelar in sight.
        pantallapequena::Comprobar(w, std::string("TFPrestaShopConfig_") + nombres[i]);
    }
    // The WooCommerce kind, on its general and import pages.
    auto* cms = qobject_cast<QComboBox*>(w.Control("cbCMS"));
    ASSERT_NE(cms, nullptr);
    cms->setCurrentIndex(1);
    w.MostrarPagina(2);
    GuardarCaptura(w, "TFPrestaShopConfig_TiendaGeneral_WooCommerce");
    w.MostrarPagina(4);
    GuardarCaptura(w, "TFPrestaShopConfig_Importacion_WooCommerce");
    w.close();
}

// The widgets drive the controller: the shop kind hides and shows its
// controls, and an edited field is written by "&Aceptar".
TEST(CapturasConfig, WidgetsEditAndAccept) {
    comunescritorio::Aplicacion();
    instalacion::TInstalacion inst;
    // Starting from kind 0 makes the later switch to index 1 a real change; a combo box emits
    // nothing when its index stays the same.
    inst.Ini("[Ecommerce]\nCMS=0\n[PrestaShop]\nURL PrestaShop=https://tienda.test\n");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    TFPrestaShopConfig w(dm);
    w.show();
    QCoreApplication::processEvents();
    // isVisible() is true only when every ancestor is visible too, so the page holding these
    // controls must be shown before they are checked.
    w.MostrarPagina(2);
    auto* secreto = w.Control("edKeySecret");
    auto* version = w.Control("cbVersionPrestaShop");
    ASSERT_TRUE(secreto && version);
    EXPECT_FALSE(secreto->isVisible());
    EXPECT_TRUE(version->isVisible());
    qobject_cast<QComboBox*>(w.Control("cbCMS"))->setCurrentIndex(1);
    EXPECT_TRUE(secreto->isVisible());
    EXPECT_FALSE(version->isVisible());
    auto* url = qobject_cast<QLineEdit*>(w.Control("edURLPrestaShop"));
    // With the old address selected, the typed text replaces it instead of being inserted into it.
    url->selectAll();
    QTest::keyClicks(url, "https://otra.test");
    auto* debug = qobject_cast<QCheckBox*>(w.Control("cbDebugMode"));
    debug->setChecked(true);
    QTest::mouseClick(w.findChild<QPushButton*>("btnAceptar"), Qt::LeftButton);
    // A dialog's result starts as Rejected, so this value shows that the click was accepted.
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The values are read from the file, not from the widgets. Each default differs from the
    // expected value, so a key that was not written fails its check.
    rtl::IniFile ini(dm.FRutaIni);
    EXPECT_EQ(ini.ReadString("PrestaShop", "URL PrestaShop", ""), "https://otra.test");
    EXPECT_EQ(ini.ReadInteger("PrestaShop", "Debug", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Ecommerce", "CMS", 0), 1);
}

// "Aceptar" with a value the service would refuse: the box says so in the
// service's words over the window, which stays open; drawn with the box.
TEST(CapturasConfig, AValueTheServiceRefusesIsRefusedOverTheWindow) {
    comunescritorio::Aplicacion();
    // The box's button as the program shows it.
    const TTraduccionQt traduccion;
    instalacion::TInstalacion inst;
    // Interval type 0 switches the timer on, which is what makes the range from 1 count; with type
    // 1 an interval of 0 would be accepted.
    inst.Ini("[Ecommerce]\nCMS=0\n[PrestaShop]\nURL PrestaShop=https://tienda.test\nTipo intervalo pedidos=0\n");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    const std::string antes = instalacion::Leer(dm.FRutaIni);
    TFPrestaShopConfig w(dm);
    w.show();
    QCoreApplication::processEvents();
    w.MostrarPagina(2);
    auto* intervalo = qobject_cast<QLineEdit*>(w.Control("edIntervaloPedidos"));
    ASSERT_NE(intervalo, nullptr);
    intervalo->selectAll();
    QTest::keyClicks(intervalo, "0");
    QString texto;
    // The message box runs its own event loop inside the click, so the test cannot continue until
    // the box closes. The timer ticks in that loop and handles the box from there.
    QTimer reloj;
    reloj.setInterval(10);
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks before the box appears do nothing, and once its text is taken later ticks leave it
        // alone.
        if (!caja || !texto.isEmpty()) return;
        texto = caja->text();
        // grab() renders only the window itself, so the box is grabbed apart and painted over it,
        // centred.
        QPixmap fondo = w.grab();
        const QPixmap encima = caja->grab();
        QPainter pintor(&fondo);
        const QPoint donde((fondo.width() - encima.width()) / 2, (fondo.height() - encima.height()) / 2);
        pintor.drawPixmap(donde, encima);
        // The box's edge, which the window manager would draw.
        pintor.setPen(QColor(0x50, 0x50, 0x50));
        // An outline covers one pixel more than its rectangle's width and height. For a box 100
        // wide at x=50 the rectangle starts at 49 with width 101, drawing columns 49 and 150, just
        // outside the box.
        pintor.drawRect(QRect(donde, encima.size()).adjusted(-1, -1, 0, 0));
        pintor.end();
        // EXPECT rather than ASSERT: an early return here would skip done() and leave the click
        // waiting on the open box.
        EXPECT_TRUE(QDir().mkpath(SHOPBRIDGE_SCREENSHOTS_DIR));
        EXPECT_TRUE(fondo.save(QString(SHOPBRIDGE_SCREENSHOTS_DIR) + "/TFPrestaShopConfig_ValorRechazado.png", "PNG"));
        caja->done(QMessageBox::Ok);
    });
    reloj.start();
    QTest::mouseClick(w.findChild<QPushButton*>("btnAceptar"), Qt::LeftButton);
    reloj.stop();
    // The text stays empty if no box appeared, so this also checks that one did.
    EXPECT_EQ(texto.toStdString(),
              "El valor \"0\" de \"Comprobar y recibir pedidos pendientes en Quilto ERP cada:\" no es válido: debe "
              "ser un número entero de 1 a 10000000. No se ha guardado ningún ajuste.");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(instalacion::Leer(dm.FRutaIni), antes);
    w.close();
}

// The real window, with no export warehouse stored: choosing the
// e-commerce warehouse's stock in "Stock a Exportar" leaves that one
// warehouse ticked, as the export will count it, and back.
TEST(CapturasConfig, TheWarehouseTicksFollowTheStockToExport) {
    comunescritorio::Aplicacion();
    configprueba::TEmpresa e("2.4.1.1", "Stock a Exportar=0\nAlmacen PrestaShop=02\n[Ecommerce]\nCMS=0\n[PrestaShop]\n");
    TFPrestaShopConfig w(*e.dm);
    w.show();
    QCoreApplication::processEvents();
    auto* stock = qobject_cast<QComboBox*>(w.Control("cbStockExportar"));
    auto* almacenes = w.findChild<QListWidget*>("clAlmacenesExportar");
    ASSERT_TRUE(stock && almacenes);
    // Lists the ticked codes in list order, read anew at each call.
    const auto marcados = [&] {
        std::vector<std::string> r;
        for (int i = 0; i < almacenes->count(); ++i)
            if (almacenes->item(i)->checkState() == Qt::Checked) r.push_back(almacenes->item(i)->text().toStdString());
        return r;
    };
    EXPECT_EQ(marcados(), (std::vector<std::string>{"01", "02", "03"}));
    // Index 1 leaves the warehouse stored in "Almacen PrestaShop", 02; index 0 ticks all three
    // again.
    stock->setCurrentIndex(1);
    EXPECT_EQ(marcados(), (std::vector<std::string>{"02"}));
    stock->setCurrentIndex(0);
    EXPECT_EQ(marcados(), (std::vector<std::string>{"01", "02", "03"}));
    w.close();
}

}  // namespace capturas_config
