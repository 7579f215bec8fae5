#pragma once
// One value of a fetched row, as the database layer keeps it.
#include <cstdint>
#include <string>
#include <vector>

namespace db {

struct Cell {
    bool null = true;
    int64_t i = 0;     // integers, scaled numerics (raw), booleans
    double d = 0;      // floats, dates and times as TDateTime
    std::string s;     // texts and blobs
};

using Rows = std::vector<std::vector<Cell>>;

}  // namespace db
