// ShopSyncGui's --help and --version on a machine without a display: they
// are answered before the window system is asked for, so a terminal without
// a graphical session gets the text and a success instead of Qt's abort.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "platform/os/FileVersion.h"

using ::testing::HasSubstr;

namespace {

struct TSalida {
    int codigo = -1;
    QProcess::ExitStatus estado = QProcess::CrashExit;
    std::string salida;
    std::string errores;
};

// The program run with no display at all: no DISPLAY, no WAYLAND_DISPLAY,
// no QT_QPA_PLATFORM (which the desktop tests otherwise set to offscreen).
TSalida SinPantalla(const QStringList& argumentos) {
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) entorno.remove(v);
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.start(SHOPBRIDGE_GUI_EXE, argumentos);
    TSalida r;
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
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
