#pragma once
// The desktop program's reporter: the error boxes and questions that
// business code raises become message boxes; errors also reach the log.
#include "platform/rtl/Reporter.h"

class TReporterQt : public rtl::Reporter {
public:
    void Error(const std::string& title, const std::string& text, const std::string& detail = "") override;
    void Warning(const std::string& title, const std::string& text) override;
    void Info(const std::string& title, const std::string& text) override;
    rtl::Answer Ask(const std::string& title, const std::string& text, rtl::Answer defaultAnswer,
                    bool withCancel = false) override;
};
