// ShopSyncGui's --help and --version on a machine without a display: they
// are answered before the window system is asked for, so a terminal without
// a graphical session gets the text and a success instead of Qt's abort.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>

#include "platform/os/FileVersion.h"
#include "tests/support/ErpDatabase.h"

using ::testing::HasSubstr;

namespace {

struct TSalida {
    int codigo = -1;
    QProcess::ExitStatus estado = QProcess::CrashExit;
    std::string salida;
    std::string errores;
};

// The program run with no display at all: no DISPLAY, no WAYLAND_DISPLAY,
// no QT_QPA_PLATFORM (which the desktop tests otherwise set to offscreen);
// `pantalla`: a DISPLAY to name instead. A session folder of its own, so that
// no other instance of the program counts as the first.
TSalida SinPantalla(const QStringList& argumentos, const QString& pantalla = QString()) {
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) entorno.remove(v);
    if (!pantalla.isEmpty()) entorno.insert(QStringLiteral("DISPLAY"), pantalla);
    const std::string sesion = testsupport::NewTempPath("-sesion");
    std::filesystem::create_directories(sesion);
    std::filesystem::permissions(sesion, std::filesystem::perms::owner_all);
    entorno.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(sesion));
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.start(SHOPBRIDGE_GUI_EXE, argumentos);
    TSalida r;
    // No time limit of its own: a program that hangs is the test's timeout.
    if (!p.waitForFinished(-1)) return r;
    r.codigo = p.exitCode();
    r.estado = p.exitStatus();
    r.salida = p.readAllStandardOutput().toStdString();
    r.errores = p.readAllStandardError().toStdString();
    return r;
}

}  // namespace

TEST(LineaOrdenes, HelpAndVersionWithoutADisplay) {
    struct Caso {
        const char* argumento;
        std::string texto;
    };
    const std::vector<Caso> casos = {
        {"--help", "Uso: ShopSyncGui [--mostrar]"},
        {"--version", "Tendalia (ShopSyncGui) " + os::VersionText(os::OwnVersionInfo().fileVersion) + "\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.argumento);
        const TSalida r = SinPantalla({QString::fromLatin1(c.argumento)});
        EXPECT_EQ(r.estado, QProcess::NormalExit) << r.errores;
        EXPECT_EQ(r.codigo, 0) << r.errores;
        EXPECT_THAT(r.salida, HasSubstr(c.texto));
        EXPECT_EQ(r.errores, "");
    }
}

// Any other start without a display (the window asked for, a switch the
// program does not know, or a display named that is not there) says why it
// cannot open and ends with status 1, instead of Qt's abort.
TEST(LineaOrdenes, AStartWithoutADisplaySaysSoAndFails) {
    struct Caso {
        const char* nombre;
        QStringList argumentos;
        QString pantalla;
    };
    const std::vector<Caso> casos = {
        {"--mostrar", {QStringLiteral("--mostrar")}, {}},
        {"an unknown switch", {QStringLiteral("--no-existe")}, {}},
        {"no switch", {}, {}},
        {"a display that is not there", {QStringLiteral("--mostrar")}, QStringLiteral(":9999")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const TSalida r = SinPantalla(c.argumentos, c.pantalla);
        EXPECT_EQ(r.estado, QProcess::NormalExit) << r.errores;
        EXPECT_EQ(r.codigo, 1) << r.errores;
        EXPECT_THAT(r.errores, HasSubstr("ShopSyncGui: no se puede abrir la ventana de Tendalia: no hay una sesión "
                                         "gráfica con la que conectar"));
    }
}
