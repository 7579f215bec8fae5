#include "devices/FicheroDisplayLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"

namespace {

[[noreturn]] void Fallo(const std::string& fichero, int error) {
    throw rtl::Exception("No se puede escribir en " + fichero + ": " + std::strerror(error));
}

// Closes the descriptor when it goes out of scope (the lock goes with it).
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Opens the log for appending, creating it readable and writable by the
// owner and the group (the administrators) whatever the umask.
int Abrir(const std::string& fichero) {
    int fd = ::open(fichero.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = ::open(fichero.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0660);
    if (fd >= 0) ::fchmod(fd, 0660);
    return fd;
}

int Bloquear(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// True when the descriptor still refers to the file that stands at the name
// (another writer may have moved a full log aside while we waited).
bool EsElDeLaRuta(int fd, const std::string& fichero) {
    struct stat abierto {}, ruta {};
    if (::fstat(fd, &abierto) != 0 || ::stat(fichero.c_str(), &ruta) != 0) return false;
    return abierto.st_dev == ruta.st_dev && abierto.st_ino == ruta.st_ino;
}

}  // namespace

TFicheroDisplayLog::TFicheroDisplayLog(std::string fichero) : FFichero(std::move(fichero)) {}

void TFicheroDisplayLog::Anotar(const std::string& mensaje) {
    std::string linea = rtl::Utf8ToWin1252(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", rtl::Now()) + " | " + mensaje);
    linea += "\r\n";

    Descriptor fd(-1);
    struct stat st {};
    for (int intento = 0;; ++intento) {
        fd.Reset(Abrir(FFichero));
        if (fd.Get() < 0 || Bloquear(fd.Get()) != 0) Fallo(FFichero, errno);
        if (!EsElDeLaRuta(fd.Get(), FFichero) && intento < 3) continue;
        if (::fstat(fd.Get(), &st) != 0) Fallo(FFichero, errno);
        if (st.st_size < kTamanoMaximo || intento >= 3) break;
        // Full: the log moves aside and the line starts a new one.
        if (::rename(FFichero.c_str(), (FFichero + ".1").c_str()) != 0) Fallo(FFichero, errno);
    }

    // A log whose last line lacks its line end (written by hand, say) keeps
    // that line whole.
    if (st.st_size > 0) {
        char ultimo = 0;
        if (::pread(fd.Get(), &ultimo, 1, st.st_size - 1) == 1 && ultimo != '\n') linea.insert(0, "\r\n");
    }

    size_t escrito = 0;
    while (escrito < linea.size()) {
        ssize_t n = ::write(fd.Get(), linea.data() + escrito, linea.size() - escrito);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fallo(FFichero, errno);
        }
        escrito += static_cast<size_t>(n);
    }
}
