#pragma once
// A writable store of ERP settings over the CONFIG table (SECTION,
// OPTIONNAME, OPTIONVALUE) of one database, through the caller's database
// and transaction. A setting is addressed by a path, its section, a
// backslash and its name; the section is everything before the last
// backslash. Values are stored as text: booleans "TRUE"/"FALSE", numbers in
// decimal with "." as separator, date-times "dd/mm/yyyy hh:nn:ss". Nothing
// here starts or ends the transaction; errors of the database reach the
// caller.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"

class TAlmacenAjustesBD {
public:
    TAlmacenAjustesBD(db::Database& database, db::Transaction& transaction);

    db::Database& GetDatabase() { return FDatabase; }
    db::Transaction& GetTransaction() { return FTransaction; }

    // The row of the path takes the value (every row of it, when the table
    // holds it twice); a missing row is inserted.
    void WriteString(const std::string& ruta, const std::string& valor);
    void WriteInteger(const std::string& ruta, int64_t valor);
    void WriteBoolean(const std::string& ruta, bool valor);
    void WriteFloat(const std::string& ruta, double valor);
    void WriteDateTime(const std::string& ruta, rtl::TDateTime valor);
    // A list under the section `ruta`: the row <item>Count with the number
    // of lines and one row <item><n> per line from 0; rows of lines beyond
    // the new count are removed.
    void WriteStringList(const std::string& ruta, const std::vector<std::string>& lineas, const std::string& elemento);
    // Removes every row of the section.
    void EraseSection(const std::string& seccion);

private:
    void Escribir(const std::string& seccion, const std::string& nombre, const std::string& valor);

    db::Database& FDatabase;
    db::Transaction& FTransaction;
    std::unique_ptr<db::Statement> FSentencia;
};
