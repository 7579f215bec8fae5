/*
 * Converts the held value to the type asked for by a switch on kind(), which is the index of the
 * alternative in v_. Texts go through the number and date parsers, and AsBoolean and AsDateTime
 * fall back on AsFloat for kinds they do not treat themselves.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"

namespace rtl {

std::string Variant::AsString() const {
    switch (kind()) {
        case Kind::Null: return "";
        case Kind::Integer: return std::to_string(std::get<int64_t>(v_));
        case Kind::Double: return FloatToStr(std::get<double>(v_));
        case Kind::Text: return std::get<std::string>(v_);
        case Kind::Boolean: return std::get<bool>(v_) ? "True" : "False";
        case Kind::Date: {
            TDateTime d = std::get<DateBox>(v_).value;
            // A value without a fraction prints as a date alone: 45000.0 gives only the date,
            // 45000.5 the date and the time.
            return d == static_cast<int64_t>(d) ? DateToStr(d) : DateTimeToStr(d);
        }
    }
    return "";
}

int64_t Variant::AsInt64() const {
    switch (kind()) {
        case Kind::Null: return 0;
        case Kind::Integer: return std::get<int64_t>(v_);
        // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
        case Kind::Double: return static_cast<int64_t>(std::get<double>(v_));
        case Kind::Text: return StrToInt64(std::get<std::string>(v_));
        case Kind::Boolean: return std::get<bool>(v_) ? 1 : 0;
        case Kind::Date: return static_cast<int64_t>(std::get<DateBox>(v_).value);
    }
    return 0;
}

double Variant::AsFloat() const {
    switch (kind()) {
        case Kind::Null: return 0;
        case Kind::Integer: return static_cast<double>(std::get<int64_t>(v_));
        case Kind::Double: return std::get<double>(v_);
        case Kind::Text: return StrToFloat(std::get<std::string>(v_));
        case Kind::Boolean: return std::get<bool>(v_) ? 1 : 0;
        case Kind::Date: return std::get<DateBox>(v_).value;
    }
    return 0;
}

bool Variant::AsBoolean() const {
    switch (kind()) {
        case Kind::Null: return false;
        case Kind::Boolean: return std::get<bool>(v_);
        case Kind::Text: {
            const auto& s = std::get<std::string>(v_);
            if (s == "True" || s == "true" || s == "TRUE") return true;
            if (s == "False" || s == "false" || s == "FALSE") return false;
            // Other texts count as numbers: "0" is false and "2" is true.
            return AsFloat() != 0;
        }
        default: return AsFloat() != 0;
    }
}

TDateTime Variant::AsDateTime() const {
    if (kind() == Kind::Text) return StrToDateTime(std::get<std::string>(v_));
    return AsFloat();
}

// The kind counts as well as the value: integer 1 differs from double 1.0, and two nulls are
// equal.
bool Variant::operator==(const Variant& o) const { return v_ == o.v_; }

}  // namespace rtl
