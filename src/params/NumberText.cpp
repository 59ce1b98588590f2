/*
 * Converts between numbers and text without depending on the process locale: output goes through
 * std::to_chars, and the floating-point readers use strtod_l with a "C" locale made once. readRaw
 * is the shared core of read and readsNonFinite, which accept its finite and its non-finite
 * outcome respectively; readWhole calls strtod_l itself because it needs the end position. read
 * and readWhole write result only on success, so a caller's default survives a failure.
 */
#include "params/NumberText.h"

#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#if JUCE_MAC
#include <xlocale.h>
#endif

namespace
{
locale_t cLocale()
{
    static const locale_t loc = newlocale (LC_ALL_MASK, "C", (locale_t) nullptr);
    return loc;
}

// strtod in the "C" locale; false when nothing was read.
bool readRaw (const juce::String& text, double& result)
{
    const auto utf8 = text.toStdString();
    const char* start = utf8.c_str();
    char* end = nullptr;
    const double v = strtod_l (start, &end, cLocale());

    if (end == start)
        return false;

    result = v;
    return true;
}
} // namespace

namespace NumberText
{
juce::String formatFixed (double value, int decimals)
{
    decimals = juce::jlimit (0, 30, decimals);
    // The largest double has 309 digits, so with a sign, the point and 30 decimals a finite value
    // takes at most 341 characters.
    char buffer[400];
    const auto r = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);

    if (r.ec != std::errc())
        return formatWhole (std::floor (value + 0.5));

    return juce::String (buffer, (size_t) (r.ptr - buffer));
}

juce::String formatWhole (double wholeValue)
{
    if (std::isnan (wholeValue))
        return "0";

    // Kept below 2^63 (about 9.22e18), because casting a double outside the 64-bit range is
    // undefined.
    constexpr double limit = 9.0e18;
    return juce::String ((juce::int64) juce::jlimit (-limit, limit, wholeValue));
}

juce::String formatExact (double value)
{
    if (! std::isfinite (value))
        return "0";

    char buffer[64];
    const auto r = std::to_chars (buffer, buffer + sizeof (buffer), value);

    if (r.ec != std::errc())
        return formatFixed (value, 17);

    return juce::String (buffer, (size_t) (r.ptr - buffer));
}

bool read (const juce::String& text, double& result)
{
    double v = 0.0;

    if (! readRaw (text, v) || ! std::isfinite (v))
        return false;

    result = v;
    return true;
}

bool readWhole (const juce::String& text, double& result)
{
    const auto utf8 = text.toStdString();
    const char* start = utf8.c_str();
    char* end = nullptr;

    // strtod_l would skip leading white space itself, so it is refused here; the empty test comes
    // first because front() needs a character.
    if (utf8.empty() || std::isspace ((unsigned char) utf8.front()))
        return false;

    const double v = strtod_l (start, &end, cLocale());

    if (end != start + utf8.size() || ! std::isfinite (v))
        return false;

    result = v;
    return true;
}

bool readsNonFinite (const juce::String& text)
{
    double v = 0.0;
    return readRaw (text, v) && ! std::isfinite (v);
}

int readInt (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    juce::int64 n = 0;

    while (p.isDigit())
    {
        // Clamping at 2147483648 after each digit keeps n * 10 far from overflow, and the one step
        // above the int maximum lets "-2147483648" come out exact.
        n = std::min<juce::int64> (n * 10 + (*p - '0'), (juce::int64) std::numeric_limits<int>::max() + 1);
        ++p;
    }

    if (negative)
        n = -n;

    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), n);
}
} // namespace NumberText

int roundHalfUpToInt (double x)
{
    if (std::isnan (x))
        return 0;

    // Halves go up below zero too: 2.5 gives 3, -2.5 gives -2.
    const double r = std::floor (x + 0.5);
    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), r);
}
