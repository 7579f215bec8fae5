#pragma once
// The ERP settings store over the CONFIG table (SECTION, OPTIONNAME,
// OPTIONVALUE) of one database: the company database (the data module's
// DBStorage) or the ERP's system database (APPStorage).
#include <mutex>
#include <optional>
#include <string>

#include "business/masterdata/AlmacenConfig.h"
#include "platform/db/Query.h"

class TConfigBD : public TAlmacenConfig {
public:
    // Reads on the database with the transaction given (both borrowed).
    TConfigBD(db::Database& bd, db::Transaction& tr);

    // The OPTIONVALUE of the row with that SECTION and OPTIONNAME (the first
    // one when there are several); nothing without a row or for NULL. Each
    // read commits its transaction, which therefore holds nothing else.
    std::optional<std::string> LeerValor(const std::string& seccion, const std::string& nombre) override;

private:
    db::Database& FBD;
    db::Transaction& FTr;
    std::mutex FMutex;
};
