/*
 * Turns ERP values into the text forms used in request bodies, and reads shop values back.
 * Amounts, ids and flags become JSON strings, and Cuerpo writes the finished object. Izquierda and
 * Numero serve the imports. No state is shared, so call order does not matter.
 */
#include "connectors/woocommerce/JsonTransform.h"

#include <charconv>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Number.h"
#include "shopdata/RestWC.h"

namespace {

void ReemplazarTodo(std::string& texto, const std::string& de, const std::string& a) {
    // The search resumes after the inserted text, so a replacement containing the searched text
    // cannot loop forever.
    for (size_t pos = texto.find(de); pos != std::string::npos; pos = texto.find(de, pos + a.size()))
        texto.replace(pos, de.size(), a);
}

}  // namespace

std::string TJsonTransform::EscaparTextoJson(const std::string& texto) {
    std::string r = texto;
    ReemplazarTodo(r, "\"", "");
    ReemplazarTodo(r, "\\", "/");
    // Must come before the tab step: otherwise the CR LF made from tabs would be reduced to LF.
    ReemplazarTodo(r, "\r\n", "\n");
    ReemplazarTodo(r, "\xE2\x80\xA2", "");  // •
    ReemplazarTodo(r, "\t", "\r\n");
    return r;
}

nlohmann::json TJsonTransform::Importe(double valor) {
    return rtl::FloatToStr(valor);
}

nlohmann::json TJsonTransform::ImporteSimple(float valor) {
    char buf[64];
    // Widening 3.3f directly would give about 3.29999995; going through its shortest text gives
    // 3.3.
    const auto fin = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed).ptr;
    double doble = 0;
    std::from_chars(buf, fin, doble);
    return rtl::FloatToStr(doble);
}

nlohmann::json TJsonTransform::Id(int64_t id) {
    return rtl::IntToStr(id);
}

nlohmann::json TJsonTransform::Booleano(bool valor) {
    return valor ? "true" : "false";
}


std::string TJsonTransform::Cuerpo(const Objeto& objeto) {
    return objeto.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TJsonTransform::Izquierda(const std::string& texto, size_t n) {
    size_t pos = 0;
    for (size_t i = 0; i < n && pos < texto.size(); ++i)
        rtl::NextUtf8Char(texto, pos);
    return texto.substr(0, pos);
}

double TJsonTransform::Numero(const nlohmann::json& objeto, const char* clave) {
    return rtl::TryStrToFloat(RestWC::Texto(objeto, clave)).value_or(0);
}
