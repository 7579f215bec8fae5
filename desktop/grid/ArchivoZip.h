#pragma once
// Writes a zip archive (the container of the Office Open XML files) with
// libzip. Entries are kept in memory and the archive is written by Cerrar;
// an archive never closed is discarded and leaves no file.
#include <filesystem>
#include <string>
#include <string_view>

struct zip;

class TArchivoZip {
public:
    // Creates (or replaces) the archive. Throws rtl::Exception.
    explicit TArchivoZip(const std::filesystem::path& fichero);
    ~TArchivoZip();
    TArchivoZip(const TArchivoZip&) = delete;
    TArchivoZip& operator=(const TArchivoZip&) = delete;

    // Adds an entry (deflated). Throws rtl::Exception.
    void Agregar(const std::string& nombre, std::string_view contenido);
    // Writes the archive; pending window messages are processed while the
    // entries are deflated. Throws rtl::Exception.
    void Cerrar();

private:
    std::filesystem::path FFichero;
    zip* FZip = nullptr;
};
