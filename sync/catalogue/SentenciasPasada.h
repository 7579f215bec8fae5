#pragma once
// Keeps the statements a pass runs while the pass lasts: every element of a
// pass runs the same statements, which are then prepared once for the pass
// and let go of at its end (a kept statement holds the tables it reads:
// another connection cannot drop them meanwhile). A pass that
// already keeps them, as the order passes do from their first reading,
// keeps its own setting.
#include "platform/db/Database.h"

class TSentenciasPasada {
public:
    explicit TSentenciasPasada(db::Database& base);
    ~TSentenciasPasada();
    TSentenciasPasada(const TSentenciasPasada&) = delete;
    TSentenciasPasada& operator=(const TSentenciasPasada&) = delete;

private:
    db::Database& FBase;
    bool FPuestas;
};
