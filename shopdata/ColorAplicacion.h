#pragma once
// The accent colour of the running application, which the desktop
// program's dialogs paint their title and bottom panels with. Colours are
// values with red in the low byte, then green, then blue.
#include <cstdint>
#include <string>

namespace ColorAplicacion {

void SetCodigoAplicacion(const std::string& codigo);
std::string CodigoAplicacion();
// "QSYN": 7209180 (220, 0, 110); any other code: 6266376 (8, 158, 95).
int32_t ObtenerColorAplicacion();

}  // namespace ColorAplicacion
