// Build serial from the build date given to the build, or the compiler's.
#include "core/BuildSerial.h"

#include <cstdio>
#include <cstring>

#ifndef KEL_BUILD_DATE
#define KEL_BUILD_DATE __DATE__
#endif

namespace kel {

namespace {

bool g_computed = false;
uint32_t g_serial = 0;

} // namespace

uint32_t BuildSerialFromDate(const char* date)
{
    // "Nov 29 2013" gives month 10, so d is 28 + 304 = 332 and the years add 112 * 365.25 = 40908.
    // With the day for months after February and 40512 taken off, 729 days remain, which truncate
    // to 104 weeks.
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Three characters at least, so that date + 3, where the day and year are read, still lies
    // inside the string.
    if (!date || std::strlen(date) < 3)
        return 0;
    int month = -1;
    for (int i = 0; i < 12; ++i) {
        if (std::strncmp(date, kMonths[i], 3) == 0) {
            month = i;
            break;
        }
    }
    int day = 0;
    int year = 0;
    if (month < 0 || std::sscanf(date + 3, "%d %d", &day, &year) != 2)
        return 0;

    int d = day - 1;
    for (int i = 0; i < month; ++i)
        d += kMonthDays[i];
    int t = static_cast<int>((year - 1901) * 365.25 + d);
    if (year != 1900 && month > 1)
        t += 1;
    t -= 40512;
    return static_cast<uint32_t>(static_cast<int>(static_cast<float>(t) / 7.0f));
}

const char* BuildDate() { return KEL_BUILD_DATE; }

void ComputeBuildSerial()
{
    if (g_computed)
        return;
    g_serial = BuildSerialFromDate(BuildDate());
    g_computed = true;
}

uint32_t GetBuildSerial()
{
    ComputeBuildSerial();
    return g_serial;
}

void SetBuildSerial(uint32_t serial)
{
    g_serial = serial;
    // Marks the value as computed, so a later GetBuildSerial returns it instead of deriving one
    // from the build date.
    g_computed = true;
}

} // namespace kel
