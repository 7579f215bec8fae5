#pragma once
// The version of the connector schema that the service has reached, read
// on any connection to the ERP database: the settings window stores the
// accepted order states and the export warehouses only from the versions
// that hold them.
#include <optional>

#include "platform/db/Database.h"
#include "shopdata/Version.h"

class TVersionEsquema {
public:
    enum class TEstado {
        SinTabla,  // PS_APP_VERSION does not exist: the service never ran on it
        SinFila,   // the table is empty
        Leida,
    };
    struct TLectura {
        TEstado estado = TEstado::SinTabla;
        TVersion version;
    };
    // Reads in the caller's transaction; database errors reach the caller.
    static TLectura Leer(db::Database& bd, db::Transaction& tr);
    // Whether the reading is a version at least `minima` ("a.b.c.d").
    static bool AlMenos(const TLectura& lectura, const char* minima);

    // The versions from which PS_CONFIG holds the rows the window edits.
    static constexpr const char* kEstadosPedidos = "1.2.1.1";
    static constexpr const char* kAlmacenesExportacion = "2.2.2.0";
};
