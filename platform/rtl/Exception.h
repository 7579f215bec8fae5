#pragma once
// The one exception type of the system: it carries the message that the
// operator reads (Spanish, as the system words it) and, for database
// failures, the Firebird error code.
#include <stdexcept>
#include <string>

namespace rtl {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, long code = 0)
        : std::runtime_error(message), code_(code) {}
    const std::string Message() const { return what(); }
    long Code() const { return code_; }

private:
    long code_;
};

// A text that does not hold a number of the asked kind.
class ConvertError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace rtl
