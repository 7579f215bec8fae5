#pragma once
// Switches LC_NUMERIC to a locale whose decimal separator is "," for the life
// of the object. scripts/setup generates es_ES.UTF-8; a test that needs the
// locale fails without it (a skip would hide that CI never runs it).
#include <clocale>
#include <string>

namespace rtl::testing {

class CommaLocale {
public:
    CommaLocale() {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        saved_ = current ? current : "C";
        for (const char* name : {"es_ES.UTF-8", "es_ES.utf8", "es_ES", "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8",
                                 "fr_FR.utf8"}) {
            if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
                active_ = true;
                return;
            }
        }
        std::setlocale(LC_NUMERIC, saved_.c_str());
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return active_; }

    static constexpr const char* kMissing =
        "no locale with a decimal comma is installed: run scripts/setup (it generates es_ES.UTF-8)";

private:
    std::string saved_;
    bool active_ = false;
};

}  // namespace rtl::testing
