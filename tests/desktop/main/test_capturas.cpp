// Draws every window of the desktop program, filled as the demo leaves the
// installation, into build/screenshots/<class>.png: a window that cannot be
// built or drawn fails here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <fstream>

#include "desktop/main/AppVersionInfo.h"
#include "desktop/main/DatosSplash.h"
#include "desktop/main/FPrestaShopInterface.h"
#include "desktop/main/FSplash.h"
#include "shopdata/PrestaShopServerData.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/desktop/PantallaPequena.h"
#include "tests/desktop/TitulosCompletos.h"

namespace prueba_capturas {

using comunescritorio::Registro;

// The settings of the demo's PrestaShop pass.
const char* kIniDemo =
    "[Ecommerce]\nCMS=0\n"
    "[PrestaShop]\nURL PrestaShop=https://127.0.0.1:41234\n"
    "BD Quilto ERP=C:\\QuiltoERP\\Datos\\DEMO_PRESTASHOP.FDB\n"
    "[DataSnap Server]\nHttpPort=8085\n";

// The user log as a demo pass leaves it.
std::string LogDemo() {
    return Registro(2, "Sistema", "-", "Iniciando servicio Tendalia en el puerto 8085") +
           Registro(2, "Sistema", "-", "Tendalia se ha iniciado en el puerto 8085") +
           Registro(3, "Sistema", "-", "Pedido 41 importado correctamente a Quilto ERP. (0001/0000001)") +
           Registro(3, "Sistema", "-", "Pedido 42 importado correctamente a Quilto ERP. (0001/0000002)") +
           Registro(2, "Sistema", "-", "Producto CAMISETA actualizado en la tienda") +
           Registro(1, "Sistema", "-", "El pedido 43 es demasiado reciente: se importará en la próxima pasada") +
           Registro(0, "Sistema", "-",
                    "Error al guardar el pedido 1303: la tasa de la comisión, 7%, no existe en Quilto ERP");
}

void Guardar(QWidget& w, const std::string& nombre) {
    w.ensurePolished();
    QCoreApplication::processEvents();
    const QPixmap imagen = w.grab();
    tituloscompletos::Comprobar(w, nombre);
    ASSERT_FALSE(imagen.isNull()) << nombre;
    ASSERT_GT(imagen.width(), 100) << nombre;
    // Drawn: not one plain colour.
    const QImage img = imagen.toImage();
    bool variado = false;
    for (int y = 0; y < img.height() && !variado; y += 7)
        for (int x = 0; x < img.width() && !variado; x += 7) variado = img.pixel(x, y) != img.pixel(0, 0);
    EXPECT_TRUE(variado) << nombre;
    ASSERT_TRUE(QDir().mkpath(SHOPBRIDGE_SCREENSHOTS_DIR));
    const QString ruta = QString(SHOPBRIDGE_SCREENSHOTS_DIR) + "/" + QString::fromStdString(nombre) + ".png";
    ASSERT_TRUE(imagen.save(ruta, "PNG")) << ruta.toStdString();
}

TEST(Capturas, EveryWindowIsDrawn) {
    comunescritorio::Aplicacion();
    instalacion::TInstalacion inst;
    inst.Ini(kIniDemo);
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    comunescritorio::TServicioFalso servicio;
    servicio.estado = 4;
    servicio.version = "1.0.0.0";
    {
        std::ofstream(dm.FRutaLogUsuario, std::ios::binary | std::ios::trunc) << LogDemo();
    }

    TFPrestaShopInterface ventana(dm, servicio);
    ventana.Controlador().TickEstado();
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    ASSERT_EQ(ventana.ListaLog()->model()->rowCount(), 7);
    Guardar(ventana, "FPrestaShopInterface");
    ventana.Paginas()->setCurrentIndex(0);
    // The last row (a long message) chosen: its whole text below the list.
    ventana.ListaLog()->setCurrentIndex(ventana.ListaLog()->model()->index(6, 1));
    EXPECT_THAT(ventana.DetalleLog()->text().toStdString(), ::testing::HasSubstr("no existe en Quilto ERP"));
    Guardar(ventana, "FPrestaShopInterface_Incidencias");
    ventana.Paginas()->setCurrentIndex(1);
    Guardar(ventana, "FPrestaShopInterface_SincronizacionPedidos");
    // On a small screen the order tab's buttons (Cancelar, the only way out
    // of a wait, among them) are whole and in sight.
    pantallapequena::Comprobar(ventana, "FPrestaShopInterface_SincronizacionPedidos");
    ventana.Paginas()->setCurrentIndex(0);
    pantallapequena::Comprobar(ventana, "FPrestaShopInterface_Incidencias");
    ventana.hide();

    TAppVersionInfo version;
    version.SetEnabled(true);
    TFSplash splash(TDatosSplash::Leer(version, servicio.Version()));
    Guardar(splash, "FSplash");
    // The about box: the same window with its close button.
    splash.bCerrar->setVisible(true);
    Guardar(splash, "FSplash_Acerca");
    pantallapequena::Comprobar(splash, "FSplash_Acerca");
}

}  // namespace prueba_capturas
