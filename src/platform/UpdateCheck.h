#pragma once

#include <juce_core/juce_core.h>

/** The update check's texts and rules, apart from the editor. */
namespace UpdateCheck
{
/** The version this build reports. */
constexpr const char* buildVersion = "1.6.6";

/** The product name sent to the version service. */
constexpr const char* productName = "VNX Brevasto CE";

/** Longest answer read from the service, in bytes. */
constexpr int maxAnswerBytes = 64;

/** The version service's base address: the build's setting unless a test set another. */
juce::String serviceBaseUrl();

/** Replaces the base address (tests point it at a loopback server); empty restores the build's. */
void setServiceBaseUrl (const juce::String& url);

/** The request: base address, path "/api/version.php", parameter p = the product name. */
juce::URL requestUrl();

/** Reads the service's answer: at most maxAnswerBytes, trimmed, then 1 to 4 dot-separated
    fields of 1 to 9 digits. False for anything else (an "Unknown..." answer included). */
bool parseVersionAnswer (const juce::String& answer, juce::String& version);

/** Compares a stored version with the build's, field by field for as many fields as the
    stored one has (a missing build field counts 0; a field reads its leading integer). */
struct Evaluation
{
    bool updateAvailable = false;
    juce::String latestVersion { buildVersion };
};

Evaluation evaluate (const juce::String& storedVersion, const juce::String& build = buildVersion);

/** "Searched for updates N day(s) ago." and the like for an age in milliseconds. */
juce::String ageText (juce::int64 ageMs);

/** What the settings page shows for its update status. */
struct Status
{
    juce::String text;
    bool buttonsChange = true; // false: the buttons keep their state
    bool checkEnabled = true;
    bool downloadEnabled = false;
};

/** The status for an error (empty: none), the stored version and time texts,
    the editor's updateAvailable and the time now (ms since 1970). */
Status statusFor (const juce::String& error,
                  const juce::String& storedVersion,
                  const juce::String& storedTime,
                  bool updateAvailable,
                  juce::int64 nowMs);
} // namespace UpdateCheck
