#include "shopdata/Version.h"

#include <cstdlib>

#include "platform/rtl/Number.h"

namespace {

// The number pattern of `ancho` zeros: at least that many digits, a minus
// sign before a negative value.
std::string Ceros(int32_t valor, int ancho) {
    const int64_t v = valor;
    std::string digitos = std::to_string(v < 0 ? -v : v);
    if (static_cast<int>(digitos.size()) < ancho) digitos.insert(0, static_cast<size_t>(ancho) - digitos.size(), '0');
    return v < 0 ? "-" + digitos : digitos;
}

}  // namespace

void TVersion::Copiar(const TVersion& otra) {
    FMayor = otra.FMayor;
    FMenor = otra.FMenor;
    FRelease = otra.FRelease;
    FCompilacion = otra.FCompilacion;
}

int32_t TVersion::ValorComparable(int anchoCompilacion) const {
    const std::string texto =
        Ceros(FMayor, 2) + Ceros(FMenor, 2) + Ceros(FRelease, 2) + Ceros(FCompilacion, anchoCompilacion);
    auto v = rtl::TryStrToInt(texto);
    return v ? *v : -1;
}

bool TVersion::MayorQue(const TVersion& otra) const { return ValorComparable(3) > otra.ValorComparable(3); }

bool TVersion::MayorOIgual(const TVersion& otra) const { return ValorComparable(3) >= otra.ValorComparable(3); }

std::string TVersion::TextoPuntos() const {
    return std::to_string(FMayor) + "." + std::to_string(FMenor) + "." + std::to_string(FRelease) + "." +
           std::to_string(FCompilacion);
}

std::string TVersion::TextoComas() const {
    return std::to_string(FMayor) + "," + std::to_string(FMenor) + "," + std::to_string(FRelease) + "," +
           std::to_string(FCompilacion);
}
