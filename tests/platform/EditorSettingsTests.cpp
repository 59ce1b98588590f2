// Settings texts, mouse settings and the update rules, as pure functions.

#include "platform/AsyncUrl.h"
#include "platform/EditorSettings.h"
#include "platform/UpdateCheck.h"

#include <gtest/gtest.h>

// Pins down how stored text and mode numbers become editor settings, and how version answers and
// check times become update messages. Many of the tests walk a table of inputs and expected
// results and print the input on a mismatch, so a new rule usually means a new row. The current
// time is passed in as an argument, which keeps ages exact. The service address is state kept
// between calls, so the test that changes it also clears it again.
TEST (EditorSettingsText, StoredScaleIsLimitedAndSnapped)
{
    // Comma and point both work as the decimal sign. A value between steps is not rounded to the
    // nearest one: 1.3 falls to 1.0 although 1.25 is closer. Out-of-range values end at the
    // limits, 2 at 1.5 and 0.5 at 1.0.
    const std::pair<const char*, float> cases[] = {
        { "1,25", 1.25f }, { "1.25", 1.25f }, { "1.5", 1.5f }, { "2", 1.5f },    { "0.5", 1.0f },
        { "1.3", 1.0f },   { "abc", 1.0f },   { "", 1.0f },    { "1,50", 1.5f }, { "-3", 1.0f },
    };

    for (auto [text, expected] : cases)
        EXPECT_EQ (EditorSettings::parseStoredScale (text), expected) << text;
}

TEST (EditorSettingsText, FrameRateIsLimitedToFiveToHundred)
{
    // A negative rate ends at the upper limit, so "-10" gives 100 while "3" gives 5. Leading
    // blanks and trailing letters are ignored, and text without a number gives the lower limit.
    const std::pair<const char*, int> cases[] = {
        { "30", 30 },  { "3", 5 }, { "250", 100 },   { "-10", 100 },
        { "fast", 5 }, { "", 5 },  { " 40fps", 40 }, { "100", 100 },
    };

    for (auto [text, expected] : cases)
        EXPECT_EQ (EditorSettings::parseFrameRate (text), expected) << text;

    // Integer division turns the rate into whole milliseconds per frame: 1000 / 30 is 33.
    EXPECT_EQ (1000 / EditorSettings::parseFrameRate ("30"), 33);
}

TEST (EditorSettingsText, MouseSensitivityGivesDragExtentAndVelocity)
{
    struct Row
    {
        int s, extent;
        double sensitivity;
    };
    // Sensitivity follows 0.6 + 0.0075 * s, so 100 gives 1.35. The extent follows 950 - 4 * s, so
    // 100 gives 550, except at 199, where that line gives 154 but 153 is expected. A rewrite in
    // exact integer arithmetic would fail that row.
    const Row rows[] = { { 1, 946, 0.6075 },  { 25, 850, 0.7875 },  { 50, 750, 0.975 }, { 100, 550, 1.35 },
                         { 150, 350, 1.725 }, { 199, 153, 2.0925 }, { 200, 150, 2.1 } };

    for (auto r : rows)
    {
        const auto m = EditorSettings::sliderMouseSettings (0, r.s, 0);
        EXPECT_EQ (m.dragExtent, r.extent) << r.s;
        EXPECT_NEAR (m.velocitySensitivity, r.sensitivity, 1e-6) << r.s;
    }
}

TEST (EditorSettingsText, VelocityOnlyForVelocityModeWithoutStepIncrement)
{
    struct Row
    {
        int sliderMode, incrementMode;
        bool velocity, snap;
    };
    // Increment mode 1 switches snapping on in both slider modes and turns velocity off even in
    // slider mode 0.
    const Row rows[] = { { 0, 0, true, false },
                         { 0, 1, false, true },
                         { 0, 2, true, false },
                         { 1, 0, false, false },
                         { 1, 1, false, true } };

    for (auto r : rows)
    {
        const auto m = EditorSettings::sliderMouseSettings (r.sliderMode, 100, r.incrementMode);
        EXPECT_EQ (m.velocityMode, r.velocity) << r.sliderMode << "/" << r.incrementMode;
        EXPECT_EQ (m.snapByDefault, r.snap) << r.sliderMode << "/" << r.incrementMode;
    }
}

TEST (UpdateRules, StoredVersionIsComparedWithTheBuild)
{
    struct Row
    {
        const char* stored;
        bool update;
        const char* latest;
    };
    const Row rows[] = { { "1.6.7", true, "1.6.7" },     { "1.6.6", false, "1.6.6" }, { "1.6", false, "1.6.6" },
                         { "1.6.6.1", true, "1.6.6.1" }, { "1.5.9", false, "1.5.9" }, { "", false, "1.6.6" },
                         { "2.0", true, "2.0" } };

    for (auto r : rows)
    {
        const auto e = UpdateCheck::evaluate (r.stored);
        EXPECT_EQ (e.updateAvailable, r.update) << r.stored;
        EXPECT_EQ (e.latestVersion, juce::String (r.latest)) << r.stored;
    }
}

TEST (UpdateRules, OnlyShortDigitAndDotAnswersAreVersions)
{
    juce::String v;
    EXPECT_TRUE (UpdateCheck::parseVersionAnswer ("1.7.0", v));
    EXPECT_EQ (v, "1.7.0");
    // Blanks and line ends around the answer are dropped before it is stored.
    EXPECT_TRUE (UpdateCheck::parseVersionAnswer ("  2.0.1\r\n", v));
    EXPECT_EQ (v, "2.0.1");
    EXPECT_TRUE (UpdateCheck::parseVersionAnswer ("7", v));

    const char* rejected[] = { "",          "Unknown product", "2<html>", "1..2",        ".1",
                               "1.2.3.4.5", "2.0beta",         "1.7.0 x", "1234567890.1" };
    for (auto* text : rejected)
    {
        // A rejected answer must leave the output as it was, so a caller keeps the version it
        // already had.
        juce::String out ("untouched");
        EXPECT_FALSE (UpdateCheck::parseVersionAnswer (text, out)) << text;
        EXPECT_EQ (out, "untouched");
    }

    // Trimming would leave a valid "1.7.0", so this shows that the length limit applies to the raw
    // answer, here 65 characters.
    EXPECT_FALSE (UpdateCheck::parseVersionAnswer ("1.7.0" + juce::String::repeatedString (" ", 60), v));
}

TEST (UpdateRules, AgeOfTheLastCheck)
{
    // Ages are in milliseconds. 59600 is still below a minute but rounds to 60 seconds, while
    // 90000 is cut down to 1 minute. A negative age, as after the clock was set back, reads as a
    // moment ago.
    const std::pair<juce::int64, const char*> cases[] = {
        { 90000, "Searched for updates 1 minute(s) ago." },
        { 59600, "Searched for updates 60 second(s) ago." },
        { 400, "Searched for updates just a moment ago." },
        { -5000, "Searched for updates just a moment ago." },
        { (3 * 24 + 5) * 3600000LL, "Searched for updates 3 day(s) ago." },
        { 5 * 3600000LL, "Searched for updates 5 hour(s) ago." },
    };

    for (auto [age, text] : cases)
        EXPECT_EQ (UpdateCheck::ageText (age), juce::String (text)) << age;
}

TEST (UpdateRules, SettingsPageStatus)
{
    const juce::int64 now = 1700000000000;

    // An error takes precedence over version and time, and leaves both buttons usable.
    auto s = UpdateCheck::statusFor ("http error status: 404", "1.6.6", "1", false, now);
    EXPECT_EQ (s.text, "Can't check update, http error status: 404\n");
    EXPECT_TRUE (s.checkEnabled && s.downloadEnabled);

    // With nothing known, buttonsChange is false, which tells the page to leave its buttons alone.
    s = UpdateCheck::statusFor ({}, {}, {}, false, now);
    EXPECT_EQ (s.text, "");
    EXPECT_FALSE (s.buttonsChange);

    s = UpdateCheck::statusFor ({}, "1.6.6", {}, false, now);
    EXPECT_EQ (s.text, "Haven't searched for updates yet");
    EXPECT_TRUE (s.checkEnabled);
    EXPECT_FALSE (s.downloadEnabled);

    s = UpdateCheck::statusFor ({}, "1.7.0", juce::String (now - 1000), true, now);
    EXPECT_EQ (s.text, "A product update is available!\nPlease download version 1.7.0");
    EXPECT_TRUE (s.downloadEnabled);

    // The last check is stored as milliseconds in text; 90000 before now gives the 1 minute in the
    // message.
    s = UpdateCheck::statusFor ({}, "1.6.6", juce::String (now - 90000), false, now);
    EXPECT_EQ (s.text, "Product is up to date.\nSearched for updates 1 minute(s) ago.");
    EXPECT_FALSE (s.downloadEnabled);
}

TEST (UpdateRules, RequestAddressAndProgressGuard)
{
    UpdateCheck::setServiceBaseUrl ("http://127.0.0.1:1234");
    EXPECT_EQ (UpdateCheck::requestUrl().toString (true),
               "http://127.0.0.1:1234/api/version.php?p=VNX%20Brevasto%20CE");
    // Clearing the override brings back the default address, so later tests do not inherit the
    // loopback one. Only the path is compared here.
    UpdateCheck::setServiceBaseUrl ({});
    EXPECT_TRUE (UpdateCheck::requestUrl().toString (false).endsWith ("/api/version.php"));

    // 50 / 200 is exact in binary, so plain equality works. A total of zero or below, such as -1
    // for an unknown length, must give 0 instead of a division.
    EXPECT_EQ (AsyncUrl::progressFraction (50, 200), 0.25f);
    EXPECT_EQ (AsyncUrl::progressFraction (50, 0), 0.0f);
    EXPECT_EQ (AsyncUrl::progressFraction (50, -1), 0.0f);
}
