/*
 * Each method builds one text and hands it to `FEscribir`, dropping the title; the constructor
 * must therefore receive a callable function, since calling an empty std::function throws.
 */
#include "shopdata/ReporterLog.h"

void TReporterLog::Error(const std::string&, const std::string& text, const std::string& detail) {
    FEscribir(0, true, detail.empty() ? text : text + ": " + detail);
}

void TReporterLog::Warning(const std::string&, const std::string& text) { FEscribir(1, true, text); }

void TReporterLog::Info(const std::string&, const std::string& text) { FEscribir(2, false, text); }

rtl::Answer TReporterLog::Ask(const std::string&, const std::string& text, rtl::Answer defaultAnswer, bool) {
    // An answer other than Yes or No is logged as "Cancelar".
    const char* respuesta = defaultAnswer == rtl::Answer::Yes ? "Sí" : defaultAnswer == rtl::Answer::No ? "No" : "Cancelar";
    FEscribir(1, false, text + " (respuesta: " + respuesta + ")");
    return defaultAnswer;
}
