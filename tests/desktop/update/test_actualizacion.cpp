// The update check against the stand-in update server: the probe and its
// memory, the settings of "zema.ini", the check's lines, the silent download
// with its report and "Lastcheck", and the installer run by the main window
// only when its detached signature verifies against the installed key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "desktop/update/Actualizacion.h"
#include "desktop/update/ClienteActualizaciones.h"
#include "desktop/update/ComprobacionActualizacion.h"
#include "desktop/update/ControladorActualizar.h"
#include "desktop/main/ControladorPrincipal.h"
#include "desktop/update/VerificadorFirmaOpenSSL.h"
#include "platform/rtl/IniFile.h"
#include "shopdata/PrestaShopServerData.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/ServidorActualizacionesStandIn.h"
#include "tests/support/TestPki.h"
#include "tests/support/TiendaRetenida.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace prueba_actualizacion {

namespace fs = std::filesystem;

// The expected names fix the rule: keep what follows the last separator of the address, drop query
// and fragment, and put the version before the extension. For "..%2F..\evil.sh" both the encoded
// slash and the backslash count as separators, so only "evil.sh" is left and the name can be
// joined to the download folder without leading out of it. A doubled ".exe.exe" counts as one
// extension.
TEST(Actualizacion, FileNameOfTheInstaller) {
    struct Caso {
        const char* url;
        const char* nombre;
    } casos[] = {
        {"https://h/descargas/Setup.exe", "Setup 2.4.1.1.exe"},
        {"https://h/descargas/Setup", "Setup 2.4.1.1"},
        {"https://h/descargas/a.exe.exe", "a 2.4.1.1.exe"},
        {"https://h/d/Setup.sh?token=1#x", "Setup 2.4.1.1.sh"},
        {"https://h/d/..%2F..\\evil.sh", "evil 2.4.1.1.sh"},
    };
    for (const auto& k : casos) EXPECT_EQ(TActualizacion::NombreFichero(k.url, TVersion(2, 4, 1, 1)), k.nombre) << k.url;
}

// The rate is bytes over whole seconds, shown in the largest unit that fits: 3145728 bytes in 2 s
// are 1572864 a second, over 1048576 that is "1.50  MB/s". The limits differ: 1024 a second
// already reads as KB, while exactly 1048576 stays at "1024.00  KB/s". The two spaces before the
// unit belong to the text.
TEST(Actualizacion, RateText) {
    struct Caso {
        std::uint64_t bytes, segundos;
        const char* texto;
    } casos[] = {
        {3145728, 2, "1.50  MB/s"},
        {2048, 2, "1.00  KB/s"},
        {1000, 1, "1000.00  bytes/s"},
        {1048576, 1, "1024.00  KB/s"},  // "above" 1 MB/s only
        {1023, 1, "1023.00  bytes/s"},
        {5000, 0, ""},                  // before the first whole second
    };
    for (const auto& k : casos) EXPECT_EQ(TActualizacion::TextoVelocidad(k.bytes, k.segundos), k.texto) << k.bytes;
}

// A missing file is valid and leaves the defaults, while a value present but malformed refuses the
// whole file. With only a host given, the probe address is built from it on port 8081, which is
// independent of the port 2112 kept in `puerto`.
TEST(Actualizacion, SettingsOfTheUpdateServerAreCheckedBeforeUse) {
    struct Caso {
        const char* nombre;
        const char* zema;  // nullptr: no file
        bool valido;
        // Compared only in the accepted rows, like `sonda`; the loop goes on to the next case
        // before reaching them when the file is refused.
        int puerto;
        const char* sonda;
    } casos[] = {
        {"no file", nullptr, true, 2112, ""},
        {"host only", "[Server]\nHostName=act.example\n", true, 2112,
         "https://act.example:8081/datasnap/rest/TZEMA/IsAlive"},
        {"port and probe", "[Server]\nHostName=act.example\nPort=8443\nURL=https://act.example/vivo\n", true, 8443,
         "https://act.example/vivo"},
        {"host with a path", "[Server]\nHostName=act.example/x@y\n", false, 2112, ""},
        {"port not a number", "[Server]\nHostName=act.example\nPort=21a\n", false, 2112, ""},
        {"port out of range", "[Server]\nHostName=act.example\nPort=70000\n", false, 2112, ""},
        {"time-out not a number", "[Server]\nHostName=act.example\nConnectTimeout=-5\n", false, 2112, ""},
        {"probe over http", "[Server]\nHostName=act.example\nURL=http://act.example/vivo\n", false, 2112, ""},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        // The trailing slash is needed: folder and file name are joined as plain text, here and
        // wherever a program folder is passed on.
        const std::string carpeta = testsupport::NewTempPath("-zema") + "/";
        fs::create_directories(carpeta);
        if (k.zema) instalacion::Escribir(carpeta + "zema.ini", k.zema);
        TClienteActualizaciones::TAjustes a;
        // LeerAjustes returns the reason for refusing the file, so an empty text means accepted.
        EXPECT_EQ(TClienteActualizaciones::LeerAjustes(carpeta + "zema.ini", a).empty(), k.valido);
        if (!k.valido) {
            // The same refusal has to reach whoever uses the client: Conectar must throw instead
            // of going on with the defaults.
            TClienteActualizaciones c(carpeta);
            try {
                c.Conectar();
                ADD_FAILURE() << "accepted";
            } catch (const std::exception& e) {
                EXPECT_THAT(e.what(), HasSubstr("Error abriendo conexión remota:\r\n"));
            }
            continue;
        }
        EXPECT_EQ(a.puerto, k.puerto);
        EXPECT_EQ(a.sonda, k.sonda);
        // None of the accepted rows sets a time-out, so 2000 and 3000 ms are the defaults.
        EXPECT_EQ(a.conexionMs, 2000);
        EXPECT_EQ(a.comunicacionMs, 3000);
    }
}

// A test key pair and the signature of a file, as the maker signs.
struct TFirmante {
    // Each signer makes a new key, so a signature made by one environment does not verify with the
    // public key written by another.
    TFirmante() {
        clave = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        EXPECT_NE(clave, nullptr);
    }
    // The signer owns the key through a plain pointer, so it is used in place as a member and not
    // copied. EVP_PKEY_free accepts a null pointer, which covers a key generation that failed.
    ~TFirmante() { EVP_PKEY_free(clave); }
    void EscribirPublica(const std::string& ruta) const {
        BIO* b = BIO_new_file(ruta.c_str(), "w");
        // ASSERT_NE returns from the function it stands in, so it needs one returning void; it
        // leaves this method only, and the calling test goes on.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(PEM_write_bio_PUBKEY(b, clave), 1);
        // Freeing the BIO closes the file and writes out what is buffered; the key must not be
        // read before this.
        BIO_free(b);
    }
    std::string Firmar(const std::string& datos) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t n = 0;
        // No digest is named because Ed25519 does its own hashing: OpenSSL takes the message in a
        // single EVP_DigestSign call, without updates in between.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, clave);
        // With no output buffer the call only reports the size needed, 64 bytes for Ed25519; the
        // second call fills a buffer of that size.
        EVP_DigestSign(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(datos.data()), datos.size());
        std::string firma(n, '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(firma.data()), &n,
                       reinterpret_cast<const unsigned char*>(datos.data()), datos.size());
        EVP_MD_CTX_free(ctx);
        // The second call sets `n` to the bytes really written, and the text is cut to that
        // length.
        firma.resize(n);
        return firma;
    }
    EVP_PKEY* clave = nullptr;
};

// Takes the place of the update window: it stores what the controller shows, so that a test can
// compare it afterwards, and answers the question at once with `respuesta`. Its counters tell
// whether the progress row was opened and closed and whether the window was asked to close.
struct TVentanaActualizarFalsa : TInterfazActualizar {
    std::vector<std::string> lineas;  // "<kind> <text>", the time left out
    std::vector<std::string> preguntas;
    // With 6 the pre-check of the silent test reports that there is something to download; the
    // case "the user says no" answers 7.
    int respuesta = 6;
    int cierres = 0;
    int inicios = 0, fines = 0;
    std::uint64_t recibidos = 0;

    // Clearing is part of the contract: the lines a test compares are those added since the last
    // clearing.
    void LimpiarEstado() override { lineas.clear(); }
    void AgregarEstado(const std::string& hora, const std::string& texto, int tipo) override {
        // A time comes with every kind except -1, the detail line that belongs to the line above
        // it. Both directions are checked: a -1 line with a time fails, and so does another kind
        // without one.
        EXPECT_EQ(hora.empty(), tipo == -1) << texto;
        lineas.push_back(std::to_string(tipo) + " " + texto);
    }
    int PreguntarNovedades(const TActualizacion&, const std::string& mensaje, const std::string& titulo) override {
        EXPECT_EQ(titulo, "Actualizaciones Varnelia");
        preguntas.push_back(mensaje);
        return respuesta;
    }
    void InicioDescarga(std::uint64_t) override { ++inicios; }
    // The count is replaced and not added up, because each notice carries the total received so
    // far; at the end of a full download it equals the file's size.
    void AvanceDescarga(std::uint64_t r, const std::string&) override {
        recibidos = r;
        // Runs inside the progress notice, while the transfer is still under way, which lets a
        // test cancel in the middle of it.
        if (alAvanzar) alAvanzar();
    }
    // Empty unless a test sets it, hence the check before the call: calling an empty std::function
    // throws.
    std::function<void()> alAvanzar;
    void FinDescarga() override { ++fines; }
    void CerrarConExito() override { ++cierres; }
    void ProcesarMensajes() override {}
};

// A program folder with "zema.ini" pointing at the stand-in server, which
// offers QSYN in the version given, with the installer (a script that
// writes a marker) and its signature.
struct TEntornoActualizacion {
    explicit TEntornoActualizacion(TVersion ofrecida = TVersion(9, 9, 9, 9)) {
        carpeta = testsupport::NewTempPath("-programa") + "/";
        fs::create_directories(carpeta);
        instalacion::Escribir(carpeta + "zema.ini", servidor.Zema());
        // The signature verifier is later given this same folder and looks for the key under this
        // name.
        firmante.EscribirPublica(carpeta + "actualizaciones.pem");
        marca = testsupport::NewTempPath("-marca");
        // The marker file is the proof that the installer ran: nothing else creates it. The single
        // quotes keep the path as one word for the shell.
        instalador = "#!/bin/sh\necho instalado > '" + marca + "'\n";
        servidor.Programa("QSYN", {{"codigo", "7"}, {"nombre", "Tendalia"}, {"descripcion", "Conector"}});
        servidor.Actualizacion(
            "QSYN", {{"fecha", "17/12/2026 10:00:00"},
                     {"urlInstalacion", servidor.BaseUrl() + "/descargas/Setup.sh"},
                     {"urlInstruccionesInstalacion", servidor.BaseUrl() + "/novedades.html"},
                     {"major", std::to_string(ofrecida.FMayor)},
                     {"minor", std::to_string(ofrecida.FMenor)},
                     {"release", std::to_string(ofrecida.FRelease)},
                     {"build", std::to_string(ofrecida.FCompilacion)}});
        servidor.Fichero("Setup.sh", instalador);
        // The signature covers the content as it is now. A test that later replaces "Setup.sh"
        // alone leaves a signature that no longer matches, and that is how the tampered case is
        // made.
        servidor.Fichero("Setup.sh.sig", firmante.Firmar(instalador));
        ini = std::make_unique<rtl::IniFile>(testsupport::NewTempPath(".ini"));
    }

    testsupport::ServidorActualizacionesStandIn servidor;
    TFirmante firmante;
    std::string carpeta, marca, instalador;
    std::unique_ptr<rtl::IniFile> ini;
    TVentanaActualizarFalsa ui;
    // Receives the path of the installer once it is saved and stays empty when the download fails.
    // The controller writes it here, so the environment must outlive the controller.
    std::string destino;
};

TEST(ComprobarActualizaciones, ASilentCheckDownloadsTheNewerVersionAndReportsIt) {
    instalacion::Raiz();
    TEntornoActualizacion e;
    TClienteActualizaciones cliente(e.carpeta);
    auto c = std::make_unique<TControladorActualizar>(e.ui, cliente, e.ini.get(), e.destino, "QSYN",
                                                      TVersion(2, 4, 1, 7), "QSYN");
    c->SetSilencioso(true);
    // The pre-check asks once; the window then downloads without asking.
    ASSERT_TRUE(c->ComprobacionPrevia());
    // The pre-check has put its question by now; the count must still be one after the check,
    // which shows that the silent download does not ask again.
    ASSERT_EQ(e.ui.preguntas.size(), 1u);
    EXPECT_EQ(e.ui.preguntas[0], TControladorActualizar::Pregunta("Tendalia", TVersion(9, 9, 9, 9)));
    c->ComprobarActualizaciones();
    EXPECT_EQ(e.ui.preguntas.size(), 1u);
    EXPECT_THAT(e.ui.lineas,
                ElementsAre("0 Comprobando conexión a Internet ...", "0 Conectando con el servicio web Z.E.M.A. Cloud ...",
                            "0 Buscando actualizaciones disponibles para Tendalia ...", "4 Última versión disponible:",
                            "-1 Tendalia 9.9.9.9", "5 Descargando actualización: " + e.servidor.BaseUrl() +
                                                        "/descargas/Setup.sh",
                            "0 Descarga completa"));
    const std::string esperado = TActualizacion::CarpetaDescargas("QSYN") + "Setup 9.9.9.9.sh";
    EXPECT_THAT(esperado, HasSubstr("/Varnelia/VXUpdates/QSYN/"));
    EXPECT_EQ(e.destino, esperado);
    EXPECT_EQ(instalacion::Leer(esperado), e.instalador);
    EXPECT_TRUE(fs::exists(esperado + ".sig"));
    EXPECT_EQ(e.ui.cierres, 1);
    EXPECT_EQ(e.ui.inicios, 1);
    EXPECT_EQ(e.ui.fines, 1);
    // The last progress notice must carry the full size, so the end of the transfer is reported
    // too and not only its middle.
    EXPECT_EQ(e.ui.recibidos, e.instalador.size());
    const auto registros = e.servidor.Registros();
    ASSERT_EQ(registros.size(), 1u);
    // The single report to the server has the machine in field 0, the action with the installer's
    // address in field 2 and "0" in field 3.
    EXPECT_EQ(registros[0][0], TControladorActualizar::NombreMaquina());
    EXPECT_EQ(registros[0][2], "sendUpdate::" + e.servidor.BaseUrl() + "/descargas/Setup.sh");
    EXPECT_EQ(registros[0][3], "0");
    EXPECT_FALSE(e.ini->ReadString("QSYN", "Lastcheck", "").empty());
    // Two checks within 15 minutes made one probe request.
    EXPECT_EQ(e.servidor.Sondeos(), 1);
}

TEST(ComprobarActualizaciones, OutcomesOfACheck) {
    instalacion::Raiz();
    struct Caso {
        const char* nombre;
        TVersion ofrecida;
        bool sondaCaida;
        int respuesta;  // of the release-notes dialog
        std::vector<std::string> lineas;
        // Whether "Lastcheck" is written. A check that got its answer from the server counts even
        // when the user declines; one stopped by the dead probe does not.
        bool lastcheck;
    } casos[] = {
        {"equal version", TVersion(2, 4, 1, 7), false, 6,
         {"0 Comprobando conexión a Internet ...", "0 Conectando con el servicio web Z.E.M.A. Cloud ...",
          "0 Buscando actualizaciones disponibles para Tendalia ...", "0 La aplicación está al día:",
          "-1 No hay actualizaciones más recientes"},
         true},
        {"dead probe", TVersion(9, 9, 9, 9), true, 6,
         {"0 Comprobando conexión a Internet ...",
          "1 ¡No se puede conectar con el servicio de actualizaciones Z.E.M.A.!"},
         false},
        {"the user says no", TVersion(9, 9, 9, 9), false, 7,
         {"0 Comprobando conexión a Internet ...", "0 Conectando con el servicio web Z.E.M.A. Cloud ...",
          "0 Buscando actualizaciones disponibles para Tendalia ...", "4 Última versión disponible:",
          "-1 Tendalia 9.9.9.9"},
         true},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        TEntornoActualizacion e(k.ofrecida);
        e.servidor.SondaCaida(k.sondaCaida);
        e.ui.respuesta = k.respuesta;
        TClienteActualizaciones cliente(e.carpeta);
        TControladorActualizar c(e.ui, cliente, e.ini.get(), e.destino, "QSYN", TVersion(2, 4, 1, 7), "QSYN");
        c.ComprobarActualizaciones();
        EXPECT_EQ(e.ui.lineas, k.lineas);
        EXPECT_EQ(e.ini->ReadString("QSYN", "Lastcheck", "").empty(), !k.lastcheck);
        EXPECT_TRUE(e.destino.empty());
        EXPECT_TRUE(e.servidor.Registros().empty());
        EXPECT_EQ(e.ui.cierres, 0);
        // A dead probe was tried twice, and that "no" is kept for 15 minutes.
        if (k.sondaCaida) {
            EXPECT_EQ(e.servidor.Sondeos(), 2);
            // The server is up again, yet the client still answers no and the count stays at 2:
            // the remembered answer is used without a new request.
            e.servidor.SondaCaida(false);
            EXPECT_FALSE(cliente.ServidorDisponible());
            EXPECT_EQ(e.servidor.Sondeos(), 2);
        }
    }
}

TEST(ComprobarActualizaciones, ACancelledDownloadSavesNothingAndReportsNothing) {
    instalacion::Raiz();
    TEntornoActualizacion e;
    // Four megabytes in place of the short script, so that the transfer is still running when the
    // first progress notice cancels it.
    e.servidor.Fichero("Setup.sh", std::string(4 * 1024 * 1024, '#'));
    const std::string objetivo = TActualizacion::CarpetaDescargas("QSYN") + "Setup 9.9.9.9.sh";
    // This folder is shared with the other tests that save the same name; a file left by one of
    // them would make the check for its absence fail. Removing a file that is not there is no
    // error.
    fs::remove(objetivo);
    TClienteActualizaciones cliente(e.carpeta);
    TControladorActualizar c(e.ui, cliente, e.ini.get(), e.destino, "QSYN", TVersion(2, 4, 1, 7), "QSYN");
    c.SetSilencioso(true);
    e.ui.alAvanzar = [&] { c.Cancelar(); };
    c.ComprobarActualizaciones();
    EXPECT_THAT(e.ui.lineas, Contains("1 Descarga cancelada"));
    EXPECT_TRUE(e.destino.empty());
    EXPECT_FALSE(fs::exists(objetivo));
    EXPECT_TRUE(e.servidor.Registros().empty());
    EXPECT_EQ(e.ui.cierres, 0);
    EXPECT_EQ(e.ui.fines, 1);  // the progress row went
}

TEST(ComprobarActualizaciones, TheProbeIsAskedAgainAfterFifteenWholeMinutes) {
    instalacion::Raiz();
    TEntornoActualizacion e;
    rtl::TDateTime ahora = rtl::EncodeDateTime(2026, 12, 17, 10, 0, 0, 0);
    // The client reads its clock through this function, and the variable is captured by reference:
    // moving `ahora` moves the client's time, so the test does not sleep.
    TClienteActualizaciones cliente(e.carpeta, [&] { return ahora; });
    EXPECT_TRUE(cliente.ServidorDisponible());
    ahora = rtl::IncMinute(ahora, 14);
    EXPECT_TRUE(cliente.ServidorDisponible());
    EXPECT_EQ(e.servidor.Sondeos(), 1);
    // It is now 10:15, fifteen minutes after the probe at 10:00. The question at 10:14 did not
    // renew the memory; had it done so, only one minute would have passed and the count would stay
    // at 1.
    ahora = rtl::IncMinute(ahora, 1);
    EXPECT_TRUE(cliente.ServidorDisponible());
    EXPECT_EQ(e.servidor.Sondeos(), 2);
}

TEST(ComprobarActualizaciones, TheCheckAtStartOptionIsWrittenOnlyByTheAdministrator) {
    instalacion::Raiz();
    TEntornoActualizacion e;
    TClienteActualizaciones cliente(e.carpeta);
    // Unticked, and the last check long ago: it stays unticked.
    e.ini->WriteBool("General", "QSYN", false);
    // An old date is the tempting case: creating the controller must not tick the box because the
    // last check is far back. The stored "0" is read again below to show that it was not
    // rewritten.
    e.ini->WriteString("QSYN", "Lastcheck", "01/01/2020 10:00:00");
    TControladorActualizar c(e.ui, cliente, e.ini.get(), e.destino, "QSYN", TVersion(2, 4, 1, 7), "QSYN");
    EXPECT_TRUE(c.CasillaVisible());
    EXPECT_FALSE(c.CasillaInicial());
    EXPECT_EQ(e.ini->ReadString("General", "QSYN", ""), "0");
    c.MarcarComprobarAlIniciar(true);
    // The default passed is false, so a true can only come from the file: the mark is stored at
    // once, without closing the window.
    EXPECT_TRUE(e.ini->ReadBool("General", "QSYN", false));
    // Without a settings file the box is hidden.
    TControladorActualizar sin(e.ui, cliente, nullptr, e.destino, "QSYN", TVersion(2, 4, 1, 7), "QSYN");
    EXPECT_FALSE(sin.CasillaVisible());
}

// The main window's check handing back the installer it downloaded.
struct TComprobacionDescarga : TComprobacionActualizacion {
    std::string ruta;
    // Hands over the path with no check of its own, so that whatever stops the installer in the
    // test is the main window's verification.
    std::string Comprobar(rtl::IniFile&, const std::string&, const TVersion&) override { return ruta; }
};

// Write permission for the group or for others is enough to refuse the file; read permission is
// not. So 0644 and 0600 pass, 0664 fails by the group's bit and 0646 by the others' bit.
TEST(Actualizacion, SettingsOthersMayWriteAreRefused) {
    const std::string carpeta = testsupport::NewTempPath("-zema") + "/";
    fs::create_directories(carpeta);
    const std::string ini = carpeta + "zema.ini";
    instalacion::Escribir(ini, "[Server]\nHostName=act.example\n");
    for (const auto& [modo, aceptado] : {std::pair{0644, true}, std::pair{0600, true}, std::pair{0664, false},
                                        std::pair{0646, false}, std::pair{0666, false}}) {
        // The trace shows the mode in decimal: 0664 appears as 436.
        SCOPED_TRACE(modo);
        // Replaces the whole mode, so the result does not depend on the umask the file was written
        // under.
        fs::permissions(ini, fs::perms(modo));
        TClienteActualizaciones::TAjustes a;
        const std::string error = TClienteActualizaciones::LeerAjustes(ini, a);
        EXPECT_EQ(error.empty(), aceptado) << error;
        if (aceptado) {
            EXPECT_EQ(a.host, "act.example");
            continue;
        }
        EXPECT_THAT(error, HasSubstr("otros usuarios del equipo pueden modificar el fichero zema.ini"));
        EXPECT_THAT(error, HasSubstr("chmod go-w " + ini));
        // A refused file leaves the settings unfilled, even though its host line is well formed.
        EXPECT_TRUE(a.host.empty());
        TClienteActualizaciones c(carpeta);
        try {
            c.Conectar();
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr("Error abriendo conexión remota:\r\n"));
        }
        // Nothing is asked of a server such a file names.
        EXPECT_FALSE(c.ServidorDisponible());
        EXPECT_EQ(c.Sondeos(), 0);
    }
}

// The scheme is compared without regard to case and the address is handed back as written, "HTTPS"
// included. An address with a space in it or with no host after the scheme gives no link, although
// it begins with https.
TEST(Actualizacion, ReleaseNotesOpenOnlyOverHttps) {
    struct Caso {
        const char* url;
        bool enlace;
    } casos[] = {
        {"https://act.example/novedades.html", true},
        {"HTTPS://act.example/novedades.html", true},
        {"http://act.example/novedades.html", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://act.example/a b", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.url);
        TActualizacion a;
        a.urlInstruccionesInstalacion = k.url;
        EXPECT_EQ(a.EnlaceNovedades(), k.enlace ? std::string(k.url) : std::string());
    }
}

// A redirect is no download: with redirects off, the answer 302 (and its
// page) of the installer's address ends in an error; nothing is saved and
// the server is not told the update was delivered.
TEST(ComprobarActualizaciones, ARedirectIsNoDownload) {
    instalacion::Raiz();
    struct Caso {
        const char* nombre;
        const char* redirigido;
        // The signature is requested after the installer has been saved, so a redirect of the
        // signature leaves the installer on disk, while a redirect of the installer leaves
        // nothing.
        bool instalador;  // saved
    } casos[] = {
        {"the installer", "Setup.sh", false},
        {"its signature", "Setup.sh.sig", true},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        TEntornoActualizacion e;
        e.servidor.Redirigir(k.redirigido, e.servidor.BaseUrl() + "/descargas/otro.sh");
        // A folder of its own for each case, so no file of an earlier download can be mistaken for
        // one saved here.
        const std::string carpeta = testsupport::NewTempPath("-descargas") + "/";
        const std::string objetivo = carpeta + "Setup 9.9.9.9.sh";
        TClienteActualizaciones cliente(e.carpeta);
        TControladorActualizar c(e.ui, cliente, e.ini.get(), e.destino, "QSYN", TVersion(2, 4, 1, 7), "QSYN");
        c.SetCarpetaDescargas(carpeta);
        c.SetSilencioso(true);
        c.ComprobarActualizaciones();
        // Kind -1: the reason comes as a detail line under the error line, and it names the
        // address that was redirected.
        const std::string motivo = "-1 el servidor ha respondido 302 en lugar de 200 a " + e.servidor.BaseUrl() +
                                   "/descargas/" + k.redirigido;
        EXPECT_THAT(e.ui.lineas, Contains(motivo));
        EXPECT_FALSE(fs::exists(objetivo + ".sig"));
        if (k.instalador) {
            EXPECT_THAT(e.ui.lineas, Contains("1 No se ha podido descargar la firma del instalador:"));
            EXPECT_EQ(instalacion::Leer(objetivo), e.instalador);
            continue;
        }
        EXPECT_THAT(e.ui.lineas, Contains("1 Error descargando actualización:"));
        EXPECT_THAT(e.ui.lineas, testing::Not(Contains("0 Descarga completa")));
        EXPECT_TRUE(e.destino.empty());
        EXPECT_FALSE(fs::exists(objetivo));
        EXPECT_TRUE(e.servidor.Registros().empty());
        EXPECT_EQ(e.ui.cierres, 0);
    }
}

// The download folder is this user's alone, made so whatever the umask,
// and refused when others may write it; the temporary file is made new,
// never written through a link planted in its place.
TEST(ComprobarActualizaciones, TheDownloadFolderIsPrivateAndNoLinkIsWrittenThrough) {
    instalacion::Raiz();
    // The file the planted link points to. Its text is compared after every case; a change would
    // mean that the download wrote through the link.
    const std::string victima = testsupport::NewTempPath("-victima");
    instalacion::Escribir(victima, "intacto");
    struct Caso {
        const char* nombre;
        std::function<void(const std::string&)> preparar;  // the folder's path
        const char* error;                                 // "" when the download succeeds
    } casos[] = {
        {"made under umask 000", [](const std::string&) {}, ""},
        {"a folder others may write",
         [](const std::string& c) {
             fs::create_directories(c);
             fs::permissions(c, fs::perms(0777));
         },
         "la pueden modificar otros usuarios del equipo (permisos 0777)"},
        {"a link in place of the folder",
         [](const std::string& c) {
             const std::string otra = testsupport::NewTempPath("-otra");
             fs::create_directories(otra);
             // The target is private on purpose: the folder is then refused for being a link and
             // not for its permissions.
             fs::permissions(otra, fs::perms(0700));
             // The path ends in a slash, which would name what lies inside; without it the link
             // itself takes the folder's place.
             const fs::path enlace = c.substr(0, c.size() - 1);
             fs::create_directories(enlace.parent_path());
             fs::create_directory_symlink(otra, enlace);
         },
         "no es una carpeta"},
        {"a link planted as the temporary file",
         [&victima](const std::string& c) {
             fs::create_directories(c);
             // A folder that passes its own check, so that the download gets as far as the
             // temporary file.
             fs::permissions(c, fs::perms(0700));
             fs::create_symlink(victima, c + "Setup 9.9.9.9.sh.descarga");
         },
         "no es un fichero normal"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        TEntornoActualizacion e;
        // Two levels that do not exist yet: when the case prepares nothing, the program has to
        // create both, and both are checked below.
        const std::string carpeta = testsupport::NewTempPath("-descargas") + "/sub/";
        k.preparar(carpeta);
        TClienteActualizaciones cliente(e.carpeta);
        TControladorActualizar c(e.ui, cliente, e.ini.get(), e.destino, "QSYN", TVersion(2, 4, 1, 7), "QSYN");
        c.SetCarpetaDescargas(carpeta);
        c.SetSilencioso(true);
        // With umask 0 nothing is masked, so a mode without group and other bits can only come
        // from the program. The umask belongs to the whole process, so it is put back right after
        // the check.
        const mode_t antes = ::umask(0);
        c.ComprobarActualizaciones();
        ::umask(antes);
        EXPECT_EQ(instalacion::Leer(victima), "intacto");
        if (std::string(k.error).empty()) {
            EXPECT_EQ(e.destino, carpeta + "Setup 9.9.9.9.sh");
            EXPECT_EQ(instalacion::Leer(e.destino), e.instalador);
            // The folder plus ".." is its parent, the upper of the two levels the download
            // created.
            for (const std::string& ruta : {carpeta, carpeta + "..", e.destino, e.destino + ".sig"}) {
                struct stat st {};
                ASSERT_EQ(::stat(ruta.c_str(), &st), 0) << ruta;
                // 077 covers the bits of group and others: 0700 and 0600 give 0, while 0755 would
                // give 055 and fail.
                EXPECT_EQ(st.st_mode & 077, 0u) << ruta;
            }
            EXPECT_EQ(e.servidor.Registros().size(), 1u);
            continue;
        }
        EXPECT_THAT(e.ui.lineas, Contains("1 Error descargando actualización:"));
        bool motivo = false;
        // The reason is looked for as part of a line, since the full text may hold more around it.
        for (const auto& l : e.ui.lineas) motivo = motivo || l.find(k.error) != std::string::npos;
        EXPECT_TRUE(motivo) << testing::PrintToString(e.ui.lineas);
        EXPECT_TRUE(e.destino.empty());
        EXPECT_TRUE(e.servidor.Registros().empty());
    }
}

TEST(ComprobarActualizaciones, TheInstallerRunsOnlyWhenItsSignatureVerifies) {
    comunescritorio::Aplicacion();
    struct Caso {
        const char* nombre;
        // Applied before the download, to what the server offers or to the program folder; `tras`
        // acts between the download and the verification. Rows that leave `tras` out get the one
        // that does nothing.
        std::function<void(TEntornoActualizacion&)> cambio;
        const char* motivo;  // "" when it runs
        // Applied once the installer is saved, before it is checked.
        std::function<void(TEntornoActualizacion&)> tras = [](TEntornoActualizacion&) {};
    } casos[] = {
        {"good signature", [](TEntornoActualizacion&) {}, ""},
        {"tampered installer",
         [](TEntornoActualizacion& e) { e.servidor.Fichero("Setup.sh", e.instalador + "rm -rf ~\n"); },
         "la firma del instalador no corresponde a su contenido"},
        {"no signature", [](TEntornoActualizacion& e) { e.servidor.Fichero("Setup.sh.sig", ""); },
         "el instalador no tiene firma"},
        {"no key installed", [](TEntornoActualizacion& e) { fs::remove(e.carpeta + "actualizaciones.pem"); },
         "no se encuentra la clave pública"},
        {"a key others may write", [](TEntornoActualizacion&) {},
         "otros usuarios del equipo pueden modificar la clave pública de las actualizaciones",
         [](TEntornoActualizacion& e) { fs::permissions(e.carpeta + "actualizaciones.pem", fs::perms(0666)); }},
        {"a key its group may write", [](TEntornoActualizacion&) {},
         "otros usuarios del equipo pueden modificar la clave pública de las actualizaciones",
         [](TEntornoActualizacion& e) { fs::permissions(e.carpeta + "actualizaciones.pem", fs::perms(0664)); }},
        {"a zema.ini others may write", [](TEntornoActualizacion&) {},
         "otros usuarios del equipo pueden modificar el fichero zema.ini",
         [](TEntornoActualizacion& e) { fs::permissions(e.carpeta + "zema.ini", fs::perms(0646)); }},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        instalacion::TInstalacion inst;
        inst.Ini("[PrestaShop]\n");
        TPrestaShopServerData dm(TTipoPrograma::Escritorio);
        comunescritorio::TServicioFalso servicio;
        comunescritorio::TVentanaFalsa ventana;
        TControladorPrincipal principal(dm, servicio, ventana);

        TEntornoActualizacion e;
        k.cambio(e);
        TClienteActualizaciones cliente(e.carpeta);
        TControladorActualizar c(e.ui, cliente, e.ini.get(), e.destino, "QSYN", TVersion(2, 4, 1, 7), "QSYN");
        c.SetSilencioso(true);
        c.ComprobarActualizaciones();
        // The changes made so far do not stop the download itself: the installer is saved in every
        // case, and it is running it that is refused.
        ASSERT_FALSE(e.destino.empty());
        // Changes of permissions have to wait until here. A "zema.ini" open to others before the
        // check would be refused by the client, and there would be no installer left to verify.
        k.tras(e);

        TComprobacionDescarga comprobacion;
        comprobacion.ruta = e.destino;
        TVerificadorFirmaOpenSSL verificador(e.carpeta);
        principal.SetComprobacionActualizacion(&comprobacion);
        principal.SetVerificadorFirma(&verificador);
        principal.BuscarActualizacion();
        const bool corre = std::string(k.motivo).empty();
        // The program ends to make way for the installer, so it must end once when the installer
        // runs and stay open when it is refused.
        EXPECT_EQ(ventana.terminaciones, corre ? 1 : 0);
        if (corre) {
            // The installer is a process apart and its marker may appear a little later, so the
            // test waits for it instead of looking once.
            EXPECT_TRUE(comunescritorio::Esperar([&] { return fs::exists(e.marca); }));
            EXPECT_TRUE(ventana.errores.empty());
        } else {
            // That something does not happen cannot be waited for; the pause gives a wrongly
            // started installer time to leave its marker.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_FALSE(fs::exists(e.marca));
            ASSERT_EQ(ventana.errores.size(), 1u);
            EXPECT_THAT(ventana.errores[0], HasSubstr(k.motivo));
            EXPECT_THAT(ventana.errores[0], HasSubstr("no se ejecuta"));
        }
    }
}

// A download the server accepts and holds before its first byte: the
// program's messages are processed inside an rtl::AnswerWait meanwhile
// (before, nothing turned until the first bytes came), and "Cancelar" ends
// the transfer then, while the server still holds it: nothing is saved.
struct TEsperaDescarga {
    TTiendaRetenida* retenida = nullptr;
    TControladorActualizar* c = nullptr;
    // Set the first time the hook finds the download held, so that it cancels only once.
    bool vista = false;
    // Whether an rtl::AnswerWait was open at that moment, noted before cancelling.
    bool esperando = false;
};
// The hook is a lambda without captures and finds the test's state through this pointer, which is
// null outside the test.
TEsperaDescarga* gEsperaDescarga = nullptr;

TEST(ComprobarActualizaciones, ADownloadHeldBeforeItsFirstByteWaitsAndIsCancelled) {
    instalacion::Raiz();
    TEntornoActualizacion e;
    // The download comes through a server that holds it, trusted beside the
    // update server.
    testsupport::TestPki pki;
    net::HttpServer::Options tls;
    tls.certFile = pki.serverCert;
    tls.keyFile = pki.serverKey;
    TTiendaRetenida retenida(e.servidor.BaseUrl(), tls, e.servidor.CaFile());
    const std::string cas = testsupport::NewTempPath(".pem");
    {
        std::ofstream f(cas);
        // The settings name a single CA file, so the certificates of both servers are joined in
        // one. The line break keeps the PEM blocks apart, and the end of the scope closes the file
        // before the client reads it.
        for (const std::string& ca : {e.servidor.CaFile(), pki.caCert}) f << std::ifstream(ca).rdbuf() << "\n";
    }
    std::string zema = e.servidor.Zema();
    zema.replace(zema.find(e.servidor.CaFile()), e.servidor.CaFile().size(), cas);
    instalacion::Escribir(e.carpeta + "zema.ini", zema);
    e.servidor.Actualizacion("QSYN", {{"fecha", "17/12/2026 10:00:00"},
                                      {"urlInstalacion", retenida.BaseUrl() + "/descargas/Setup.sh"},
                                      {"urlInstruccionesInstalacion", e.servidor.BaseUrl() + "/novedades.html"},
                                      {"major", "9"},
                                      {"minor", "9"},
                                      {"release", "9"},
                                      {"build", "9"}});
    const std::string objetivo = TActualizacion::CarpetaDescargas("QSYN") + "Setup 9.9.9.9.sh";
    fs::remove(objetivo);
    TClienteActualizaciones cliente(e.carpeta);
    TControladorActualizar c(e.ui, cliente, e.ini.get(), e.destino, "QSYN", TVersion(2, 4, 1, 7), "QSYN");
    c.SetSilencioso(true);
    retenida.Retener("GET", "/descargas/Setup.sh");

    TEsperaDescarga espera{&retenida, &c};
    gEsperaDescarga = &espera;
    // The previous hook is kept and put back at the end, so later tests do not run this one.
    const rtl::ProcessMessagesHook anterior = rtl::SetProcessMessagesHook([] {
        TEsperaDescarga* d = gEsperaDescarga;
        // Zero seconds makes this a look and not a wait: the hook runs inside the program's own
        // wait and must return at once while the request has not arrived.
        if (!d || d->vista || !d->retenida->EsperarRetenida(std::chrono::seconds(0))) return;
        // Marked before cancelling, so that messages processed during the cancellation do not
        // enter here again.
        d->vista = true;
        d->esperando = rtl::AnswerPending();
        d->c->Cancelar();
    });
    // A download that never turns the messages fails instead of hanging:
    // the hold is let go after a long while.
    std::mutex m;
    std::condition_variable cv;
    bool fin = false;
    std::atomic<bool> soltada{false};
    std::thread guardia([&] {
        std::unique_lock<std::mutex> lock(m);
        // wait_for returns the value of the condition, so it is false only when 90 s passed
        // without the check ending. The condition also covers a check that ended before this
        // thread began to wait.
        if (!cv.wait_for(lock, std::chrono::seconds(90), [&] { return fin; })) {
            soltada = true;
            retenida.Soltar();
        }
    });
    c.ComprobarActualizaciones();
    {
        std::lock_guard<std::mutex> lock(m);
        fin = true;
    }
    cv.notify_all();
    // The thread uses the test's local variables by reference, so it has to be finished before
    // they go and before `soltada` is judged.
    guardia.join();
    rtl::SetProcessMessagesHook(anterior);
    gEsperaDescarga = nullptr;

    EXPECT_TRUE(espera.vista);
    EXPECT_TRUE(espera.esperando);
    // Shows that the cancellation ended the transfer: had the guard released the hold, the
    // download would have finished for another reason and this would be true.
    EXPECT_FALSE(soltada);
    EXPECT_THAT(e.ui.lineas, Contains("1 Descarga cancelada"));
    EXPECT_TRUE(e.destino.empty());
    EXPECT_FALSE(fs::exists(objetivo));
    EXPECT_EQ(e.ui.cierres, 0);
}

}  // namespace prueba_actualizacion
