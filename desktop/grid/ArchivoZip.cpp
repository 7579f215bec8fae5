/*
 * Builds a zip archive through libzip in three stages: the constructor opens the handle, Agregar
 * queues entries, and Cerrar makes libzip pull each text through LeerFuente and write the file.
 * FZip is non-null while the archive is open. Once Cerrar has ended, with or without success, it
 * is null, so Agregar throws, another Cerrar does nothing and the destructor has nothing to
 * discard.
 */
#include "desktop/grid/ArchivoZip.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"

TArchivoZip::TArchivoZip(const std::filesystem::path& fichero) : FFichero(fichero) {
    int error = 0;
    // ZIP_TRUNCATE ignores the contents of an existing file, but libzip replaces that file only in
    // zip_close.
    FZip = zip_open(fichero.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!FZip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        // Copied because the text belongs to ze and goes away with zip_error_fini.
        const std::string motivo = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw rtl::Exception("No se puede crear el fichero " + fichero.string() + ": " + motivo);
    }
}

TArchivoZip::~TArchivoZip() {
    if (FZip) zip_discard(FZip);
}

namespace {

// An entry's text, handed to libzip piece by piece while the archive is
// written: deflating a large sheet takes a while, and between two pieces
// pending window messages are processed (every 20 ms at most) so the
// window keeps painting.
struct TFuenteTexto {
    std::string texto;
    std::size_t posicion = 0;
    std::chrono::steady_clock::time_point ultimo;
    zip_error_t error{};
};

constexpr std::chrono::milliseconds kIntervaloMensajes{20};

zip_int64_t LeerFuente(void* estado, void* datos, zip_uint64_t longitud, zip_source_cmd_t orden) {
    auto* f = static_cast<TFuenteTexto*>(estado);
    switch (orden) {
        case ZIP_SOURCE_OPEN:
            f->posicion = 0;
            f->ultimo = std::chrono::steady_clock::now();
            return 0;
        case ZIP_SOURCE_READ: {
            const auto ahora = std::chrono::steady_clock::now();
            if (ahora - f->ultimo >= kIntervaloMensajes) {
                rtl::ProcessMessages();
                // The clock is read again so that time spent handling messages does not count
                // towards the next interval.
                f->ultimo = std::chrono::steady_clock::now();
            }
            // With 10000 bytes of text and requests of 8192, the reads return 8192, 1808 and then
            // 0, which libzip takes as the end.
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(longitud), f->texto.size() - f->posicion);
            if (n > 0) std::memcpy(datos, f->texto.data() + f->posicion, n);
            f->posicion += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(datos);
            zip_stat_init(st);
            st->size = f->texto.size();
            // libzip uses only the fields flagged in valid, so the size would be ignored without
            // this.
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&f->error, datos, longitud);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&f->error);
            delete f;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&f->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

void TArchivoZip::Agregar(const std::string& nombre, std::string_view contenido) {
    if (!FZip) throw rtl::Exception("El fichero " + FFichero.string() + " ya está cerrado");
    // libzip frees the copy (ZIP_SOURCE_FREE) once the archive is written or
    // discarded.
    auto* fuente = new TFuenteTexto;
    // The text is read only in Cerrar, when the caller's view may no longer exist, so it is
    // copied.
    fuente->texto.assign(contenido);
    zip_error_init(&fuente->error);
    zip_source_t* origen = zip_source_function(FZip, &LeerFuente, fuente);
    if (!origen) {
        // Without a source libzip never took ownership, so the state is freed by hand here.
        zip_error_fini(&fuente->error);
        delete fuente;
        throw rtl::Exception("No se puede escribir " + nombre + " en " + FFichero.string() + ": " +
                             zip_strerror(FZip));
    }
    if (zip_file_add(FZip, nombre.c_str(), origen, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        // zip_file_add owns the source only on success. Freeing it here sends ZIP_SOURCE_FREE to
        // LeerFuente, which deletes fuente; a delete here as well would free it twice.
        zip_source_free(origen);
        throw rtl::Exception("No se puede escribir " + nombre + " en " + FFichero.string() + ": " +
                             zip_strerror(FZip));
    }
}

void TArchivoZip::Cerrar() {
    if (!FZip) return;
    if (zip_close(FZip) < 0) {
        // A failed zip_close leaves the handle open, so it has to be discarded, and the message is
        // copied first because it belongs to the handle.
        const std::string motivo = zip_strerror(FZip);
        zip_discard(FZip);
        FZip = nullptr;
        throw rtl::Exception("No se puede escribir el fichero " + FFichero.string() + ": " + motivo);
    }
    FZip = nullptr;
}
