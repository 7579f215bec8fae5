#pragma once
// TDateTime keeps the value semantics of the original platform: a double that
// counts days since 1899-12-30, the fraction being the time of day; 0 means
// "no date".
#include <cstdint>
#include <string>

namespace rtl {

using TDateTime = double;

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

TDateTime EncodeDate(int year, int month, int day);  // throws ConvertError on an invalid date
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond = 0);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
DateParts DecodeDateTime(TDateTime value);
int DayOfWeek(TDateTime value);  // 1 = Sunday ... 7 = Saturday, as the original
TDateTime Now();
TDateTime Date();  // today at midnight
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
TDateTime IncDay(TDateTime value, int days);
TDateTime IncMinute(TDateTime value, int64_t minutes);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Formats with the original's patterns: d dd ddd? (not used) m mm yy yyyy h hh n nn s ss z zzz,
// and literal text in double or single quotes; every other character is copied.
// Letters are read without regard to case, and "m"/"mm" right after an hour
// token (separators and quoted text in between do not count) are minutes, so
// ".yyyymmdd.HHmmss" gives ".20240215.103000".
std::string FormatDateTime(const std::string& pattern, TDateTime value);
inline std::string DateToStr(TDateTime v) { return FormatDateTime("dd/mm/yyyy", v); }
inline std::string DateTimeToStr(TDateTime v) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", v); }

// Reads "dd/mm/yyyy", "dd/mm/yyyy hh:nn[:ss[.zzz]]", "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss"
// and "yyyy-mm-ddThh:nn:ss" (the shops' forms). Returns false for anything else.
bool TryStrToDateTime(const std::string& text, TDateTime& out);
TDateTime StrToDateTime(const std::string& text);  // throws ConvertError

// Unix time (seconds since 1970-01-01 UTC) to and from TDateTime.
TDateTime UnixToDateTime(int64_t seconds);
int64_t DateTimeToUnix(TDateTime value);

}  // namespace rtl
