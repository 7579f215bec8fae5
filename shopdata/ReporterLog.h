#pragma once
// The reporter of a program without a user (the service): every error box
// and question of the business code becomes a log record, and a question is
// answered with its default at once.
#include "platform/rtl/Reporter.h"

class TEscritorLog;

class TReporterLog : public rtl::Reporter {
public:
    explicit TReporterLog(TEscritorLog& escritor) : FEscritor(escritor) {}

    // Errors at level 0, warnings at level 1, both also in the user log;
    // information at level 2 in the application log; user "Sistema",
    // database column "-". The detail follows the text after ": ".
    void Error(const std::string& title, const std::string& text, const std::string& detail = "") override;
    void Warning(const std::string& title, const std::string& text) override;
    void Info(const std::string& title, const std::string& text) override;
    // Logged at level 1 with the answer taken.
    rtl::Answer Ask(const std::string& title, const std::string& text, rtl::Answer defaultAnswer,
                    bool withCancel = false) override;

private:
    TEscritorLog& FEscritor;
};
