#pragma once
// A program or schema version of four parts (major, minor, release, build).
// The comparable integer formed from the parts numbers the migration
// scripts; two versions are ordered part by part, which agrees with that
// integer wherever it can be formed faithfully.
#include <cstdint>
#include <string>

class TVersion {
public:
    TVersion(int32_t mayor = 0, int32_t menor = 0, int32_t release = 0, int32_t compilacion = 0)
        : FMayor(mayor), FMenor(menor), FRelease(release), FCompilacion(compilacion) {}

    void Copiar(const TVersion& otra);

    // Major, minor and release with at least two digits each, the build
    // with at least `anchoCompilacion` digits, joined without separators and
    // read as a 32-bit signed integer; -1 when the joined text is not one
    // (beyond the range, or a minus sign inside).
    int32_t ValorComparable(int anchoCompilacion) const;
    // Part by part: major, then minor, release and build.
    bool MayorQue(const TVersion& otra) const;
    bool MayorOIgual(const TVersion& otra) const;

    std::string TextoPuntos() const;  // "2.4.1.1"
    std::string TextoComas() const;   // "2,4,1,1"

    int32_t FMayor;
    int32_t FMenor;
    int32_t FRelease;
    int32_t FCompilacion;
};
