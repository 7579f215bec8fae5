/*
 * Turns a log of fixed-length records into rows, reading by position: record n starts at byte n *
 * 500. The constructor either opens a regular file or throws, so the other methods can count on a
 * valid FHandle. NumeroRegistros measures the file afresh at each call, and Fila reads one record
 * and hands it to Partir, which converts it to UTF-8 and cuts it into fields.
 */
#include "desktop/main/LectorLogUsuario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"
#include "shopdata/MotorInstalado.h"

namespace {

// Trims NUL bytes as well as blanks at both ends; a text of nothing else gives an empty string.
std::string SinBlancos(std::string_view t) {
    size_t a = 0, b = t.size();
    while (a < b && (t[a] == ' ' || t[a] == '\r' || t[a] == '\n' || t[a] == '\t' || t[a] == '\0')) ++a;
    while (b > a && (t[b - 1] == ' ' || t[b - 1] == '\r' || t[b - 1] == '\n' || t[b - 1] == '\t' || t[b - 1] == '\0'))
        --b;
    return std::string(t.substr(a, b - a));
}

}  // namespace

TLectorLogUsuario::TLectorLogUsuario(std::string ruta) : FRuta(std::move(ruta)) {
    // Opened without waiting: a named pipe put where the log belongs would
    // otherwise hold the window inside open() until someone writes to it.
    FHandle = ::open(FRuta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (FHandle >= 0) {
        // Asks about the open handle, not the path, so the answer concerns the very file that will
        // be read.
        struct stat st {};
        if (::fstat(FHandle, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(FHandle);
            // The destructor does not run when a constructor throws, so the handle is released
            // before the exception.
            FHandle = -1;
            throw rtl::Exception("No se puede abrir el fichero de log " + FRuta +
                                 ": no es un fichero (una tubería, un dispositivo o una carpeta ocupa su nombre).");
        }
    }
    if (FHandle < 0) {
        // Copied first, since building the message may change errno.
        const int error = errno;
        std::string mensaje = "No se puede abrir el fichero de log " + FRuta + ": " + std::strerror(error);
        // The logs are the connector's group's: a refusal is a user outside it.
        if (error == EACCES || error == EPERM) mensaje += " (" + TMotorInstalado::FueraDelGrupo() + ").";
        throw rtl::Exception(mensaje);
    }
}

TLectorLogUsuario::~TLectorLogUsuario() {
    if (FHandle >= 0) ::close(FHandle);
}

uint64_t TLectorLogUsuario::NumeroRegistros() const {
    struct stat st {};
    if (::fstat(FHandle, &st) != 0 || st.st_size <= 0) return 0;
    // Integer division drops an unfinished record: 1250 bytes give 2.
    return static_cast<uint64_t>(st.st_size) / kLongitudRegistro;
}

TLectorLogUsuario::TFila TLectorLogUsuario::Fila(uint64_t n) const {
    std::string registro(kLongitudRegistro, '\0');
    size_t leidos = 0;
    while (leidos < registro.size()) {
        // pread takes its own offset, so rows can be read in any order; the loop joins short
        // reads.
        const ssize_t r = ::pread(FHandle, registro.data() + leidos, registro.size() - leidos,
                                  static_cast<off_t>(n * kLongitudRegistro + leidos));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        leidos += static_cast<size_t>(r);
    }
    // A file that shrank since the count was taken: a blank row.
    if (leidos < kLongitudRegistro) return {};
    return Partir(registro);
}

TLectorLogUsuario::TFila TLectorLogUsuario::Partir(const std::string& registro) {
    const std::string texto = rtl::Win1252ToUtf8(registro);
    std::string partes[5];
    size_t inicio = 0;
    int i = 0;
    for (; i < 4; ++i) {
        const size_t coma = texto.find(',', inicio);
        if (coma == std::string::npos) break;
        partes[i] = texto.substr(inicio, coma - inicio);
        inicio = coma + 1;
    }
    // The rest goes to the field where the search stopped. "10:00,1,ana,3,Hola, mundo" stops at i
    // = 4 and keeps "Hola, mundo" whole; a record with one comma ends in partes[1] and leaves the
    // later fields empty.
    partes[i] = texto.substr(inicio);

    TFila fila;
    fila.hora = partes[0];
    fila.usuario = partes[2];
    fila.bbdd = SinBlancos(partes[3]);
    if (fila.bbdd.empty() || fila.bbdd == "(null)" || fila.bbdd == "0") fila.bbdd.assign(1, '-');
    fila.mensaje = SinBlancos(partes[4]);
    const std::string nivel = SinBlancos(partes[1]);
    auto valor = rtl::TryStrToInt(nivel);
    // A level that is not a number becomes -1.
    fila.nivel = valor ? *valor : -1;
    return fila;
}
