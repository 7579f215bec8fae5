#include "shopdata/ReporterLog.h"

#include "shopdata/EscritorLog.h"

void TReporterLog::Error(const std::string&, const std::string& text, const std::string& detail) {
    FEscritor.EscribirLog(0, true, "Sistema", "-", detail.empty() ? text : text + ": " + detail);
}

void TReporterLog::Warning(const std::string&, const std::string& text) {
    FEscritor.EscribirLog(1, true, "Sistema", "-", text);
}

void TReporterLog::Info(const std::string&, const std::string& text) {
    FEscritor.EscribirLog(2, false, "Sistema", "-", text);
}

rtl::Answer TReporterLog::Ask(const std::string&, const std::string& text, rtl::Answer defaultAnswer, bool) {
    const char* respuesta = defaultAnswer == rtl::Answer::Yes ? "Sí" : defaultAnswer == rtl::Answer::No ? "No" : "Cancelar";
    FEscritor.EscribirLog(1, false, "Sistema", "-", text + " (respuesta: " + respuesta + ")");
    return defaultAnswer;
}
