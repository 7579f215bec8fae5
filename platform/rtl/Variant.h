#pragma once
// A key or field value that can be absent (null), an integer, a double, a
// text, a boolean or a date.
#include <cstdint>
#include <string>
#include <variant>

#include "platform/rtl/DateTime.h"

namespace rtl {

class Variant {
public:
    enum class Kind { Null, Integer, Double, Text, Boolean, Date };

    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(int v) : v_(int64_t(v)) {}
    Variant(int64_t v) : v_(v) {}
    Variant(double v) : v_(v) {}
    Variant(bool v) : v_(v) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(std::string v) : v_(std::move(v)) {}
    static Variant FromDate(TDateTime d) { Variant r; r.v_ = DateBox{d}; return r; }

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool IsNull() const { return kind() == Kind::Null; }

    // Conversions as the original's variants do them: null gives "", 0, 0.0,
    // false; texts are read as numbers (ConvertError when they are not).
    std::string AsString() const;
    int64_t AsInt64() const;
    int32_t AsInteger() const { return static_cast<int32_t>(AsInt64()); }
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;

    bool operator==(const Variant& o) const;

private:
    struct DateBox {
        TDateTime value;
        bool operator==(const DateBox&) const = default;
    };
    std::variant<std::monostate, int64_t, double, std::string, bool, DateBox> v_;
};

}  // namespace rtl
