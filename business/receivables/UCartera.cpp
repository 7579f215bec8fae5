/*
 * Helpers shared by the receivables code: finding free numbers, padding codes, comparing amounts
 * at a given precision and showing warnings.
 */
#include "business/receivables/UCartera.h"

#include <cmath>

#include "business/core/ContextoNegocio.h"
#include "business/core/Ustringsutils.h"
#include "platform/rtl/Reporter.h"

namespace UCartera {

// Expects the first column in ascending order. For 1, 2, 4 the candidate climbs to 3 and stops at
// 4; an empty result gives 1. Duplicates are passed over, and the candidate never exceeds the
// limit, which is returned without checking whether it is taken.
int64_t PrimerHueco(db::Query& q, int64_t limite) {
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int64_t candidato = 1;
    q.First();
    while (!q.Eof() && candidato < limite) {
        const int64_t valor = q.Fields(0).AsLargeInt();
        if (candidato < valor) break;
        if (valor == candidato) ++candidato;
        q.Next();
    }
    q.Close();
    return candidato;
}

// Zeros go after the sign and the width counts digits only: 42 at width 7 gives 0000042, and -42
// gives -0000042.
std::string Rellenar(int64_t valor, int ancho) {
    const bool negativo = valor < 0;
    std::string digitos = std::to_string(negativo ? -valor : valor);
    if (static_cast<int>(digitos.size()) < ancho) digitos.insert(0, static_cast<size_t>(ancho) - digitos.size(), '0');
    return negativo ? "-" + digitos : digitos;
}

namespace {
// Comparing whole units avoids binary fraction noise: at 2 decimals 10.004 and 10.00 both become
// 1000, hence equal.
int64_t Centimos(double a, int decimales) {
    return std::llround(Ustringsutils::Redondear(a, decimales) * std::pow(10.0, decimales));
}
}  // namespace

int Decimales() { return ContextoNegocio::Actual().NDecimales(); }

bool MismoImporte(double a, double b, int decimales) { return Centimos(a, decimales) == Centimos(b, decimales); }
bool ImporteMayor(double a, double b, int decimales) { return Centimos(a, decimales) > Centimos(b, decimales); }
bool ImporteCero(double a, int decimales) { return Centimos(a, decimales) == 0; }

void Avisar(const std::string& titulo, const std::string& texto) { rtl::CurrentReporter().Warning(titulo, texto); }

}  // namespace UCartera
