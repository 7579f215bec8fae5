#pragma once
// Texts a shop gave (an order's remarks and lines, a delivery address, a
// buyer's name and address) made storable in the ERP's text columns before
// their rows are written: each character that the column's character set
// has no place for (every C1 control among them) and each byte of a
// malformed sequence becomes "?", every other character stays exactly as it
// is. Otherwise the server refuses the whole row ("Cannot transliterate
// character between character sets") and with it the order, on every pass.
// Only a text with a character outside Windows-1252 (the ERP's own set) has
// its column's set read from the database; a column of another set (UTF8
// holds every character) is left to the server.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Query.h"

class TDireccionEnvio;

class TTextosERP {
public:
    using TLeer = std::function<const std::string&()>;
    using TEscribir = std::function<void(const std::string&)>;

    // A text bound for `tabla`.`columna` (names as the system tables keep
    // them, in capitals), read and written through the holder's accessors.
    void Agregar(const char* tabla, const char* columna, TLeer leer, TEscribir escribir);
    void Agregar(const char* tabla, const char* columna, std::string& texto);
    // The texts of a delivery address bound for `tabla` (an order's
    // SALIDAALMACEN row or a customer's DIRECCIONENVIO row: the same
    // ENVIO_ columns).
    void AgregarDireccion(const char* tabla, TDireccionEnvio& direccion);

    // Makes every text added storable, reading the columns' sets on the
    // query's transaction (started when it is not). Answers whether a text
    // changed; the caller logs it once its rows are stored.
    bool Ajustar(db::Query& query);

private:
    struct TTexto {
        const char* tabla;
        const char* columna;
        TLeer leer;
        TEscribir escribir;
    };
    std::vector<TTexto> FTextos;
};
