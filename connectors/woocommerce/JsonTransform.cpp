#include "connectors/woocommerce/JsonTransform.h"

#include "platform/rtl/Number.h"

namespace {

void ReemplazarTodo(std::string& texto, const std::string& de, const std::string& a) {
    for (size_t pos = texto.find(de); pos != std::string::npos; pos = texto.find(de, pos + a.size()))
        texto.replace(pos, de.size(), a);
}

}  // namespace

std::string TJsonTransform::EscaparTextoJson(const std::string& texto) {
    std::string r = texto;
    ReemplazarTodo(r, "\"", "");
    ReemplazarTodo(r, "\\", "/");
    ReemplazarTodo(r, "\r\n", "\n");
    ReemplazarTodo(r, "\xE2\x80\xA2", "");  // •
    ReemplazarTodo(r, "\t", "\r\n");
    return r;
}

nlohmann::json TJsonTransform::Importe(double valor) {
    return rtl::FloatToStr(valor);
}

nlohmann::json TJsonTransform::Id(int64_t id) {
    return rtl::IntToStr(id);
}

nlohmann::json TJsonTransform::Booleano(bool valor) {
    return valor ? "true" : "false";
}

std::string TJsonTransform::Cuerpo(const nlohmann::json& objeto) {
    return objeto.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
