#pragma once
#include <cerrno>
#include <string>

#include "platform/rtl/Exception.h"

namespace db {

// A database failure: the server's message and its Firebird error code
// (for example 335544344 when the database file cannot be opened). Errors of
// the access layer itself (an unknown parameter or field) carry code 0.
class Error : public rtl::Exception {
public:
    Error(const std::string& message, long code = 0, int sqlCode = 0, int systemCode = 0)
        : rtl::Exception(message, code), sqlCode_(sqlCode), systemCode_(systemCode) {}
    int SqlCode() const { return sqlCode_; }
    // The operating system's error number the engine reported with the
    // failure (ENOENT for a file that is not there), 0 when it gave none.
    // Error 335544344 alone does not tell a missing file from one another
    // engine holds locked.
    int SystemCode() const { return systemCode_; }
    bool FileMissing() const;

private:
    int sqlCode_;
    int systemCode_;
};

inline bool Error::FileMissing() const { return Code() == 335544344 && systemCode_ == ENOENT; }

}  // namespace db
