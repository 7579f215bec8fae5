#pragma once
// The reporter of a program without a user (the service): every error box
// and question of the business code becomes a log record, and a question is
// answered with its default at once.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/rtl/Reporter.h"

class TReporterLog : public rtl::Reporter {
public:
    // Writes one record with user "Sistema" and database column "-": the
    // data module's own writing, which takes the shop's credentials out of
    // the text as for every other record.
    using TEscribir = std::function<void(uint8_t nivel, bool alUsuario, const std::string& mensaje)>;

    explicit TReporterLog(TEscribir escribir) : FEscribir(std::move(escribir)) {}

    // Errors at level 0, warnings at level 1, both also in the user log;
    // information at level 2 in the application log. The detail follows
    // the text after ": ".
    void Error(const std::string& title, const std::string& text, const std::string& detail = "") override;
    void Warning(const std::string& title, const std::string& text) override;
    void Info(const std::string& title, const std::string& text) override;
    // Logged at level 1 with the answer taken.
    rtl::Answer Ask(const std::string& title, const std::string& text, rtl::Answer defaultAnswer,
                    bool withCancel = false) override;

private:
    TEscribir FEscribir;
};
