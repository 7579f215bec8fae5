#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>

#include "desktop/main/FPrestaShopInterface.h"
#include "desktop/main/InstanciaUnica.h"
#include "shopdata/PrestaShopServerData.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/shopdata/Instalacion.h"

namespace prueba_ventanas {

using comunescritorio::Esperar;
using comunescritorio::Registro;
using comunescritorio::TServicioFalso;
using C = TControladorPrincipal;

// Receives the addresses the window hands to the desktop.
class TReceptorUrls : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival, so that a test can check both how many addresses came and which.
    QList<QUrl> urls;
public slots:
    // Found by its name at run time: setUrlHandler is given the text "abrir", so renaming the slot
    // without changing that text breaks the link with no compile error.
    void abrir(const QUrl& url) { urls.push_back(url); }
};

// Builds the window with what it stands on. The members are declared in the order they depend on
// each other, the installation first, because its folders must outlive the module and the window
// that use them.
struct TVentana {
    explicit TVentana(const std::string& ini = "[PrestaShop]\n") {
        comunescritorio::Aplicacion();
        // The settings must be on disk before the data module is built, since the tests read them
        // back through that module.
        inst.Ini(ini);
        dm = std::make_unique<TPrestaShopServerData>(TTipoPrograma::Escritorio);
        ventana = std::make_unique<TFPrestaShopInterface>(*dm, servicio);
    }
    ~TVentana() {
        ventana.reset();
        dm.reset();
    }
    // Another process writes to the user log.
    void ShellEnLog(const std::string& orden) {
        // The order is wrapped in single quotes, so it cannot hold one itself; callers put paths
        // in double quotes. A failed ASSERT leaves just this helper, and the calling test goes on.
        ASSERT_EQ(std::system(("sh -c '" + orden + "'").c_str()), 0) << orden;
    }
    instalacion::TInstalacion inst;
    std::unique_ptr<TPrestaShopServerData> dm;
    TServicioFalso servicio;
    std::unique_ptr<TFPrestaShopInterface> ventana;
};

// Writes the bytes unchanged to a new temporary file and returns its path. The stream is a
// temporary that ends with its statement, so the content is flushed and closed before a shell
// reads it.
std::string Fichero(const std::string& contenido) {
    const std::string ruta = testsupport::NewTempPath(".txt");
    std::ofstream(ruta, std::ios::binary) << contenido;
    return ruta;
}

TEST(VentanaPrincipal, MenusTabsAndColumnsAsTheAdministratorSeesThem) {
    TVentana v;
    auto* w = v.ventana.get();
    // Compared as one list, so a missing, extra or reordered menu fails as well as a changed text.
    QStringList menus;
    for (QAction* a : w->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, QStringList({"&Archivo", "&Opciones", "A&yuda"}));
    struct Caso {
        const char* grupo;
        const char* texto;
    } casos[] = {
        {C::kIniciar, "&Iniciar"},
        {C::kReiniciar, "&Reiniciar"},
        {C::kParar, "&Parar"},
        {"acSalir", "&Salir"},
        {C::kExportacion, "&Exportación - Actualización"},
        {C::kImportacion, "&Importación"},
        {C::kAsociacion, "&Asociacion de elementos"},
        {C::kConfig, "&Configuración enlace"},
        {"acAbrirManual", "&Manual PDF"},
        {"acActualizacion", "&Buscar actualización"},
        {"acAcerca", "&Acerca"},
        {"acAbrirCarpetaLog", "Abrir carpeta log"},
    };
    // A missing action stops the test here, before the next line would use a null pointer.
    for (const auto& k : casos) {
        ASSERT_NE(w->Accion(k.grupo), nullptr) << k.grupo;
        EXPECT_EQ(w->Accion(k.grupo)->text().toStdString(), k.texto);
    }
    EXPECT_EQ(w->Accion("acAbrirCarpetaLog")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
    EXPECT_EQ(w->Paginas()->count(), 2);
    EXPECT_EQ(w->Paginas()->tabText(0), "Incidencias");
    EXPECT_EQ(w->Paginas()->tabText(1), "Sincronización pedidos");
    EXPECT_EQ(w->Paginas()->currentIndex(), 0);
    QStringList columnas;
    // The first heading is empty because that column carries an icon instead of text; the log test
    // below checks the icon through DecorationRole.
    for (int i = 0; i < 5; ++i) columnas << w->ListaLog()->model()->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(columnas, QStringList({"", "Hora", "Usuario", "BBDD", "Mensaje"}));
    EXPECT_EQ(w->windowTitle(), "Tendalia 2.4.1.7");
    // Before the first tick nothing that needs the service's state is on.
    for (const char* g : {C::kIniciar, C::kParar, C::kConfig, C::kExportacion})
        EXPECT_FALSE(w->Accion(g)->isEnabled()) << g;
}

TEST(VentanaPrincipal, LogListShowsWholeRecordsAndFollowsAnotherProcess) {
    TVentana v;
    const std::string log = v.dm->FRutaLogUsuario;
    // The commas are there on purpose: the message must come back as one cell and not be cut at
    // them.
    const std::string conComas =
        Registro(0, "Sistema", "-", "Error al guardar el pedido 42: campo a, campo b, campo c");
    // Two whole records and the first 250 bytes of a third. The two come to 1000 bytes, which
    // gives the 1250 checked below, so the file ends in the middle of a record.
    const std::string primeros = Fichero(Registro(2, "Sistema", "-", "Tendalia se ha iniciado en el puerto 8085") +
                                         Registro(3, "Pedidos", "0", "Pedido 41 importado") +
                                         conComas.substr(0, 250));
    v.ShellEnLog("cat \"" + primeros + "\" > \"" + log + "\"");
    ASSERT_EQ(std::filesystem::file_size(log), 1250u);
    v.ventana->show();
    QTableView* lista = v.ventana->ListaLog();
    // The 250 bytes of the unfinished record must not show up as a third row.
    ASSERT_TRUE(Esperar([&] { return lista->model()->rowCount() == 2; }));
    // This record was made with "0" in the place where the first has "-", yet its BBDD cell reads
    // "-" as well.
    EXPECT_EQ(lista->model()->index(1, 3).data().toString(), "-");
    EXPECT_EQ(lista->model()->index(1, 4).data().toString(), "Pedido 41 importado");
    EXPECT_FALSE(lista->model()->index(1, 0).data(Qt::DecorationRole).isNull());

    // Another process ends the third record: it appears without a reload.
    v.ShellEnLog("cat \"" + Fichero(conComas.substr(250)) + "\" >> \"" + log + "\"");
    // The append supplies the rest of the third record from byte 250 on, and it becomes a row once
    // it is whole.
    ASSERT_TRUE(Esperar([&] { return lista->model()->rowCount() == 3; }));
    EXPECT_EQ(lista->model()->index(2, 4).data().toString(),
              "Error al guardar el pedido 42: campo a, campo b, campo c");
    // A message longer than its column is read whole below the list and in
    // the row's tooltip, on any of its cells.
    lista->setCurrentIndex(lista->model()->index(2, 1));
    // The current cell is in column 1, not in the message column, so the detail text follows the
    // row and not the cell.
    EXPECT_EQ(v.ventana->DetalleLog()->text().toStdString(), "Error al guardar el pedido 42: campo a, campo b, campo c");
    EXPECT_TRUE(lista->model()->index(2, 1).data(Qt::ToolTipRole).toString().contains("campo b, campo c"));
    v.ventana->hide();
}

TEST(VentanaPrincipal, ActionsFollowTheServiceAndTheStatusLineOpensItsAddress) {
    TVentana v("[PrestaShop]\n[DataSnap Server]\nHttpPort=9085\n");
    TReceptorUrls receptor;
    // Sends http addresses to the receiver instead of opening a browser, so the click further down
    // can be checked.
    QDesktopServices::setUrlHandler("http", &receptor, "abrir");
    auto* w = v.ventana.get();
    w->show();
    v.servicio.estado = 1;
    // The tick is called by hand, so the test need not wait for a timer. State 1 reads as
    // "Detenido": starting and configuring are possible, stopping is not.
    w->Controlador().TickEstado();
    EXPECT_TRUE(w->Accion(C::kIniciar)->isEnabled());
    EXPECT_TRUE(w->Accion(C::kConfig)->isEnabled());
    EXPECT_FALSE(w->Accion(C::kParar)->isEnabled());
    EXPECT_EQ(w->PanelEstado(0)->text(), "Estado del servicio: Detenido");

    v.servicio.estado = 4;
    // With state 4 the actions swap: stopping becomes possible and the configuration is locked.
    w->Controlador().TickEstado();
    EXPECT_TRUE(w->Accion(C::kParar)->isEnabled());
    EXPECT_FALSE(w->Accion(C::kConfig)->isEnabled());
    w->Accion(C::kParar)->trigger();
    // The stop request is handed to a thread; waiting for it makes the count below final.
    w->Controlador().EsperarHilos();
    EXPECT_EQ(v.servicio.paradas, 1);
    // A stop asked for by the user must leave the automatic start disarmed, or the service could
    // be started again against their wish.
    EXPECT_FALSE(w->Controlador().InicioAutomaticoArmado());

    QTest::mouseClick(w->PanelEstado(0), Qt::LeftButton);
    ASSERT_EQ(receptor.urls.size(), 1);
    // The settings of this test give the port, 9085, but no "HttpIp", so the host is read back
    // from the module's settings instead of being fixed here.
    EXPECT_EQ(receptor.urls[0].toString().toStdString(),
              "http://" + v.dm->Ini()->ReadString("DataSnap Server", "HttpIp", "") +
                  ":9085/datasnap/rest/TPrestaShopServermethods/conectado");
    // The handler is set for the whole process, so it is taken off again for the tests that
    // follow.
    QDesktopServices::unsetUrlHandler("http");
    w->hide();
}

TEST(VentanaPrincipal, ClosingKeepsTheProgramOnlySalirEndsIt) {
    TVentana v;
    auto* w = v.ventana.get();
    w->show();
    // Closing is tested on a window that is really on screen; otherwise the hidden state checked
    // below would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->close();
    QCoreApplication::processEvents();
    // In the notification area (hidden), or minimised where there is none.
    EXPECT_TRUE(w->TieneBandeja() ? !w->isVisible() : w->isMinimized());
    // The same call a second start leads to: it must bring the window back from either state,
    // hidden or minimised.
    w->Levantar();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
    // With a notification area, close() hides the window too; here the action is triggered on a
    // window just checked to be visible.
    w->Accion("acSalir")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
}

// The runtime folder of one session, private as the system makes it.
std::string CarpetaSesion() {
    const std::string carpeta = testsupport::NewTempPath("-sesion");
    std::filesystem::create_directories(carpeta);
    // Replaces whatever the process's file mask allowed, leaving access to the owner alone.
    std::filesystem::permissions(carpeta, std::filesystem::perms::owner_all);
    return carpeta;
}

// Programs given the same folder belong to the same session, and a different folder gives an
// independent one. The offscreen platform lets the started program make its windows without a
// display.
QProcessEnvironment EntornoSesion(const std::string& carpeta) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("XDG_RUNTIME_DIR", QString::fromStdString(carpeta));
    e.insert("QT_QPA_PLATFORM", "offscreen");
    return e;
}

// How long a start of the program that ends at once takes on this machine
// now (loading the program and its libraries, "--version" answered before
// anything else), in ms: the time of a start that does nothing more. What
// a second start takes beyond it is its own.
qint64 ArranqueQueTerminaEnSeguida(const QProcessEnvironment& entorno) {
    QProcess p;
    p.setProcessEnvironment(entorno);
    QElapsedTimer reloj;
    reloj.start();
    p.start(SHOPBRIDGE_GUI_EXE, {QStringLiteral("--version")});
    // Only a program that hangs reaches the limit.
    EXPECT_TRUE(p.waitForFinished(60000));
    // Also reached when the wait fails: a function that returns a value cannot use ASSERT, so the
    // failure is recorded and the time is returned all the same.
    return reloj.elapsed();
}

TEST(InstanciaUnica, ASecondStartRaisesTheFirstWindowAndEndsWithinASecond) {
    TVentana v;
    const std::string carpeta = CarpetaSesion();
    TInstanciaUnica primera(QString::fromStdString(carpeta));
    // The lock is taken before listening, so just the instance that holds it answers later starts.
    ASSERT_TRUE(primera.Adquirir());
    primera.Escuchar();
    QObject::connect(&primera, &TInstanciaUnica::Levantar, v.ventana.get(), &TFPrestaShopInterface::Levantar);
    // The window has not been shown yet, so if it is visible later, the request of the second
    // start did it.
    ASSERT_FALSE(v.ventana->isVisible());
    const std::string logAntes = v.inst.LogUsuario();

    QProcess segunda;
    segunda.setProcessEnvironment(EntornoSesion(carpeta));
    // Measured before the clock starts. If a bare start takes 400 ms and the second one 900 ms,
    // 500 ms count against the limit of 1000.
    const qint64 carga = ArranqueQueTerminaEnSeguida(EntornoSesion(carpeta));
    QElapsedTimer reloj;
    reloj.start();
    segunda.start(SHOPBRIDGE_GUI_EXE, {});
    ASSERT_TRUE(segunda.waitForFinished(60000));
    EXPECT_LT(reloj.elapsed() - carga, 1000) << reloj.elapsed() << " ms, a start that ends at once " << carga << " ms";
    EXPECT_EQ(segunda.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segunda.exitCode(), 0);
    // Raising is waited for separately, since the second program may end before this process has
    // handled its request.
    EXPECT_TRUE(Esperar([&] { return v.ventana->isVisible(); }, 60000));
    EXPECT_FALSE(v.ventana->isMinimized());
    // The second start created no data module: the user log was not emptied.
    EXPECT_EQ(v.inst.LogUsuario(), logAntes);

    // A second guard in the same session finds the lock taken.
    TInstanciaUnica otra(QString::fromStdString(carpeta));
    EXPECT_FALSE(otra.Adquirir());
    // A lock file that cannot be made counts as no other instance.
    TInstanciaUnica sinCarpeta("/proc/no-existe");
    // Nothing can be created under /proc, so making the lock fails, and the program is allowed to
    // start rather than being refused for good.
    EXPECT_TRUE(sinCarpeta.Adquirir());
    v.ventana->hide();
}

TEST(InstanciaUnica, TwoRealProgramsOneStaysTheOtherEndsAtOnce) {
    instalacion::TInstalacion inst;  // the known folders of a machine of its own
    inst.Ini("[PrestaShop]\n");
    const std::string carpeta = CarpetaSesion();
    QProcess primera;
    primera.setProcessEnvironment(EntornoSesion(carpeta));
    primera.start(SHOPBRIDGE_GUI_EXE, {});
    ASSERT_TRUE(primera.waitForStarted(60000));
    // Up once its main window has written "HttpIp".
    ASSERT_TRUE(Esperar(
        [&] { return instalacion::Leer(inst.datos + "/ShopBridge.ini").find("HttpIp") != std::string::npos; },
        120000))
        << primera.readAllStandardError().toStdString();
    // Shows that the first program listens inside the session folder it was given, which is where
    // the later starts look for it.
    ASSERT_TRUE(std::filesystem::exists(carpeta + "/ShopSyncGui.socket"));
    // A record of its own: a second start must not empty the log.
    const std::string logUsuario = inst.datos + "/Log/user_QSYN.log";
    std::ofstream(logUsuario, std::ios::app | std::ios::binary) << Registro(2, "Prueba", "-", "marca");
    // Counted after the record is written, as the value to compare with once the other programs
    // have run.
    const auto marca = comunescritorio::Veces(instalacion::Leer(logUsuario), "marca");

    // Twice, so that answering one start is shown not to cost the first program its lock or its
    // listening.
    for (int vez = 0; vez < 2; ++vez) {
        QProcess segunda;
        segunda.setProcessEnvironment(EntornoSesion(carpeta));
        const qint64 carga = ArranqueQueTerminaEnSeguida(EntornoSesion(carpeta));
        QElapsedTimer reloj;
        reloj.start();
        segunda.start(SHOPBRIDGE_GUI_EXE, {});
        ASSERT_TRUE(segunda.waitForFinished(60000));
        EXPECT_LT(reloj.elapsed() - carga, 1000) << reloj.elapsed() << " ms, a start that ends at once " << carga << " ms";
        EXPECT_EQ(segunda.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(segunda.exitCode(), 0);
    }
    EXPECT_EQ(primera.state(), QProcess::Running);
    EXPECT_EQ(comunescritorio::Veces(instalacion::Leer(logUsuario), "marca"), marca);
    // Without this the comparison above would also hold if the mark had never been written, with
    // zero on both sides.
    EXPECT_EQ(marca, 1);
    // SIGTERM ends it as "Salir" does.
    primera.terminate();
    ASSERT_TRUE(primera.waitForFinished(60000));
    // A program killed by an unhandled SIGTERM would be reported as CrashExit, so a normal exit
    // shows that the signal was handled.
    EXPECT_EQ(primera.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(primera.exitCode(), 0);
}

}  // namespace prueba_ventanas

#include "test_ventanas.moc"
