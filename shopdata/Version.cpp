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

namespace {

// The four parts in order. Within the comparable value's widths (minor and
// release up to 99, build up to 999) this orders versions as that value
// does; beyond them the value would order 2.100.0.0 above 3.0.0.0, or give
// -1 to 3000.0.0.0, while the parts still order them rightly.
int Comparar(const TVersion& a, const TVersion& b) {
    const int32_t pa[] = {a.FMayor, a.FMenor, a.FRelease, a.FCompilacion};
    const int32_t pb[] = {b.FMayor, b.FMenor, b.FRelease, b.FCompilacion};
    for (int i = 0; i < 4; ++i)
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    return 0;
}

}  // namespace

bool TVersion::MayorQue(const TVersion& otra) const { return Comparar(*this, otra) > 0; }

bool TVersion::MayorOIgual(const TVersion& otra) const { return Comparar(*this, otra) >= 0; }

std::string TVersion::TextoPuntos() const {
    return std::to_string(FMayor) + "." + std::to_string(FMenor) + "." + std::to_string(FRelease) + "." +
           std::to_string(FCompilacion);
}

std::string TVersion::TextoComas() const {
    return std::to_string(FMayor) + "," + std::to_string(FMenor) + "," + std::to_string(FRelease) + "," +
           std::to_string(FCompilacion);
}
