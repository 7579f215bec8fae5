// ShopSyncGui: the administrator's desktop program. One instance per user
// session; a later start brings the running one's window to the front and
// ends at once, without a display, a data module or a database. --help and
// --version are answered before anything else, without a display either;
// any other start without a display ends with a message and status 1.
#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>

#include "desktop/main/AppVersionInfo.h"
#include "desktop/update/ComprobacionActualizacionServidor.h"
#include "desktop/main/ControlServicioSistema.h"
#include "desktop/main/DatosSplash.h"
#include "desktop/main/FPrestaShopInterface.h"
#include "desktop/dialogs/FSeleccionarDesglose.h"
#include "desktop/main/FSplash.h"
#include "desktop/main/InstanciaUnica.h"
#include "desktop/main/ReporterQt.h"
#include "platform/os/FileVersion.h"
#include "desktop/main/SenalesTerminacion.h"
#include "desktop/programa/RegistroVentanas.h"
#include "desktop/update/VerificadorFirmaOpenSSL.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/MotorInstalado.h"
#include "shopdata/PrestaShopServerData.h"
#include "desktop/dialogs/CajaMensaje.h"
#include "desktop/window/EsperaCancelable.h"
#include "desktop/window/ProcesoMensajes.h"
#include "desktop/window/TraduccionQt.h"

namespace {
// --help and --version: answered on the standard output, before the window
// system (which aborts without a display) is asked for. -1 for a start.
int Informacion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << "Uso: ShopSyncGui [--mostrar]\n"
                         "Tendalia: configura y vigila el servicio que conecta Quilto ERP con las tiendas online.\n"
                         "  --mostrar   abre la ventana principal (sin él, arranca en el área de notificación,\n"
                         "              o minimizado donde no la hay)\n"
                         "  --help      muestra esta ayuda\n"
                         "  --version   muestra la versión del programa\n";
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "Tendalia (ShopSyncGui) " << os::VersionText(os::OwnVersionInfo().fileVersion) << "\n";
            return 0;
        }
    }
    return -1;
}

// Qt ends the program with an abort when it finds no display to open the
// window on (none named, or none that answers). While the application object
// is made, that end is a plain message and exit status 1 instead.
QtMessageHandler gManejadorQt = nullptr;

void SinPantalla(QtMsgType tipo, const QMessageLogContext& contexto, const QString& mensaje) {
    if (tipo != QtFatalMsg) {
        if (gManejadorQt)
            gManejadorQt(tipo, contexto, mensaje);
        else
            std::cerr << mensaje.toStdString() << "\n";
        return;
    }
    std::cerr << "ShopSyncGui: no se puede abrir la ventana de Tendalia: no hay una sesión gráfica con la que "
                 "conectar (DISPLAY o WAYLAND_DISPLAY). Ábralo desde el escritorio; ShopSyncGui --help muestra "
                 "las opciones.\n";
    std::cerr.flush();
    std::_Exit(1);
}
}  // namespace

int main(int argc, char** argv) {
    if (const int codigo = Informacion(argc, argv); codigo >= 0) return codigo;
    TMotorInstalado::Preparar();
    TInstanciaUnica instancia;
    if (!instancia.Adquirir()) {
        instancia.AvisarPrimera(800);
        return 0;
    }
    bool mostrar = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--mostrar") == 0) mostrar = true;

    gManejadorQt = qInstallMessageHandler(&SinPantalla);
    QApplication app(argc, argv);
    qInstallMessageHandler(gManejadorQt);
    QApplication::setApplicationName(QStringLiteral("Tendalia"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tendalia"));
    QApplication::setQuitOnLastWindowClosed(false);
    // A Spanish program: Qt's own buttons and dialogs speak Spanish too.
    TTraduccionQt traduccion;
    instancia.Escuchar();

    TReporterQt reporter;
    rtl::SetReporter(&reporter);
    rtl::SetProcessMessagesHook(&ProcesoMensajes::Procesar);
    int codigo = 0;
    try {
        TPrestaShopServerData dm(TTipoPrograma::Escritorio);
        TControlServicioSistema servicio(dm);
        // Serving an order line that needs a variant choice asks the user here.
        FSeleccionarDesglose::Instalar(dm.FRutaDatos);
        // The update check and the installer's signature check outlive the
        // window that uses them.
        TComprobacionActualizacionServidor comprobacion(dm.FCarpetaPrograma, dm.FCodigoAplicacion);
        TVerificadorFirmaOpenSSL verificador(dm.FCarpetaPrograma);
        TFPrestaShopInterface ventana(dm, servicio);
        RegistroVentanas::Registrar(ventana, dm);
        ventana.Controlador().SetComprobacionActualizacion(&comprobacion);
        ventana.Controlador().SetVerificadorFirma(&verificador);
        TAppVersionInfo version;
        version.SetEnabled(true);
        TFSplash splash(TDatosSplash::Leer(version, servicio.Version()));
        ventana.SetSplash(&splash);
        QObject::connect(&instancia, &TInstanciaUnica::Levantar, &ventana, &TFPrestaShopInterface::Levantar);
        TSenalesTerminacion senales;
        QObject::connect(&senales, &TSenalesTerminacion::Terminar, &ventana, &TFPrestaShopInterface::Salir);
        // The end of the session ends the program as a termination signal
        // does, the waits for a shop under way included.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &ventana, [&ventana](QSessionManager&) {
            TEsperaCancelable::CancelarTodas();
            ventana.Salir();
        });
        ventana.Arrancar(mostrar);
        codigo = app.exec();
    } catch (const std::exception& e) {
        // A start-up that failed is no success: the box says why, the exit
        // code says it failed.
        std::cerr << "ShopSyncGui: " << e.what() << "\n";
        TCajaMensaje::Error(nullptr, QStringLiteral("Tendalia"), e.what());
        codigo = 1;
    }
    rtl::SetProcessMessagesHook(nullptr);
    rtl::SetReporter(nullptr);
    return codigo;
}
