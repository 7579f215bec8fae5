/*
 * Checks how 500-byte log records are split into fields, how a log file is read row by row while
 * other programs write to it, and how the table model over it refreshes. TLectorLogUsuario opens a
 * path, counts the complete records from the file's size and parses a row when asked; TModeloLog
 * presents those rows and emits Rellenado when a refill finds a change. The tests rewrite the same
 * path under a live reader or model, so both must follow the file as it is now. The last test
 * needs a child process, because the refusal depends on the user opening the log.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "desktop/main/LectorLogUsuario.h"
#include "desktop/main/ModeloLog.h"
#include "platform/rtl/Exception.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/support/ErpDatabase.h"

namespace prueba_lectorlog {

using comunescritorio::Registro;

// Replaces the content by default, leaving the path in place for a reader already constructed on
// it. The stream closes on return, so the text is flushed before a test looks at the file's size.
void Escribir(const std::string& ruta, const std::string& texto, bool anadir = false) {
    std::ofstream out(ruta, std::ios::binary | (anadir ? std::ios::app : std::ios::trunc));
    out << texto;
}

TEST(LectorLog, SplitsARecordIntoItsFiveFields) {
    struct Caso {
        const char* nombre;
        std::string registro;
        // Only the first four commas separate fields, so later ones stay in mensaje. usuario keeps
        // the blank that follows its comma, while bbdd and mensaje lose theirs; "0", "(null)" and
        // a blank database all become "-".
        std::string usuario, bbdd, mensaje;
        // -1 stands for a level that could not be read, as with "x" or a blank record; it cannot
        // be confused with 0, which is a real level.
        int nivel;
    } casos[] = {
        {"plain", Registro(3, "Sistema", "-", "Pedido 41 importado"), " Sistema", "-", "Pedido 41 importado", 3},
        {"message with commas kept whole",
         Registro(0, "Sistema", "-", "Error: campo a, campo b, campo c"), " Sistema", "-",
         "Error: campo a, campo b, campo c", 0},
        {"database column 0", Registro(1, "Pedidos", "0", "aviso"), " Pedidos", "-", "aviso", 1},
        {"database column (null)", Registro(2, "Pedidos", "(null)", "info"), " Pedidos", "-", "info", 2},
        {"database column blank", Registro(2, "Pedidos", "", "info"), " Pedidos", "-", "info", 2},
        {"database column named", Registro(2, "Pedidos", "EMPRESA", "info"), " Pedidos", "EMPRESA", "info", 2},
        {"accented text", Registro(2, "Sistema", "-", "Búsqueda de actualizaciones finalizada."), " Sistema", "-",
         "Búsqueda de actualizaciones finalizada.", 2},
        {"level not a number", std::string("17/12/2026 10:30:00, x, Sistema, -, hola") + std::string(460, ' '),
         " Sistema", "-", "hola", -1},
        {"fewer than five fields", "17/12/2026 10:30:00, 2, Sistema", " Sistema", "-", "", 2},
        {"blank record", std::string(498, ' ') + "\r\n", "", "-", "", -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto f = TLectorLogUsuario::Partir(c.registro);
        EXPECT_EQ(f.usuario, c.usuario);
        EXPECT_EQ(f.bbdd, c.bbdd);
        EXPECT_EQ(f.mensaje, c.mensaje);
        EXPECT_EQ(f.nivel, c.nivel);
    }
    // The time is the first field, with no comma before it, so it has no leading blank.
    EXPECT_EQ(TLectorLogUsuario::Partir(Registro(3, "Sistema", "-", "x")).hora, "17/12/2026 10:30:00");
}

TEST(LectorLog, CountsWholeRecordsAndReadsOneAtATime) {
    const std::string ruta = testsupport::NewTempPath(".log");
    Escribir(ruta, "");
    TLectorLogUsuario lector(ruta);
    EXPECT_EQ(lector.NumeroRegistros(), 0u);
    EXPECT_EQ(lector.Fila(0).mensaje, "");

    // Two records and half of a third one still being written.
    Escribir(ruta, Registro(2, "Sistema", "-", "uno") + Registro(0, "Sistema", "-", "dos, con coma") +
                       Registro(3, "Sistema", "-", "tres").substr(0, 250));
    // 500 + 500 + 250 bytes: 1250 / 500 gives two whole records, and the remaining 250 bytes must
    // not count as a row.
    EXPECT_EQ(std::filesystem::file_size(ruta), 1250u);
    EXPECT_EQ(lector.NumeroRegistros(), 2u);
    EXPECT_EQ(lector.Fila(0).mensaje, "uno");
    EXPECT_EQ(lector.Fila(1).mensaje, "dos, con coma");
    EXPECT_EQ(lector.Fila(1).nivel, 0);
    // A row the file no longer holds (it shrank) is blank, never a failure.
    EXPECT_EQ(lector.Fila(2).mensaje, "");
    EXPECT_EQ(lector.Fila(1000).nivel, -1);

    EXPECT_THROW(TLectorLogUsuario(ruta + ".no"), rtl::Exception);
}

// Something other than a file at the log's name (a named pipe nobody
// writes to, a folder) is refused at once; the pipe never holds the window
// inside open().
TEST(LectorLog, WhatIsNotAFileIsRefusedWithoutWaiting) {
    const std::string fifo = testsupport::NewTempPath(".log");
    // Opening a pipe for reading normally blocks until a writer appears, so a plain blocking open
    // would hang this test rather than fail it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string carpeta = testsupport::NewTempPath(".log");
    std::filesystem::create_directory(carpeta);
    for (const std::string& ruta : {fifo, carpeta}) {
        try {
            TLectorLogUsuario lector(ruta);
            ADD_FAILURE() << ruta << " was opened";
        } catch (const rtl::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("no es un fichero"), std::string::npos) << e.what();
        }
    }
}

TEST(LectorLog, ModelFollowsGrowthFromAnotherProcessAndShrinking) {
    comunescritorio::Aplicacion();
    const std::string ruta = testsupport::NewTempPath(".log");
    Escribir(ruta, Registro(2, "Sistema", "-", "uno") + Registro(1, "Sistema", "-", "dos") +
                       std::string(250, ' '));
    TModeloLog modelo(ruta);
    // Attached before the first Rellenar, so that the initial fill is the first signal counted.
    QSignalSpy rellenado(&modelo, &TModeloLog::Rellenado);
    modelo.Rellenar();
    EXPECT_EQ(modelo.rowCount(), 2);
    EXPECT_EQ(modelo.columnCount(), 5);
    EXPECT_EQ(modelo.headerData(1, Qt::Horizontal).toString(), "Hora");
    EXPECT_EQ(modelo.headerData(4, Qt::Horizontal).toString(), "Mensaje");
    EXPECT_EQ(modelo.data(modelo.index(1, TModeloLog::ColMensaje)).toString(), "dos");
    // The level comes through its own role, here asked of column 0 rather than of a level column.
    EXPECT_EQ(modelo.data(modelo.index(1, 0), TModeloLog::kRolNivel).toInt(), 1);

    // Another process writes the rest of the third record and a fourth.
    const std::string resto = testsupport::NewTempPath(".txt");
    // These 250 blanks complete the third record (250 + 250 = 500) and the next 500 bytes are the
    // fourth, so the rows go from 2 to 4.
    Escribir(resto, std::string(250, ' ') + Registro(0, "Pedidos", "-", "Error al guardar el pedido 7, 8, 9"));
    ASSERT_EQ(std::system(("cat '" + resto + "' >> '" + ruta + "'").c_str()), 0);
    modelo.Rellenar();
    EXPECT_EQ(modelo.rowCount(), 4);
    EXPECT_EQ(modelo.data(modelo.index(3, TModeloLog::ColMensaje)).toString(),
              "Error al guardar el pedido 7, 8, 9");
    EXPECT_EQ(rellenado.count(), 2);

    // Unchanged: no signal. Emptied (a program's start): no rows.
    modelo.Rellenar();
    EXPECT_EQ(rellenado.count(), 2);
    Escribir(ruta, "");
    modelo.Rellenar();
    EXPECT_EQ(modelo.rowCount(), 0);
    EXPECT_FALSE(modelo.data(modelo.index(0, TModeloLog::ColMensaje)).isValid());
}

// A user outside the connector's group (or not logged in again since being
// added) is refused the user log: the message says so, not only the
// system's "Permission denied". The opening runs in a child process, as
// "nobody" outside every group when the tests run as root; a log that is
// not there says no more than that.
TEST(LectorLog, ARefusedLogSaysTheUserIsOutsideTheGroup) {
    const std::string carpeta = testsupport::NewTempPath("-logcerrado");
    std::filesystem::create_directories(carpeta);
    // "nobody" reaches the folder; the file itself refuses it.
    for (std::filesystem::path p = carpeta; p != p.root_path(); p = p.parent_path()) {
        std::error_code ec;
        // Others need the execute bit on each folder of the path to pass through it. The error
        // code keeps a folder whose mode cannot be changed from throwing.
        std::filesystem::permissions(p, std::filesystem::perms::others_exec, std::filesystem::perm_options::add, ec);
        if (p == std::filesystem::temp_directory_path()) break;
    }
    const std::string cerrado = carpeta + "/user_QSYN.log";
    Escribir(cerrado, Registro(2, "Sistema", "-", "registro"));
    // Root ignores permission bits, so there the child becomes another user and owner-only reading
    // shuts it out. Without root the child is still the owner, and only an empty mode refuses it.
    std::filesystem::permissions(cerrado, ::geteuid() == 0 ? std::filesystem::perms::owner_read
                                                           : std::filesystem::perms::none);
    struct Caso {
        const char* nombre;
        std::string ruta;
        // Whether the hint about the group must appear: yes for a refusal, no for a file that does
        // not exist.
        bool conGrupo;
    } casos[] = {
        {"refused", cerrado, true},
        {"missing", carpeta + "/no-existe.log", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // After the fork the two processes no longer share memory, so the child's message comes
        // back through this pipe.
        int tubo[2];
        ASSERT_EQ(::pipe(tubo), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(tubo[0]);
            // The user id goes last: once it is dropped, the process may no longer change its
            // groups.
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(5);
            // Stays as it is if the opening succeeds, which then fails the prefix check in the
            // parent.
            std::string mensaje = "abierto";
            try {
                TLectorLogUsuario lector(c.ruta);
            } catch (const rtl::Exception& e) {
                mensaje = e.what();
            }
            // _exit skips the exit handlers and buffered output inherited from the test runner.
            // Codes 5 and 6 tell a failed change of user from a short write.
            if (::write(tubo[1], mensaje.data(), mensaje.size()) != static_cast<ssize_t>(mensaje.size())) ::_exit(6);
            ::_exit(0);
        }
        ::close(tubo[1]);
        std::string mensaje;
        char bloque[512];
        // A read of 0 means the child has ended its side, which can only happen because the parent
        // closed its own writing end first. Reading before waitpid also keeps a child blocked on a
        // full pipe from stalling both.
        for (ssize_t n; (n = ::read(tubo[0], bloque, sizeof bloque)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            mensaje.append(bloque, static_cast<size_t>(n));
        }
        ::close(tubo[0]);
        int estado = 0;
        ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
        ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
        // rfind with position 0 matches only at the start, so the message must begin with this
        // text and the path.
        EXPECT_EQ(mensaje.rfind("No se puede abrir el fichero de log " + c.ruta + ": ", 0), 0u) << mensaje;
        const std::string grupo =
            " (el usuario no es miembro del grupo shopbridge, o no ha vuelto a iniciar sesión desde que se le "
            "añadió).";
        EXPECT_EQ(mensaje.find(grupo) != std::string::npos, c.conGrupo) << mensaje;
    }
}

}  // namespace prueba_lectorlog
