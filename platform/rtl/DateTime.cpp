/*
 * Converts calendar dates and clock times, text and Unix seconds to and from a double that counts
 * days. Two inverse helpers turn a civil date into a day number and back. Encoding checks the
 * parts and adds the time as a fraction; decoding rounds to whole milliseconds and then splits,
 * and formatting works from those decoded parts. Before day zero the fraction grows away from
 * zero, so -1.25 is 06:00 on day -1: whatever builds or splits a value must treat the sign of the
 * day apart from the time.
 */
#include "platform/rtl/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/rtl/Exception.h"

namespace rtl {

namespace {

// A double, so that dividing by it gives a fraction of a day; decoding casts it to an integer for
// the whole-number / and %.
constexpr double kMsPerDay = 86400000.0;

// Days from 1899-12-30 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
    // The year is counted from March, which puts the leap day at its end: January and February
    // belong to the year before. 2024-02-15 becomes year 2023, month index 11.
    y -= m <= 2;
    // Rounds down for negative years too, so that the year within the 400-year era stays in
    // 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * index + 2) / 5 is the number of days before a month counted from March: 0 for March,
    // 31 for April, 61 for May. For 2024-02-15 it is 337, and doy is 351.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468 + 25569;  // 25569: 1899-12-30 .. 1970-01-01
}

// Exact inverse of DaysFromCivil. Day 45337 gives doe 8751, yoe 23, doy 351 and mp 11, hence
// 2024-02-15.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z -= 25569;
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365; without that, the last day of a leap year
    // would count as the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year they were taken from in DaysFromCivil.
    y = static_cast<int>(yy + (m <= 2));
}

std::string Pad(int v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

}  // namespace

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Leaves out untouched on failure. The month is tested before DaysInMonth is asked, and 1899-12-30
// is accepted although its value is 0; earlier dates give negative values.
bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    out = static_cast<double>(DaysFromCivil(year, month, day));
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r)) throw ConvertError("Fecha no válida");
    return r;
}

// The result is at least 0 and below 1: 10:30 is 37800000 ms, or 0.4375. Hour 24 and second 60 are
// refused.
TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        throw ConvertError("Hora no válida");
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    TDateTime d = EncodeDate(year, month, day);
    // 1899-12-29 06:00 is -1 - 0.25 = -1.25. A plain sum would give -0.75, which decodes as 18:00
    // on 1899-12-30.
    TDateTime t = EncodeTime(hour, minute, second, millisecond);
    // Before 1899-12-30 the original adds the time away from zero.
    return d >= 0 ? d + t : d - t;
}

DateParts DecodeDateTime(TDateTime value) {
    DateParts p;
    // Round to the millisecond first so that 0.99999999 of a day is not
    // shown as 23:59:59.999 when it stands for the next midnight.
    int64_t ms = static_cast<int64_t>(std::llround(std::fabs(value) * kMsPerDay));
    // The split works on the absolute value, so the remainder is the time of day on both sides of
    // day zero. Only the day number gets its sign back: -1.25 is day 1 with 21600000 ms left, that
    // is day -1 at 06:00.
    int64_t days = ms / static_cast<int64_t>(kMsPerDay);
    int64_t msOfDay = ms % static_cast<int64_t>(kMsPerDay);
    if (value < 0) days = -days;
    CivilFromDays(days, p.year, p.month, p.day);
    p.hour = static_cast<int>(msOfDay / 3600000);
    p.minute = static_cast<int>(msOfDay / 60000 % 60);
    p.second = static_cast<int>(msOfDay / 1000 % 60);
    p.millisecond = static_cast<int>(msOfDay % 1000);
    return p;
}

int DayOfWeek(TDateTime value) {
    // The day is the one DecodeDateTime gives: the whole part taken towards
    // zero (before 1899-12-30 the fraction is the time, not an earlier day),
    // after rounding to the millisecond.
    int64_t ms = static_cast<int64_t>(std::llround(std::fabs(value) * kMsPerDay));
    int64_t days = ms / static_cast<int64_t>(kMsPerDay);
    if (value < 0) days = -days;
    // 1899-12-30 was a Saturday (7).
    int64_t r = ((days % 7) + 7 + 6) % 7;  // 0 = Sunday
    // The remainder of a negative day is negative in C++, and the added 7 brings it above zero.
    // For 2024-02-15, 45337 % 7 is 5, r is 18 % 7 = 4, and the result is 5, Thursday.
    return static_cast<int>(r) + 1;
}

// Local time of the machine, whereas UnixToDateTime applies no time zone.
TDateTime Now() {
    using namespace std::chrono;
    // Read once, so that the seconds and the milliseconds come from the same instant.
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

TDateTime Date() { return DateOf(Now()); }

// Goes through the decoded parts instead of cutting the fraction off, so a value a hair below
// midnight counts as the next day, as it does when shown. Throws ConvertError when the year falls
// outside 1..9999.
TDateTime DateOf(TDateTime value) {
    auto p = DecodeDateTime(value);
    return EncodeDate(p.year, p.month, p.day);
}

// Not negative even before 1899-12-30: -1.25 gives 0.25.
TDateTime TimeOf(TDateTime value) {
    auto p = DecodeDateTime(value);
    return EncodeTime(p.hour, p.minute, p.second, p.millisecond);
}

TDateTime IncDay(TDateTime value, int days) { return value + days; }
// The divisor is a double because an integer division would drop the part below a day; 90 minutes
// add 0.0625.
TDateTime IncMinute(TDateTime value, int64_t minutes) { return value + minutes / 1440.0; }

std::string FormatDateTime(const std::string& pattern, TDateTime value) {
    DateParts p = DecodeDateTime(value);
    std::string out;
    size_t i = 0;
    // Length of the run of one letter at i, without regard to case; c must be given in lower case.
    auto count = [&](char c) {
        size_t n = 0;
        while (i + n < pattern.size() && (pattern[i + n] | 0x20) == c) ++n;
        return n;
    };
    // "m" right after an hour ("hh:mm", "HHmmss") means minutes, as in the
    // original formatter: the last letter token is remembered across
    // separators and quoted text.
    char lastToken = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        char lc = static_cast<char>(c | 0x20);
        if (c == '"' || c == '\'') {
            size_t end = pattern.find(c, i + 1);
            // An unclosed quote takes the rest of the pattern as literal text.
            if (end == std::string::npos) end = pattern.size();
            out += pattern.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const bool letter = lc >= 'a' && lc <= 'z';
        if (letter) {
            if (lc == 'm' && lastToken == 'h') lc = 'n';
            // Remembers the letter after the change to 'n', so in "hh:mm mm" the second "mm" is
            // the month again. Other unquoted letters count as well: in "hhTmm" the T makes "mm"
            // the month, while a quoted T leaves it as minutes.
            lastToken = lc;
        }
        size_t n;
        switch (lc) {
            case 'd':
                n = count('d');
                out += n >= 2 ? Pad(p.day, 2) : std::to_string(p.day);
                i += n;
                break;
            case 'm':
                n = count('m');
                out += n >= 2 ? Pad(p.month, 2) : std::to_string(p.month);
                i += n;
                break;
            case 'y':
                n = count('y');
                out += n <= 2 ? Pad(p.year % 100, 2) : Pad(p.year, 4);
                i += n;
                break;
            case 'h':
                n = count('h');
                out += n >= 2 ? Pad(p.hour, 2) : std::to_string(p.hour);
                i += n;
                break;
            case 'n':
                // Minutes may be written with 'm' or 'n', so the run is counted on the letter that
                // stands in the pattern.
                n = count(static_cast<char>(c | 0x20));
                out += n >= 2 ? Pad(p.minute, 2) : std::to_string(p.minute);
                i += n;
                break;
            case 's':
                n = count('s');
                out += n >= 2 ? Pad(p.second, 2) : std::to_string(p.second);
                i += n;
                break;
            case 'z':
                n = count('z');
                // One or two letters print the number without zeros in front: 7 ms is "7" with "z"
                // and "007" with "zzz".
                out += n >= 3 ? Pad(p.millisecond, 3) : std::to_string(p.millisecond);
                i += n;
                break;
            default:
                out += c;
                ++i;
        }
    }
    return out;
}

// Sets out only when the whole reading succeeds; a text with a date alone gives midnight.
bool TryStrToDateTime(const std::string& text, TDateTime& out) {
    int a = 0, b = 0, c = 0, h = 0, n = 0, s = 0, z = 0;
    char sep1 = 0, sep2 = 0;
    int consumed = 0;
    const char* t = text.c_str();
    while (*t == ' ') ++t;
    // Each %c takes the separator, so the '-' of "2024-02-15" is not read as the sign of the next
    // number. %n is not counted in the result, so 5 means that all the fields were read.
    if (std::sscanf(t, "%d%c%d%c%d%n", &a, &sep1, &b, &sep2, &c, &consumed) < 5) return false;
    int y, m, d;
    // The separator decides the order: day first with slashes, year first with dashes. Mixed
    // separators are refused.
    if (sep1 == '/' && sep2 == '/') {
        d = a; m = b; y = c;
    } else if (sep1 == '-' && sep2 == '-') {
        y = a; m = b; d = c;
    } else {
        return false;
    }
    const char* rest = t + consumed;
    TDateTime date;
    if (!TryEncodeDate(y, m, d, date)) return false;
    while (*rest == ' ') ++rest;
    if (*rest == 'T') ++rest;
    if (*rest) {
        int used = 0;
        int got = std::sscanf(rest, "%d:%d%n", &h, &n, &used);
        if (got < 2) return false;
        rest += used;
        if (*rest == ':') {
            if (std::sscanf(rest, ":%d%n", &s, &used) < 1) return false;
            rest += used;
            if (*rest == '.') {
                // Filled with zeros so that a short fraction keeps its weight: ".5" is 500 ms.
                // Digits after the third are skipped, not rounded.
                char frac[4] = {'0', '0', '0', 0};
                int k = 0;
                ++rest;
                while (*rest >= '0' && *rest <= '9') {
                    if (k < 3) frac[k++] = *rest;
                    ++rest;
                }
                z = std::atoi(frac);
            }
        }
        while (*rest == ' ') ++rest;
        // Reading ends at a zone mark, and the clock time is kept as written, without a shift.
        if (*rest && *rest != 'Z' && *rest != '+' && *rest != '-') return false;
        // The sum below checks nothing itself, so the ranges are tested here, with the same limits
        // as EncodeTime.
        if (h > 23 || n > 59 || s > 59 || h < 0 || n < 0 || s < 0) return false;
    }
    const TDateTime time = (((h * 60.0 + n) * 60.0 + s) * 1000.0 + z) / kMsPerDay;
    out = date >= 0 ? date + time : date - time;  // away from zero, as EncodeDateTime
    return true;
}

TDateTime StrToDateTime(const std::string& text) {
    TDateTime r;
    if (!TryStrToDateTime(text, r)) throw ConvertError("'" + text + "' no es una fecha válida");
    return r;
}

// 25569 is the day number of 1970-01-01. 1707993000 seconds are 19768.4375 days, which gives
// 45337.4375, 2024-02-15 10:30 UTC.
TDateTime UnixToDateTime(int64_t seconds) { return 25569.0 + seconds / 86400.0; }

// Rounds because most times of day have no exact double; cutting could lose a second.
int64_t DateTimeToUnix(TDateTime value) { return std::llround((value - 25569.0) * 86400.0); }

}  // namespace rtl
