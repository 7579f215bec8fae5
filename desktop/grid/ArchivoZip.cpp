#include "desktop/grid/ArchivoZip.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>

#include "platform/rtl/Exception.h"

TArchivoZip::TArchivoZip(const std::filesystem::path& fichero) : FFichero(fichero) {
    int error = 0;
    FZip = zip_open(fichero.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!FZip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const std::string motivo = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw rtl::Exception("No se puede crear el fichero " + fichero.string() + ": " + motivo);
    }
}

TArchivoZip::~TArchivoZip() {
    if (FZip) zip_discard(FZip);
}

void TArchivoZip::Agregar(const std::string& nombre, std::string_view contenido) {
    if (!FZip) throw rtl::Exception("El fichero " + FFichero.string() + " ya está cerrado");
    // libzip frees the copy once the archive is written or discarded.
    void* copia = std::malloc(contenido.empty() ? 1 : contenido.size());
    if (!copia) throw rtl::Exception("No hay memoria para escribir " + FFichero.string());
    if (!contenido.empty()) std::memcpy(copia, contenido.data(), contenido.size());
    zip_source_t* fuente = zip_source_buffer(FZip, copia, contenido.size(), 1);
    if (!fuente) {
        std::free(copia);
        throw rtl::Exception("No se puede escribir " + nombre + " en " + FFichero.string() + ": " +
                             zip_strerror(FZip));
    }
    if (zip_file_add(FZip, nombre.c_str(), fuente, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(fuente);
        throw rtl::Exception("No se puede escribir " + nombre + " en " + FFichero.string() + ": " +
                             zip_strerror(FZip));
    }
}

void TArchivoZip::Cerrar() {
    if (!FZip) return;
    if (zip_close(FZip) < 0) {
        const std::string motivo = zip_strerror(FZip);
        zip_discard(FZip);
        FZip = nullptr;
        throw rtl::Exception("No se puede escribir el fichero " + FFichero.string() + ": " + motivo);
    }
    FZip = nullptr;
}
