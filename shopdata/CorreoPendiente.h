#pragma once
// The pending-notice file, as the appenders and the send share it. Every
// operation holds the file's lock: a lock in this process and an advisory
// lock on "<file>.lock" beside it (never removed, so that both programs
// always lock the same file), so that an append never falls between a
// send's reading of the file and its removal of what it sent.
#include <cstddef>
#include <string>

class TCorreoPendiente {
public:
    explicit TCorreoPendiente(std::string ruta) : FRuta(std::move(ruta)) {}

    // Appends the bytes with one write, through to the disk; the file is
    // created (mode 0660) when missing. Raises rtl::Exception.
    void Agregar(const std::string& bytes);
    // The whole content; false when there is no file.
    bool Leer(std::string& contenido) const;
    // Removes the first n bytes (what a send has read and sent): the file
    // goes when nothing follows them, otherwise it keeps only what was
    // appended since. Raises rtl::Exception.
    void QuitarEnviado(std::size_t n);

    const std::string& Ruta() const { return FRuta; }

private:
    std::string FRuta;
};
