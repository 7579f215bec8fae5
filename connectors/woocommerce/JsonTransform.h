#pragma once
// Conversion between the ERP's business objects and the JSON of a
// WooCommerce shop. Request bodies are one JSON object written compact in
// UTF-8; amounts, ids of other records and flags travel as JSON strings.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

class TJsonTransform {
public:
    // A long ERP text (product descriptions) prepared for a JSON string:
    // quotation marks removed, backslashes made slashes, CR LF made LF,
    // bullets (U+2022) removed, tabs made CR LF. Never fails.
    static std::string EscaparTextoJson(const std::string& texto);

    // An amount (price, weight, stock) as the JSON string of its decimal
    // form: "." as separator, no trailing zeros, at most 15 significant
    // digits (12.5 -> "12.5", 10 -> "10").
    static nlohmann::json Importe(double valor);
    // The id of another shop record as the JSON string of its digits.
    static nlohmann::json Id(int64_t id);
    // A flag as the JSON string "true" or "false".
    static nlohmann::json Booleano(bool valor);
    // The body of a request: compact JSON, UTF-8 (a malformed UTF-8 sequence
    // in a text becomes U+FFFD instead of failing).
    static std::string Cuerpo(const nlohmann::json& objeto);
};
