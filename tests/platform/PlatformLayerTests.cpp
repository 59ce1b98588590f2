// The platform layer: the external launcher against a fake xdg-open first on
// PATH (argument vector, allow-list, exit codes, reports on the message
// thread) and the real clipboard against xclip under X.

#include "platform/PlatformTestSupport.h"

#include "platform/Clipboard.h"
#include "platform/ExternalLauncher.h"
#include "platform/WebAddresses.h"
#include "platform/PromptRecorder.h"

#include <cstdlib>

namespace
{
using Outcome = ExternalLauncher::Outcome;

// Holds percent escapes already, so the tests escape only the body they append. The allow-list
// compares this head literally: another subject or a recipient before the question mark is
// refused, while an empty body passes.
const juce::String mailPrefix = "mailto:?subject=VNX%20Brevasto%20CE%20Preset&body=";

/** Sets PATH for its lifetime. */
class ScopedPath
{
public:
    // Changes the environment of the whole process, which child processes inherit. The tests
    // declare it after the fake launcher, so PATH is restored before the fake's folder is deleted.
    explicit ScopedPath (const juce::String& path)
    {
        if (const char* p = std::getenv ("PATH"))
        {
            // Copies the text, because the pointer from getenv may no longer be valid once setenv
            // has replaced the variable.
            saved = p;
            hadPath = true;
        }
        ::setenv ("PATH", path.toRawUTF8(), 1);
    }

    ~ScopedPath()
    {
        // An unset PATH and an empty one are different states, so the flag decides between
        // restoring the text and removing the variable.
        if (hadPath)
            ::setenv ("PATH", saved.c_str(), 1);
        else
            ::unsetenv ("PATH");
    }

private:
    std::string saved;
    bool hadPath = false;
};

/** A folder with a fake xdg-open that records its argument count and first
    argument, then exits with the given code (or sleeps when still-running). */
class FakeXdgOpen
{
public:
    // With keepRunning the exit code is ignored: exec replaces the shell with a sleep of three
    // seconds, which outlasts the short wait used in that test.
    explicit FakeXdgOpen (int exitCode, bool keepRunning = false)
    {
        folder = juce::File::createTempFile ("vnx-launcher");
        folder.createDirectory();
        // A folder that exists but holds no programs, so a PATH made of it alone finds no launcher
        // even on a machine with a real xdg-open.
        empty = folder.getChildFile ("empty");
        empty.createDirectory();

        const auto dir = folder.getFullPathName();
        juce::String script;
        // The quoted $# and $1 record the arguments without splitting them again, and printf '%s'
        // adds no newline, so the recorded files can be compared exactly. The argument count is
        // written first.
        script << "#!/bin/sh\n"
               << "printf '%s' \"$#\" > '" << dir << "/argc'\n"
               << "printf '%s' \"$1\" > '" << dir << "/arg1'\n"
               << (keepRunning ? juce::String ("exec sleep 3\n") : "exit " + juce::String (exitCode) + "\n");

        auto file = folder.getChildFile ("xdg-open");
        file.replaceWithText (script, false, false, "\n");
        // A PATH search passes over files without execute permission, so the fake would not be
        // found without this.
        file.setExecutePermission (true);
    }

    ~FakeXdgOpen() { folder.deleteRecursively(); }

    /** PATH with the fake first, then the usual folders. */
    juce::String pathWithFake() const { return folder.getFullPathName() + ":/usr/local/bin:/usr/bin:/bin"; }
    /** PATH without any xdg-open. */
    juce::String pathWithout() const { return empty.getFullPathName(); }

    // Turns true as soon as the script has created its first file, which can be before the first
    // argument is written or the script has exited.
    bool ran() const { return folder.getChildFile ("argc").existsAsFile(); }
    juce::String argc() const { return folder.getChildFile ("argc").loadFileAsString(); }
    juce::String firstArgument() const
    {
        // Decodes the raw bytes as UTF-8 directly, so nothing in the recorded argument is taken
        // for a byte order mark.
        juce::MemoryBlock bytes;
        folder.getChildFile ("arg1").loadFileAsData (bytes);
        return juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize());
    }

    // Nothing in the script creates this file. The hostile targets carry a touch command for it,
    // so its presence would show that a shell had evaluated the text.
    juce::File marker() const { return folder.getChildFile ("touched"); }

    juce::File folder, empty;
};

class PlatformLayer : public edtest::EditorFixture
{
};

// Searches fixed folders instead of PATH and returns a default File when nothing matches, which
// the caller compares with juce::File().
juce::File findProgram (const juce::String& name)
{
    for (const auto& dir : { "/usr/bin", "/bin", "/usr/local/bin" })
        if (auto f = juce::File (dir).getChildFile (name); f.existsAsFile())
            return f;
    return {};
}
} // namespace

//==============================================================================
TEST_F (PlatformLayer, AllowListTakesTheFixedAddressesAndEscapedShareMailsOnly)
{
    const juce::String page (WebAddresses::productPage);
    // The page must match exactly, down to a trailing slash. In a mail body, a bare & or = is
    // refused because it could start another header field, and escapes need two upper-case hex
    // digits: %0A passes, while %0a, %2 and %zz do not. The last two rows meet the length limit
    // from both sides: exactly maxMailLinkLength characters pass, one more fails.
    const std::pair<juce::String, bool> cases[] = {
        { page, true },
        { page + "/", false },
        { page + "?x=1", false },
        { page.replace ("https:", "http:"), false },
        { page.toUpperCase(), false },
        { " " + page, false },
        { "", false },
        { "file:///etc/passwd", false },
        { mailPrefix, true },
        { mailPrefix + "Az09_-.~()%20%0A%3C%E2%9C%93", true },
        { mailPrefix + "a b", false },
        { mailPrefix + "a\nb", false },
        { mailPrefix + "a\"b", false },
        { mailPrefix + "a'b", false },
        { mailPrefix + "$(touch%20x)", false },
        { mailPrefix + "`id`", false },
        { mailPrefix + "a&cc=x%40y.invalid", false },
        { mailPrefix + "a=b", false },
        { mailPrefix + "%2", false },
        { mailPrefix + "%zz", false },
        { mailPrefix + "%0a", false },
        { mailPrefix + juce::String (juce::CharPointer_UTF8 ("gr\xc3\xbc\xc3\x9f")), false },
        { "mailto:x@y.invalid?subject=VNX%20Brevasto%20CE%20Preset&body=a", false },
        { "mailto:?subject=Other&body=a", false },
        { mailPrefix + juce::String::repeatedString ("a", ExternalLauncher::maxMailLinkLength - mailPrefix.length()),
          true },
        { mailPrefix
              + juce::String::repeatedString ("a", ExternalLauncher::maxMailLinkLength - mailPrefix.length() + 1),
          false },
    };

    for (const auto& [target, allowed] : cases)
        EXPECT_EQ (ExternalLauncher::isAllowed (target), allowed) << target.substring (0, 120);

    // Whatever the escaping of a parameter produces passes, hostile text included.
    const juce::String hostile (juce::CharPointer_UTF8 ("\"$(touch /tmp/x)\" `id` & ' \n\t<>;|* \xe2\x9c\x93"));
    EXPECT_TRUE (ExternalLauncher::isAllowed (mailPrefix + juce::URL::addEscapeChars (hostile, true)));

    for (auto* address : WebAddresses::all)
        EXPECT_TRUE (juce::String (address).startsWith ("https://")) << address;
}

TEST_F (PlatformLayer, RunPassesTheTargetAsOneArgumentAndMapsTheExit)
{
    // MARKER is replaced in the block below, since the marker's path depends on the temporary
    // folder of that block's fake.
    const juce::String hostile ("<VNXBrevastoCE a=\"1\"/> $(touch MARKER) `touch MARKER` ; touch MARKER\n& x");

    {
        FakeXdgOpen fake (0);
        const ScopedPath path (fake.pathWithFake());
        const auto mail =
            mailPrefix + juce::URL::addEscapeChars (hostile.replace ("MARKER", fake.marker().getFullPathName()), true);

        // The script overwrites its records on each run, so the checks see the current target.
        // They can read straight after run() because it waits for the script's exit, here for up
        // to five seconds.
        for (const auto& target : { juce::String (WebAddresses::productPage), mail })
        {
            EXPECT_EQ (ExternalLauncher::run (target, 5000), Outcome::opened);
            EXPECT_EQ (fake.argc(), "1");
            EXPECT_EQ (fake.firstArgument(), target);
        }
        EXPECT_FALSE (fake.marker().exists());
    }

    {
        FakeXdgOpen fake (3);
        const ScopedPath path (fake.pathWithFake());
        // launch() also returns the exit code, where run() gives only the outcome.
        const auto result = ExternalLauncher::launch (WebAddresses::productPage, 5000);
        EXPECT_EQ (result.outcome, Outcome::launcherFailed);
        EXPECT_EQ (result.exitCode, 3);
    }

    {
        // The fake exists but is not on the PATH in force, so the lookup itself has to fail.
        FakeXdgOpen fake (0);
        const ScopedPath path (fake.pathWithout());
        EXPECT_EQ (ExternalLauncher::run (WebAddresses::productPage, 5000), Outcome::launcherMissing);
        EXPECT_FALSE (fake.ran());
    }

    {
        // A launcher that has not exited after the wait has started the browser.
        FakeXdgOpen fake (0, true);
        const ScopedPath path (fake.pathWithFake());
        EXPECT_EQ (ExternalLauncher::run (WebAddresses::productPage, 50), Outcome::opened);
    }
}

TEST_F (PlatformLayer, HostileTargetsAreRefusedWithoutRunningAnything)
{
    // The fake is on PATH and would exit with 0, so a refusal can come only from the target, not
    // from a missing or failing launcher.
    FakeXdgOpen fake (0);
    const ScopedPath path (fake.pathWithFake());
    const auto touch = "$(touch " + fake.marker().getFullPathName() + ")";

    for (const auto& target : { juce::String (WebAddresses::productPage) + touch,
                                juce::String (WebAddresses::productPage) + "\"" + touch + "\"",
                                mailPrefix + touch,
                                mailPrefix + "\"; touch " + fake.marker().getFullPathName(),
                                juce::String ("https://example.invalid/") })
        EXPECT_EQ (ExternalLauncher::run (target, 5000), Outcome::refused) << target;

    EXPECT_FALSE (fake.ran());
    EXPECT_FALSE (fake.marker().exists());
}

TEST_F (PlatformLayer, OpenReportsFailuresToAnOwnerThatStillExists)
{
    guitest::PromptRecorder prompts;
    // Declared after the recorder, so the override ends before the recorder it refers to is
    // destroyed.
    const UserPrompts::ScopedOverride promptsOverride (prompts);
    const juce::String page (WebAddresses::productPage);
    const auto mail = mailPrefix + "abc";

    struct Case
    {
        int exitCode;
        bool onPath;
        juce::String target, title, message;
    };
    // Messages are matched as fragments, titles in full. The title follows the kind of target, and
    // an address that is refused still gets the web page title.
    const Case cases[] = {
        { 3, true, page, "Can't open the web page", "exit code 3" },
        { 4, true, mail, "Can't open the mail client", "exit code 4" },
        { 0, false, mail, "Can't open the mail client", "xdg-open" },
        { 0, true, "https://example.invalid/", "Can't open the web page", "may not be opened" },
    };

    for (const auto& c : cases)
    {
        prompts.asked.clear();
        FakeXdgOpen fake (c.exitCode);
        const ScopedPath path (c.onPath ? fake.pathWithFake() : fake.pathWithout());
        juce::Component owner;

        ExternalLauncher::get().open (c.target, owner);
        // open() reports through the message loop, so the test has to pump it until the prompt
        // arrives.
        ASSERT_TRUE (pumpUntil ([&] { return ! prompts.asked.empty(); })) << c.target;
        // Gives a second, unwanted report time to arrive before the count is checked.
        pump (20);

        ASSERT_EQ (prompts.asked.size(), 1u);
        EXPECT_EQ (prompts.asked[0].title, c.title);
        EXPECT_TRUE (prompts.asked[0].message.contains (c.message)) << prompts.asked[0].message;
        // A zero exit code in the table marks the rows where the fake must stay unused. Row one
        // gives true and 3, so it ran; row three is not on PATH; row four is on PATH with 0, since
        // the target is refused first.
        EXPECT_EQ (fake.ran(), c.onPath && c.exitCode != 0);
    }

    // A launch that succeeds reports nothing; one whose owner is gone neither.
    // Launches run in order, so the last report comes after theirs.
    prompts.asked.clear();
    {
        FakeXdgOpen fine (0);
        const ScopedPath path (fine.pathWithFake());
        juce::Component owner;
        ExternalLauncher::get().open (page, owner);
        ASSERT_TRUE (pumpUntil ([&] { return fine.ran(); }));
    }
    {
        FakeXdgOpen failing (5);
        const ScopedPath path (failing.pathWithFake());
        auto gone = std::make_unique<juce::Component>();
        juce::Component last;
        ExternalLauncher::get().open (page, *gone);
        // The owner goes before the message loop is pumped again, so its launch can finish only
        // after the component has been destroyed.
        gone.reset();
        ExternalLauncher::get().open (page + "/refused", last);
        ExternalLauncher::get().open (page, last);
        // Four launches were made since the list was cleared, and two may report: the refused one,
        // then the exit code 5 for the living owner. A report for the lost owner would come first
        // and shift both, and the extra pumping catches a late third.
        ASSERT_TRUE (pumpUntil ([&] { return prompts.asked.size() >= 2; }));
        pump (50);
    }

    ASSERT_EQ (prompts.asked.size(), 2u);
    EXPECT_TRUE (prompts.asked[0].message.contains ("may not be opened"));
    EXPECT_TRUE (prompts.asked[1].message.contains ("exit code 5"));
}

TEST_F (PlatformLayer, RealClipboardExchangesTextWithOtherProgramsBothWays)
{
    const auto xclip = findProgram ("xclip");
    if (! editorTestsHaveDisplay || xclip == juce::File())
        GTEST_SKIP() << "needs an X display and xclip";

    // Another program's text, non-ASCII included, read through the clipboard.
    const juce::String theirs (
        juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f\x65 \xe2\x80\x93 \xe5\x9c\xa7\xe7\xb8\xae <a b=\"1\"/>"));
    auto file = folder.getChildFile ("clip.txt");
    ASSERT_TRUE (file.replaceWithText (theirs, false, false, "\n"));

    juce::ChildProcess input;
    // xclip puts itself in the background to serve the selection, so the process started here ends
    // soon. The flags of 0 ask for no output pipes.
    ASSERT_TRUE (input.start (
        juce::StringArray { xclip.getFullPathName(), "-i", "-selection", "clipboard", file.getFullPathName() }, 0));
    ASSERT_TRUE (input.waitForProcessToFinish (10000));
    // Polls while pumping, because the text has to be fetched from another process and may not be
    // there at the first try.
    EXPECT_TRUE (pumpUntil ([&] { return Clipboard::get().getText() == theirs; }, 5000)) << Clipboard::get().getText();

    // Our text, read by another program while the message loop answers it.
    const juce::String ours (
        juce::CharPointer_UTF8 ("<VNXBrevastoCE thresholdParam=\"-20.0\" x=\"\xc2\xb5s \xe2\x9c\x93\"/>"));
    Clipboard::get().copyText (ours);

    juce::ChildProcess output;
    ASSERT_TRUE (output.start (juce::StringArray { xclip.getFullPathName(), "-o", "-selection", "clipboard" },
                               juce::ChildProcess::wantStdOut));
    // Under X the owner of a selection hands over its text on request, so this process must keep
    // its message loop running. A blocking wait here would leave xclip without an answer.
    ASSERT_TRUE (pumpUntil ([&] { return ! output.isRunning(); }, 10000));
    EXPECT_EQ (output.readAllProcessOutput(), ours);
}
