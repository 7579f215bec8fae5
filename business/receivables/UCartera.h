#pragma once
// Small helpers shared by the receivables classes: the first-gap scan that
// gives new ids, instalment numbers and movement numbers, the zero-padded
// numbers of the refusal texts and the comparison of amounts at a number of
// decimals.
#include <cstdint>
#include <string>

#include "platform/db/Query.h"

namespace UCartera {

// Opens the query (its text and parameters already set) and walks the
// ascending integers of its first column with a candidate from 1: the first
// value above the candidate stops the walk. The result is the candidate: 1
// for no rows, one more than the last value without a gap, and never more
// than `limite`. The query is closed afterwards.
int64_t PrimerHueco(db::Query& query, int64_t limite);

// `valor` as decimal digits left-padded with zeros to `ancho` ("%0.7d").
std::string Rellenar(int64_t valor, int ancho);

// The decimals of the ERP's amounts (CONFIG "NDecimales", 2 by default).
int Decimales();

// Whether two amounts are equal once both are rounded to `decimales`
// decimals (never an exact floating-point comparison).
bool MismoImporte(double a, double b, int decimales = 2);
// Whether `a` is above `b` at `decimales` decimals.
bool ImporteMayor(double a, double b, int decimales = 2);
// Whether the amount is zero at `decimales` decimals.
bool ImporteCero(double a, int decimales = 2);

// Reports a refusal to the user as a warning; the service's reporter never
// waits for an answer.
void Avisar(const std::string& titulo, const std::string& texto);

}  // namespace UCartera
