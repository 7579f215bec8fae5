/*
 * Takes over the version values sent by the server and fetches the installer and its signature to
 * disk. LeerValores has to run first, because both downloads use the address it stores. Bajar
 * holds the whole answer in memory and Guardar writes it, so a file gets its final name only when
 * complete. Cancelar works through two shared marks: FParada, handed to the client to stop the
 * transfer, and FCancelada, by which Descargar tells a cancel from a failure.
 */
#include "desktop/update/Actualizacion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <system_error>

#include "desktop/update/PermisosFichero.h"
#include "desktop/window/EsperaCancelable.h"
#include "platform/net/Headers.h"
#include "platform/net/Url.h"
#include "platform/os/KnownFolders.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"

namespace {

int32_t Entero(const TValoresServidor& v, const char* nombre) { return rtl::StrToInt(v.Valor(nombre)); }

// Writes the bytes to the file, replacing one already there, readable by
// the user alone; nothing of the old file is left half-replaced. The
// temporary file is made new: a link or anything else planted in its place
// is refused, never written through.
void Guardar(const std::string& ruta, const std::string& datos) {
    // The temporary file lies in the target's own directory, so the rename at the end stays within
    // one file system and can replace the target in one step.
    const std::string temporal = ruta + ".descarga";
    const int banderas = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temporal.c_str(), banderas, 0600);
    if (fd < 0 && errno == EEXIST) {
        // What an interrupted download left is removed; nothing else is.
        struct stat st {};
        // lstat describes the entry itself and does not follow a link, so a link is recognised as
        // one and refused.
        if (::lstat(temporal.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            throw rtl::Exception("El fichero temporal " + temporal +
                                 " no es un fichero normal (¿un enlace?): no se escribe en él.");
        ::unlink(temporal.c_str());
        // The second try keeps O_EXCL: if the name has been taken again in the meantime, the open
        // fails and the error below is raised.
        fd = ::open(temporal.c_str(), banderas, 0600);
    }
    if (fd < 0) throw rtl::Exception("No se puede escribir el fichero " + ruta + ": " + std::strerror(errno));
    bool escrito = true;
    // write may take less than it is given: if it stores 4096 of 10000 bytes, the next turn sends
    // the other 5904 from offset 4096. A call interrupted by a signal is repeated, while a result
    // of 0 counts as failure, so the loop cannot spin. Empty data runs no turn and leaves an empty
    // file.
    for (std::size_t hecho = 0; hecho < datos.size();) {
        const ssize_t n = ::write(fd, datos.data() + hecho, datos.size() - hecho);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            escrito = false;
            break;
        }
        hecho += static_cast<std::size_t>(n);
    }
    // A file system may report a failed write only at close, so this result decides too whether
    // the rename takes place.
    if (::close(fd) != 0) escrito = false;
    std::error_code ec;
    if (escrito) std::filesystem::rename(temporal, ruta, ec);
    if (!escrito || ec) {
        ::unlink(temporal.c_str());
        throw rtl::Exception("No se puede escribir el fichero " + ruta);
    }
}

}  // namespace

// The date is parsed into a local, so an invalid one raises before any field changes. An exception
// further down leaves the earlier fields already replaced.
void TActualizacion::LeerValores(const TValoresServidor& v) {
    const std::string textoFecha = v.Valor("fecha");
    rtl::TDateTime f = 0;
    if (!rtl::TryStrToDateTime(textoFecha, f))
        throw rtl::ConvertError("'" + textoFecha + "' no es una fecha y hora válida");
    fecha = f;
    urlActualizacion = v.Valor("urlActualizacion");
    urlInstruccionesActualizacion = v.Valor("urlInstruccionesActualizacion");
    urlInstalacion = v.Valor("urlInstalacion");
    urlInstruccionesInstalacion = v.Valor("urlInstruccionesInstalacion");
    major = Entero(v, "major");
    minor = Entero(v, "minor");
    release = Entero(v, "release");
    build = Entero(v, "build");
}

std::string TActualizacion::EnlaceNovedades() const {
    const std::string& url = urlInstruccionesInstalacion;
    if (url.size() <= 8 || !net::EqualsNoCase(url.substr(0, 8), "https://")) return "";
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return "";
    return url;
}

// "dir/Setup.exe?x=1" loses its query, is cut to "Setup.exe" and becomes "Setup", a space, the
// version's text and ".exe". Slash, backslash and colon all count as separators, so none of them
// is left in the part taken from the address.
std::string TActualizacion::NombreFichero(const std::string& url, const TVersion& version) {
    std::string ruta = url.substr(0, url.find_first_of("?#"));
    for (char& c : ruta)
        if (c == '/') c = '\\';
    const size_t corte = ruta.find_last_of("\\:");
    const std::string nombre = corte == std::string::npos ? ruta : ruta.substr(corte + 1);
    const size_t punto = nombre.rfind('.');
    const std::string extension = punto == std::string::npos ? std::string() : nombre.substr(punto);
    std::string base = nombre;
    // All occurrences of the extension go, not just the last: "Setup.exe.exe" gives the base
    // "Setup". A name without a dot must skip the loop, since an empty text is found at every
    // position and erasing it would never end.
    if (!extension.empty())
        for (size_t p = base.find(extension); p != std::string::npos; p = base.find(extension, p))
            base.erase(p, extension.size());
    return base + " " + version.TextoPuntos() + extension;
}

// The integer division comes first: 3000000 bytes in 2 seconds give 1500000, which divided by
// 1048576 is shown as about 1.43 MB/s. Zero seconds gives an empty text and avoids the division by
// zero.
std::string TActualizacion::TextoVelocidad(std::uint64_t bytes, std::uint64_t segundos) {
    if (segundos == 0) return "";
    const std::uint64_t velocidad = bytes / segundos;
    if (velocidad > 1048576) return rtl::FloatToStrF(static_cast<double>(velocidad) / 1048576.0, 2) + "  MB/s";
    if (velocidad >= 1024) return rtl::FloatToStrF(static_cast<double>(velocidad) / 1024.0, 2) + "  KB/s";
    return rtl::FloatToStrF(static_cast<double>(velocidad), 2) + "  bytes/s";
}

std::string TActualizacion::CarpetaDescargas(const std::string& codigoPrograma) {
    return os::KnownFolderPath(os::KnownFolder::AppData) + "/Varnelia/VXUpdates/" + codigoPrograma + "/";
}

// `conProgreso` governs only the start, received and end callbacks. alEsperar is called at each
// progress report in either case, so a wait without a progress display is still announced.
std::string TActualizacion::Bajar(const std::string& url, bool conProgreso) {
    if (!cliente) throw rtl::Exception("No hay cliente de descarga.");
    // Code that will be run comes over HTTPS only, and from the address the
    // server named, never from where a redirect points.
    if (url.rfind("https://", 0) != 0)
        throw rtl::Exception("la dirección " + net::RedactUrl(url) + " no es https://");
    cliente->SetMaxRedirects(0);
    cliente->SetRaiseOnErrorStatus(true);
    cliente->SetStop(FParada);
    bool empezada = false;
    cliente->SetProgress([this, &empezada, conProgreso](std::uint64_t esperado, std::uint64_t recibidos) {
        if (alEsperar) alEsperar();
        if (!conProgreso) return;
        // The start is announced once, at the first report that carries a size or some bytes;
        // `esperado` can be 0 there if bytes arrive before a size is known.
        if (!empezada && (esperado > 0 || recibidos > 0)) {
            empezada = true;
            if (alEmpezar) alEmpezar(esperado);
        }
        if (empezada && alRecibir) alRecibir(recibidos);
    });
    // The progress handler refers to the local `empezada`, so it must not stay in the client after
    // this call. The destructor removes it on every way out, exceptions included, and calls
    // alTerminar only if the progress had started.
    struct TAlAcabar {
        TActualizacion& a;
        bool& empezada;
        ~TAlAcabar() {
            a.cliente->SetProgress({});
            a.cliente->SetStop({});
            if (empezada && a.alTerminar) a.alTerminar();
        }
    } alAcabar{*this, empezada};
    net::HttpResponse r = cliente->Get(url);
    // Only the file itself is a download: a redirect's page, or any other
    // answer without an error status, is not the installer.
    if (r.status != 200)
        throw rtl::Exception("el servidor ha respondido " + std::to_string(r.status) + " en lugar de 200 a " +
                             net::RedactUrl(url));
    // body is a member of r, so a plain return would copy the whole download; the move hands its
    // buffer over.
    return std::move(r.body);
}

// False means cancelled or failed, and the lines passed to Escribir tell which. `destino` is set
// only after the file has been written.
bool TActualizacion::Descargar(std::string& destino, const std::string& carpeta) {
    std::string datos;
    try {
        const std::string nombre = NombreFichero(urlInstalacion, Version());
        TPermisosFichero::CarpetaPrivada(carpeta);
        const std::string objetivo = (carpeta.empty() || carpeta.back() == '/' ? carpeta : carpeta + "/") + nombre;
        FCancelada = false;
        FParada->Lower();
        try {
            datos = Bajar(urlInstalacion, true);
        } catch (const std::exception& e) {
            // The window's wait ended (its "Cancelar", the program's end).
            if (TEsperaCancelable::EsCancelacion(e)) FCancelada = true;
            // FCancelada may also have been set by Cancelar during the transfer; the exception is
            // then taken as the result of the cancel and not reported as an error.
            if (!FCancelada) throw;
        }
        // A cancel that arrives just as the transfer completes ends here too, and the data is
        // dropped unwritten.
        if (FCancelada) {
            Escribir("Descarga cancelada", 1);
            return false;
        }
        Escribir("Descarga completa", 0);
        Guardar(objetivo, datos);
        destino = objetivo;
        return true;
    } catch (const std::exception& e) {
        Escribir("Error descargando actualización:", 1);
        Escribir(e.what(), -1);
        return false;
    }
}

// The old signature is removed before the request, so a failed download does not leave an earlier
// installer's signature beside the new one.
bool TActualizacion::DescargarFirma(const std::string& instalador) {
    const std::string ruta = instalador + ".sig";
    std::error_code ec;
    std::filesystem::remove(ruta, ec);
    try {
        // A cancel of an earlier download may have left the flag raised, which could stop this
        // request at once.
        FParada->Lower();
        Guardar(ruta, Bajar(urlInstalacion + ".sig", false));
        return true;
    } catch (const std::exception& e) {
        Escribir("No se ha podido descargar la firma del instalador:", 1);
        Escribir(e.what(), -1);
        return false;
    }
}

// FCancelada is set before the flag is raised, so it is already true when the stopped transfer
// returns to Descargar.
void TActualizacion::Cancelar() {
    FCancelada = true;
    FParada->Raise();
}
