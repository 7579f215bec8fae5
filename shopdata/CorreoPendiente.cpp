/*
 * Keeps the pending-notice file whole while appenders and a send share it. Each public operation
 * takes a TBloqueo for its full length and then works through the unlocked helpers LeerDesde and
 * EscribirTodo. A send calls Leer, mails the content, and passes the size it read to
 * QuitarEnviado, which drops that prefix and keeps the rest.
 */
#include "shopdata/CorreoPendiente.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/rtl/Exception.h"

namespace {

std::mutex gMutexFichero;

// The process's lock and the advisory lock of the lock file, held together.
class TBloqueo {
public:
    // The mutex is taken first and released last: the destructor closes the descriptor before
    // FLocal is destroyed. The mutex is not recursive, so code holding a TBloqueo must not create
    // another, and calls LeerDesde rather than Leer.
    explicit TBloqueo(const std::string& ruta) : FLocal(gMutexFichero) {
        FFd = ::open((ruta + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
        if (FFd < 0) return;  // without the lock file the process's lock still holds
        ::fchmod(FFd, 0660);
        // A signal can interrupt the wait, which is then resumed; any other error ends it.
        while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~TBloqueo() {
        if (FFd >= 0) ::close(FFd);  // closing releases the advisory lock
    }
    TBloqueo(const TBloqueo&) = delete;
    TBloqueo& operator=(const TBloqueo&) = delete;

private:
    std::lock_guard<std::mutex> FLocal;
    int FFd = -1;
};

[[noreturn]] void Fallo(const std::string& que, const std::string& ruta) {
    throw rtl::Exception("No se puede " + que + " el fichero de avisos pendientes " + ruta + ": " +
                         std::strerror(errno));
}

// Goes on after a short write: if 6 of 10 bytes are taken, datos advances by 6 and the 4 left are
// tried again.
bool EscribirTodo(int fd, const char* datos, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, datos, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        datos += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool LeerDesde(const std::string& ruta, size_t desde, std::string& contenido) {
    const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    contenido.clear();
    char buf[8192];
    // An offset at the end of the file reads nothing and leaves contenido empty, which
    // QuitarEnviado takes as nothing left to keep.
    off_t pos = static_cast<off_t>(desde);
    for (;;) {
        const ssize_t r = ::pread(fd, buf, sizeof buf, pos);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        contenido.append(buf, static_cast<size_t>(r));
        pos += r;
    }
    ::close(fd);
    return true;
}

}  // namespace

void TCorreoPendiente::Agregar(const std::string& bytes) {
    TBloqueo bloqueo(FRuta);
    const int fd = ::open(FRuta.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_DSYNC | O_CLOEXEC, 0660);
    if (fd < 0) Fallo("abrir", FRuta);
    ::fchmod(fd, 0660);  // shared by both programs, whatever the umask
    const bool ok = EscribirTodo(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (!ok) Fallo("escribir en", FRuta);
}

bool TCorreoPendiente::Leer(std::string& contenido) const {
    TBloqueo bloqueo(FRuta);
    return LeerDesde(FRuta, 0, contenido);
}

// With n = 100 and a file of 120 bytes, the last 20 are kept; n must be the size that Leer
// returned, or the cut falls inside a line.
void TCorreoPendiente::QuitarEnviado(std::size_t n) {
    TBloqueo bloqueo(FRuta);
    std::string resto;
    if (!LeerDesde(FRuta, n, resto)) return;  // already gone
    if (resto.empty()) {
        if (::unlink(FRuta.c_str()) != 0 && errno != ENOENT) Fallo("borrar", FRuta);
        return;
    }
    // What was appended after the send read the file takes its place.
    const std::string temporal = FRuta + ".resto";
    const int fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    if (fd < 0) Fallo("crear", temporal);
    ::fchmod(fd, 0660);
    // The data reaches the disk before the rename, so the final name never refers to a
    // half-written remainder.
    const bool ok = EscribirTodo(fd, resto.data(), resto.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporal.c_str(), FRuta.c_str()) != 0) {
        // The unlink may change errno, which Fallo reads for its message.
        const int e = errno;
        ::unlink(temporal.c_str());
        errno = e;
        Fallo("reescribir", FRuta);
    }
}
