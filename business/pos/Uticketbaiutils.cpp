/*
 * Hashes a text byte by byte through a table of 256 entries and prints the resulting byte in
 * decimal, padded to a fixed width.
 */
#include "business/pos/Uticketbaiutils.h"

#include <cstdio>

namespace Uticketbaiutils {

namespace {

constexpr std::array<uint8_t, 256> ConstruirTabla() {
    std::array<uint8_t, 256> tabla{};
    for (int i = 0; i < 256; ++i) {
        uint8_t c = static_cast<uint8_t>(i);
        for (int b = 0; b < 8; ++b) c = static_cast<uint8_t>((c & 0x80) ? (c << 1) ^ 0x07 : (c << 1));
        tabla[static_cast<size_t>(i)] = c;
    }
    return tabla;
}

}  // namespace

const std::array<uint8_t, 256> CRC8_Table = ConstruirTabla();

std::string Calculate_CRC8(const std::string& texto) {
    uint8_t crc = 0;
    // The index is cut to one byte, so it cannot leave the table; the single byte 0x01 gives 7,
    // printed "007".
    for (unsigned char byte : texto) crc = CRC8_Table[static_cast<uint8_t>(crc ^ byte)];
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%.*d", 3, static_cast<int>(crc));
    return buffer;
}

}  // namespace Uticketbaiutils
