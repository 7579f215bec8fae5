#pragma once
// Reads the user log one 500-byte record at a time, never the whole file:
// the count of whole records from the file's size, and one record by a seek
// and one read. The handle is opened once, read-only, while the programs'
// log writers keep appending through handles of their own.
#include <cstdint>
#include <string>

class TLectorLogUsuario {
public:
    static constexpr uint64_t kLongitudRegistro = 500;

    // One row of the log list; texts in UTF-8.
    struct TFila {
        std::string hora;
        std::string usuario;
        std::string bbdd;
        std::string mensaje;
        int nivel = -1;  // 0 error, 1 warning, 2 information, 3 success; -1 none
    };

    // Raises rtl::Exception when the file cannot be opened for reading.
    explicit TLectorLogUsuario(std::string ruta);
    ~TLectorLogUsuario();
    TLectorLogUsuario(const TLectorLogUsuario&) = delete;
    TLectorLogUsuario& operator=(const TLectorLogUsuario&) = delete;

    const std::string& Ruta() const { return FRuta; }
    // Whole records in the file now; a record still being written is not
    // counted.
    uint64_t NumeroRegistros() const;
    // Record n (from 0); a blank row when it lies beyond the end of the file.
    TFila Fila(uint64_t n) const;

    // Splits a record into its five fields: at its first four commas only,
    // so that a message holding commas is kept whole.
    static TFila Partir(const std::string& registro);

private:
    std::string FRuta;
    int FHandle = -1;
};
