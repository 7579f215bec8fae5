#pragma once
// Where the pole display writes the failures of its port: the display never
// raises them to its caller, it hands the message to this interface.
#include <string>

class TDisplayLog {
public:
    virtual ~TDisplayLog() = default;
    // Records one failure (UTF-8 text); the record gets its own time stamp.
    // A failure to keep the record is raised (rtl::Exception).
    virtual void Anotar(const std::string& mensaje) = 0;
};
