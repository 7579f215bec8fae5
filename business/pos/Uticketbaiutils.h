#pragma once
// The check code that closes a TicketBAI identifier: CRC-8 with polynomial
// 0x07, initial value 0, no reflection and no final exclusive or, over the
// text's UTF-8 bytes, written as three decimal digits.
#include <array>
#include <cstdint>
#include <string>

namespace Uticketbaiutils {

// Entry i is the byte i shifted left eight times, each shift followed by an
// exclusive or with 0x07 when the bit shifted out was 1.
extern const std::array<uint8_t, 256> CRC8_Table;

// "000" to "255"; the text is UTF-8.
std::string Calculate_CRC8(const std::string& texto);

}  // namespace Uticketbaiutils
