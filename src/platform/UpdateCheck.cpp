/*
 * Holds the rules of the update check and does no network or storage work itself. requestUrl
 * builds the address to ask, parseVersionAnswer filters the reply into a version text, and
 * evaluate compares such a text with the build's version. statusFor then turns the stored texts
 * and the caller's verdict into what the settings page shows. The override address is the only
 * state, and urlLock guards it.
 */
#include "platform/UpdateCheck.h"

#include "platform/EditorSettings.h"

#ifndef VNX_UPDATE_SERVICE_URL
#define VNX_UPDATE_SERVICE_URL "https://vantrell-labs.example"
#endif

namespace UpdateCheck
{
namespace
{
    juce::SpinLock urlLock;
    juce::String& overrideUrl()
    {
        // Being local to the function, the string is constructed on first use, so code running
        // during static initialisation can call in too. Callers must hold urlLock while they use
        // the reference.
        static juce::String url;
        return url;
    }
} // namespace

juce::String serviceBaseUrl()
{
    const juce::SpinLock::ScopedLockType sl (urlLock);
    return overrideUrl().isNotEmpty() ? overrideUrl() : juce::String (VNX_UPDATE_SERVICE_URL);
}

void setServiceBaseUrl (const juce::String& url)
{
    const juce::SpinLock::ScopedLockType sl (urlLock);
    overrideUrl() = url;
}

juce::URL requestUrl()
{
    return juce::URL (serviceBaseUrl()).getChildURL ("api/version.php").withParameter ("p", productName);
}

bool parseVersionAnswer (const juce::String& answer, juce::String& version)
{
    // The limit applies before trimming, so surrounding white space counts towards it.
    if (answer.getNumBytesAsUTF8() > (size_t) maxAnswerBytes)
        return false;

    const auto trimmed = answer.trim();
    const auto fields = juce::StringArray::fromTokens (trimmed, ".", "");

    if (fields.isEmpty() || fields.size() > 4)
        return false;

    // An empty field comes from a doubled, leading or trailing dot, as in "1..6". Nine digits at
    // most keep a field within a 32-bit int. version is written only after every field has passed.
    for (const auto& f : fields)
        if (f.isEmpty() || f.length() > 9 || ! f.containsOnly ("0123456789"))
            return false;

    version = trimmed;
    return true;
}

Evaluation evaluate (const juce::String& storedVersion, const juce::String& build)
{
    Evaluation e;
    e.latestVersion = build;

    if (storedVersion.isEmpty())
        return e;

    const auto latest = juce::StringArray::fromTokens (storedVersion, ".", "");
    const auto own = juce::StringArray::fromTokens (build, ".", "");

    // The first differing field decides. With build 1.6.6, a stored "1.7" differs at the second
    // field (6 < 7) and is an update; a stored "1.6" matches in both its fields, so no update is
    // reported.
    for (int i = 0; i < latest.size(); ++i)
    {
        const auto a = EditorSettings::leadingInteger (latest[i]);
        const auto b = i < own.size() ? EditorSettings::leadingInteger (own[i]) : 0;

        if (b != a)
        {
            e.updateAvailable = b < a;
            e.latestVersion = storedVersion;
            break;
        }
    }

    return e;
}

juce::String ageText (juce::int64 ageMs)
{
    const auto e = (float) ageMs;
    // Each unit holds the whole age, not a remainder, and the largest non-zero one is shown:
    // 5400000 ms is 1.5 hours and reads "1 hour(s)".
    const int days = (int) (e / 86400000.0f);
    const int hours = (int) (e / 3600000.0f);
    const int minutes = (int) (e / 60000.0f);
    // Only seconds are rounded: 600 ms counts as 1 second, 400 ms as 0. A small negative age, as
    // after a clock change, falls through to the last text.
    const int seconds = (int) (e / 1000.0f + 0.5f);

    const juce::String prefix ("Searched for updates ");

    if (days > 0)
        return prefix + juce::String (days) + " day(s) ago.";
    if (hours > 0)
        return prefix + juce::String (hours) + " hour(s) ago.";
    if (minutes > 0)
        return prefix + juce::String (minutes) + " minute(s) ago.";
    if (seconds > 0)
        return prefix + juce::String (seconds) + " second(s) ago.";

    return "Searched for updates just a moment ago.";
}

Status statusFor (const juce::String& error,
                  const juce::String& storedVersion,
                  const juce::String& storedTime,
                  bool updateAvailable,
                  juce::int64 nowMs)
{
    Status s;

    // The order of the checks sets their priority: an error hides any stored result, and a missing
    // version is handled before the time is looked at.
    if (error.isNotEmpty())
    {
        s.text = "Can't check update, " + error + "\n";
        s.downloadEnabled = true;
        return s;
    }

    if (storedVersion.isEmpty())
    {
        s.buttonsChange = false;
        return s;
    }

    if (storedTime.isEmpty())
    {
        s.text = "Haven't searched for updates yet";
        return s;
    }

    if (updateAvailable)
    {
        s.text = "A product update is available!\nPlease download version " + storedVersion;
        s.downloadEnabled = true;
        return s;
    }

    s.text = "Product is up to date.\n" + ageText (nowMs - EditorSettings::leadingInteger (storedTime));
    return s;
}
} // namespace UpdateCheck
