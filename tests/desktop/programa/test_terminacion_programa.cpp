// The real ShopSyncGui, under the offscreen platform, asked to end (SIGTERM)
// while it waits for a server that accepted a request and does not answer:
// the update check it makes by itself after its start. The wait ends as by
// "Cancelar" and the program exits, instead of staying inside the request
// until its time-out (set here far beyond the test's wait for the exit);
// started again, it is a new program, not the old one still waiting.
#include <gtest/gtest.h>

#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/desktop/ComunEscritorio.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/ServidorActualizacionesStandIn.h"
#include "tests/support/TestPki.h"
#include "tests/support/TiendaRetenida.h"

namespace prueba_terminacion_programa {

QProcessEnvironment Entorno(const std::string& sesion) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(sesion));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return e;
}

TEST(ProgramaEnEspera, SigtermDuringAHeldRequestEndsTheProgramAndANewStartIsANewProgram) {
    comunescritorio::Aplicacion();
    instalacion::TInstalacion inst;
    instalacion::TBDSistema sistema;
    inst.Ini(instalacion::IniConBases("", sistema.carpeta));
    inst.IniERP("QUIL", instalacion::kIniERP);
    testsupport::ServidorActualizacionesStandIn servidor;
    servidor.Programa("QSYN", {{"codigo", "7"}, {"nombre", "Tendalia"}, {"descripcion", "Conector"}});
    testsupport::TestPki pki;
    net::HttpServer::Options tls;
    tls.certFile = pki.serverCert;
    tls.keyFile = pki.serverKey;
    TTiendaRetenida retenida(servidor.BaseUrl(), tls, servidor.CaFile());
    const std::string base = retenida.BaseUrl();
    const std::string puerto = base.substr(base.rfind(':') + 1);
    instalacion::Escribir(inst.programa + "/zema.ini",
                          "[Server]\nHostName=127.0.0.1\nPort=" + puerto + "\nURL=" + base +
                              "/datasnap/rest/TZEMA/IsAlive\nFicheroCA=" + pki.caCert +
                              "\nCommunicationTimeout=600000\n");
    retenida.Retener("POST", "/datasnap/rest/TZEMA/Get");

    const std::string sesion = testsupport::NewTempPath("-sesion");
    std::filesystem::create_directories(sesion);
    std::filesystem::permissions(sesion, std::filesystem::perms::owner_all);
    QProcess programa;
    programa.setProcessEnvironment(Entorno(sesion));
    programa.start(SHOPBRIDGE_GUI_EXE, {});
    ASSERT_TRUE(programa.waitForStarted(60000));
    // The check starts at a tick of the program's own timer.
    const bool retenida_ = retenida.EsperarRetenida(std::chrono::seconds(240));
    if (!retenida_) {
        programa.kill();
        programa.waitForFinished(60000);
        FAIL() << "the program never asked the update server: "
               << programa.readAllStandardError().toStdString();
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(programa.processId()), SIGTERM), 0);
    // The test's wait for the exit (the held request's own limit is 600 s).
    const bool terminado = programa.waitForFinished(60000);
    if (!terminado) programa.kill();
    ASSERT_TRUE(terminado);
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0);

    // Started again, it is the first instance of the session: it stays
    // (a second instance would hand over to the old one and end at once).
    retenida.Soltar();
    QProcess otra;
    otra.setProcessEnvironment(Entorno(sesion));
    otra.start(SHOPBRIDGE_GUI_EXE, {});
    ASSERT_TRUE(otra.waitForStarted(60000));
    EXPECT_TRUE(comunescritorio::Esperar(
        [&] { return std::filesystem::exists(sesion + "/ShopSyncGui.socket"); }, 120000));
    EXPECT_EQ(otra.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(otra.processId()), SIGTERM);
    EXPECT_TRUE(otra.waitForFinished(60000));
}

}  // namespace prueba_terminacion_programa
