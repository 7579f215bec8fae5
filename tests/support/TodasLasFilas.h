#pragma once
// Every row of every table of the test database, in one text: what a test
// compares before and after a step that must write nothing.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/db/Query.h"
#include "tests/support/ErpDatabase.h"

namespace testsupport {

inline std::string TodasLasFilas(TestDatabase& t) {
    std::vector<std::string> tablas;
    {
        auto q = t.NewQuery();
        q->SQL().Add("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND "
                     "RDB$VIEW_BLR IS NULL ORDER BY 1");
        for (q->Open(); !q->Eof(); q->Next()) tablas.push_back(q->Fields(0).AsString());
        q->Close();
    }
    std::string texto;
    for (const std::string& tabla : tablas) {
        auto q = t.NewQuery();
        q->SQL().Add("SELECT * FROM " + tabla);
        std::vector<std::string> filas;
        for (q->Open(); !q->Eof(); q->Next()) {
            std::string fila;
            for (int i = 0; i < q->FieldCount(); ++i)
                fila += (q->Fields(i).IsNull() ? std::string("NULL") : q->Fields(i).AsString()) + "|";
            filas.push_back(fila);
        }
        q->Close();
        std::sort(filas.begin(), filas.end());
        texto += tabla + ":\n";
        for (const std::string& f : filas) texto += "  " + f + "\n";
    }
    return texto;
}

}  // namespace testsupport
