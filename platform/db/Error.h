#pragma once
#include <string>

#include "platform/rtl/Exception.h"

namespace db {

// A database failure: the server's message and its Firebird error code
// (for example 335544344 when the database file cannot be opened). Errors of
// the access layer itself (an unknown parameter or field) carry code 0.
class Error : public rtl::Exception {
public:
    Error(const std::string& message, long code = 0, int sqlCode = 0)
        : rtl::Exception(message, code), sqlCode_(sqlCode) {}
    int SqlCode() const { return sqlCode_; }

private:
    int sqlCode_;
};

}  // namespace db
