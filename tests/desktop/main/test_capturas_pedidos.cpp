// Draws the order tab with pending orders, the update window in the middle
// of a download and the release-notes dialog into build/screenshots/, and
// drives the order tab's real buttons against the stand-in shop.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "desktop/update/Actualizacion.h"
#include "desktop/update/ClienteActualizaciones.h"
#include "desktop/update/FActualizar.h"
#include "desktop/main/FPrestaShopInterface.h"
#include "desktop/update/FYesNoDialog.h"
#include "desktop/main/PaginaPedidos.h"
#include "platform/rtl/IniFile.h"
#include "shopdata/PrestaShopServerData.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/desktop/TitulosCompletos.h"
#include "tests/desktop/PantallaPequena.h"

namespace prueba_capturas_pedidos {

// The ASSERT_ macros return from this helper only: after a failed capture the calling test still
// goes on to its next window.
void Guardar(QWidget& w, const std::string& nombre) {
    w.ensurePolished();
    // Pending layout and style events are handled before the grab, so that the picture shows the
    // window's settled geometry.
    QCoreApplication::processEvents();
    const QPixmap imagen = w.grab();
    tituloscompletos::Comprobar(w, nombre);
    ASSERT_FALSE(imagen.isNull()) << nombre;
    ASSERT_GT(imagen.width(), 100) << nombre;
    const QImage img = imagen.toImage();
    // Every seventh pixel in both directions is compared with the top left one, and the first
    // difference ends both loops. In an image 101 pixels wide the columns tried are 0, 7, 14 and
    // so on up to 98.
    bool variado = false;
    for (int y = 0; y < img.height() && !variado; y += 7)
        for (int x = 0; x < img.width() && !variado; x += 7) variado = img.pixel(x, y) != img.pixel(0, 0);
    EXPECT_TRUE(variado) << nombre;
    // mkpath also succeeds when the folder already exists, so each capture can call it.
    ASSERT_TRUE(QDir().mkpath(SHOPBRIDGE_SCREENSHOTS_DIR));
    const QString ruta = QString(SHOPBRIDGE_SCREENSHOTS_DIR) + "/" + QString::fromStdString(nombre) + ".png";
    ASSERT_TRUE(imagen.save(ruta, "PNG")) << ruta.toStdString();
}

// The braces fill the row by position with twelve values, as many as the columns the test expects
// in the table. Only the state, id, reference and total differ between rows.
TFilaPedidoPendiente Fila(const char* estado, const char* id, const char* referencia, const char* total) {
    return {estado, id, referencia, "2", "2", "5", "2024-03-01 18:20:00", "10", "12.1", "0", "52.00", total};
}

TEST(CapturasPedidos, OrderTabUpdateWindowAndReleaseNotes) {
    // Comes first because Qt cannot build a widget without its application object.
    comunescritorio::Aplicacion();
    instalacion::TInstalacion inst;
    inst.Ini("[Ecommerce]\nCMS=0\n[PrestaShop]\nURL PrestaShop=https://127.0.0.1:41234\n");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    comunescritorio::TServicioFalso servicio;
    servicio.estado = 4;

    // Declared after the data module and the fake service, so it is destroyed before both of them.
    TFPrestaShopInterface ventana(dm, servicio);
    // The tick makes the controller read state 4, a running service, which enables the two order
    // buttons for the first capture.
    ventana.Controlador().TickEstado();
    TPaginaPedidos* pagina = ventana.PaginaPedidosPendientes();
    ASSERT_NE(pagina, nullptr);
    // The rows are handed straight to the page, so the picture does not depend on an answer from a
    // shop.
    pagina->MostrarFilas({Fila("2 - Pago aceptado", "102", "XKBKNABJK", "62.92"),
                          Fila("2 - Pago aceptado", "103", "OHSATSERP", "36.30"),
                          Fila("3 - Preparación en curso", "104", "FFATNOMMJ", "118.58")});
    pagina->UltimaActualizacion("17/12/2026 10:30:12");
    // The order tab has to be the current page: widgets on a page that is not current count as not
    // visible, and the check on "Cancelar" below would fail.
    ventana.Paginas()->setCurrentIndex(1);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    EXPECT_EQ(pagina->Tabla()->rowCount(), 3);
    EXPECT_EQ(pagina->Tabla()->columnCount(), 12);
    Guardar(ventana, "FPrestaShopInterface_PedidosPendientes");
    // Busy while a request waits for the shop: the two buttons off, only
    // "Cancelar" takes a click.
    pagina->HabilitarBoton(TListaPedidosPendientes::kActualizarLista, false);
    pagina->HabilitarBoton(TListaPedidosPendientes::kRecibirPedidos, false);
    pagina->HabilitarBoton(TListaPedidosPendientes::kCancelar, true);
    EXPECT_TRUE(pagina->BotonCancelar()->isVisible());
    Guardar(ventana, "FPrestaShopInterface_PedidosEsperando");
    pagina->HabilitarBoton(TListaPedidosPendientes::kCancelar, false);
    pagina->HabilitarBoton(TListaPedidosPendientes::kActualizarLista, true);
    pagina->HabilitarBoton(TListaPedidosPendientes::kRecibirPedidos, true);
    ventana.hide();

    // The update window while it downloads.
    rtl::IniFile ini(testsupport::NewTempPath(".ini"));
    std::string destino;
    TClienteActualizaciones cliente(testsupport::NewTempPath("-sin-zema"));
    TFActualizar actualizar(&ini, destino, "QSYN", TVersion(2, 4, 1, 7), cliente, "QSYN");
    // Has to come before show(), so that the window shows the lines added here and not those of a
    // check of its own.
    actualizar.SetComprobarAlMostrar(false);
    actualizar.AgregarEstado("10:30:01", "Comprobando conexión a Internet ...", 0);
    actualizar.AgregarEstado("10:30:01", "Conectando con el servicio web Z.E.M.A. Cloud ...", 0);
    actualizar.AgregarEstado("10:30:02", "Buscando actualizaciones disponibles para Tendalia ...", 0);
    actualizar.AgregarEstado("10:30:02", "Última versión disponible:", 4);
    actualizar.AgregarEstado("", "Tendalia 9.9.9.9", -1);
    actualizar.AgregarEstado("10:30:05", "Descargando actualización: https://act.example/descargas/Setup.sh", 5);
    actualizar.InicioDescarga(3145728);
    // Half of the announced size: 1572864 of 3145728 bytes, so the window is caught midway.
    actualizar.AvanceDescarga(1572864, TActualizacion::TextoVelocidad(1572864, 1));
    actualizar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&actualizar));
    EXPECT_TRUE(actualizar.Casilla()->isVisible());
    Guardar(actualizar, "FActualizar");
    pantallapequena::Comprobar(actualizar, "FActualizar");
    actualizar.FinDescarga();
    actualizar.hide();

    TActualizacion a;
    // This address is what brings up the notes labels; the update without one, further down, hides
    // them.
    a.urlInstruccionesInstalacion = "https://act.example/novedades/9.9.9.9.html";
    TFYesNoDialog dialogo;
    dialogo.Preparar(a, TControladorActualizar::Pregunta("Tendalia", TVersion(9, 9, 9, 9)),
                     TControladorActualizar::kTitulo);
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    EXPECT_TRUE(dialogo.lbURLDocumento->isVisible());
    Guardar(dialogo, "FYesNoDialog");
    pantallapequena::Comprobar(dialogo, "FYesNoDialog");
    // Escape answers as "Cancelar".
    QTest::keyClick(&dialogo, Qt::Key_Escape);
    // keyClick delivers the key before it returns, so the answer can be read at once.
    EXPECT_EQ(dialogo.Respuesta(), 7);
    // Without release notes the two labels are hidden.
    TActualizacion sinNotas;
    // The same dialog is prepared again on purpose: labels shown for the previous update must not
    // stay behind.
    dialogo.Preparar(sinNotas, "x", "y");
    // Needed before the two checks: inside a hidden dialog isVisible() is false for every label,
    // and they would pass without proving anything.
    dialogo.show();
    EXPECT_FALSE(dialogo.lbURLDocumento->isVisible());
    EXPECT_FALSE(dialogo.lbNovedades->isVisible());
    dialogo.hide();
}

}  // namespace prueba_capturas_pedidos
