/*
 * Copies an installer, and its ".sig" file when there is one, into a freshly made folder beside
 * the original and returns the path of the copy. Crear makes the folder and calls Copiar once for
 * each file. Copiar reports failures by exception, and Crear then removes the folder before
 * passing the exception on. After a success the folder stays, so the caller has the copy to verify
 * and run.
 */
#include "desktop/update/CopiaInstalador.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/rtl/Exception.h"

namespace {

// Owns one descriptor, so Copiar closes both files even when it throws. Copying is disabled
// because two owners would close the same number twice; a negative value means open failed.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : FFd(fd) {}
    ~TDescriptor() {
        if (FFd >= 0) ::close(FFd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

// Copies `origen` to the new file `destino`; false when `origen` does not
// exist and `obligatorio` is not set.
bool Copiar(const std::string& origen, const std::string& destino, mode_t modo, bool obligatorio) {
    // O_NOFOLLOW makes a symbolic link fail with an error other than ENOENT, so even an optional
    // file that is a link raises instead of counting as absent.
    TDescriptor entrada(::open(origen.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (entrada.Fd() < 0) {
        if (errno == ENOENT && !obligatorio) return false;
        throw rtl::Exception("No se puede leer el fichero " + origen + ": " + std::strerror(errno));
    }
    struct stat st {};
    // The check is made on the open descriptor, so the file tested is the one read below.
    if (::fstat(entrada.Fd(), &st) != 0 || !S_ISREG(st.st_mode))
        throw rtl::Exception("El fichero " + origen + " no es un fichero normal: no se usa.");
    TDescriptor salida(::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo));
    if (salida.Fd() < 0) throw rtl::Exception("No se puede escribir el fichero " + destino + ": " + std::strerror(errno));
    std::vector<char> bloque(1 << 16);
    for (;;) {
        const ssize_t n = ::read(entrada.Fd(), bloque.data(), bloque.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw rtl::Exception("No se puede leer el fichero " + origen + ": " + std::strerror(errno));
        if (n == 0) break;
        // write may take less than asked: with n at 65536 and 40000 written, the next turn asks
        // for the remaining 25536.
        for (ssize_t hecho = 0; hecho < n;) {
            const ssize_t w = ::write(salida.Fd(), bloque.data() + hecho, static_cast<size_t>(n - hecho));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) throw rtl::Exception("No se puede escribir el fichero " + destino);
            hecho += w;
        }
    }
    ::fchmod(salida.Fd(), modo);
    return true;
}

}  // namespace

std::string TCopiaInstalador::Crear(const std::string& ruta) {
    const std::size_t barra = ruta.rfind('/');
    // "/a/b.run" splits into "/a" and "b.run"; a bare "b.run" gets the folder ".".
    const std::string carpeta = barra == std::string::npos ? std::string(".") : ruta.substr(0, barra);
    const std::string nombre = barra == std::string::npos ? ruta : ruta.substr(barra + 1);
    std::string plantilla = carpeta + "/.instalar-XXXXXX";
    // mkdtemp makes the folder new, for this user alone.
    if (::mkdtemp(plantilla.data()) == nullptr)
        throw rtl::Exception("No se puede preparar la copia del instalador en " + carpeta + ": " + std::strerror(errno));
    const std::string copia = plantilla + "/" + nombre;
    try {
        Copiar(ruta, copia, 0700, true);
        Copiar(ruta + ".sig", copia + ".sig", 0600, false);
    } catch (...) {
        // The error_code form of remove_all reports through ec, so a failed removal does not
        // replace the exception being rethrown.
        std::error_code ec;
        std::filesystem::remove_all(plantilla, ec);
        throw;
    }
    return copia;
}
