#pragma once

#include "platform/ReplaceableService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

/** Opens one of the program's fixed web addresses in the default browser, a
    share e-mail in the mail client, or the existing maker data folder in the
    file manager, by running xdg-open with the target as its one argument (an
    argument vector, no shell). Anything else is refused.

    open() never blocks the message thread: the launch runs on the process-wide
    Worker, and a failure comes back as a message box attached to the owner (only
    while the owner still exists). Tests install a recording launcher through
    ScopedOverride. */
class ExternalLauncher : public ReplaceableService<ExternalLauncher>
{
public:
    enum class Outcome
    {
        opened,
        refused,
        launcherMissing,
        launcherFailed
    };

    /** What a launch came to; exitCode is xdg-open's exit code for launcherFailed
        (-1 when it could not be started at all). */
    struct Result
    {
        Outcome outcome = Outcome::refused;
        int exitCode = 0;
    };

    /** The subject of the share e-mail, before escaping. */
    static constexpr const char* shareMailSubject = "VNX Brevasto CE Preset";
    /** The subject of the support e-mail, before escaping. */
    static constexpr const char* supportMailSubject = "Technical support for VNX Brevasto CE";
    /** The longest share e-mail link that is accepted. */
    static constexpr int maxMailLinkLength = 64 * 1024;
    /** How long the worker waits for xdg-open to exit before taking the launch as done. */
    static constexpr int openWaitMs = 5000;

    ExternalLauncher();
    virtual ~ExternalLauncher();

    /** Opens target off the message thread; a failure is reported with a message
        box (UserPrompts::get().showMessage) attached to owner, only while owner
        still exists. A target that isAllowed refuses is reported and never run. */
    virtual void open (const juce::String& target, juce::Component& owner);

    /** The support e-mail: "mailto:" the support address, "?subject=" and the
        escaped supportMailSubject (spaces as %20). */
    static juce::String supportMailLink();

    /** True for the addresses of WebAddresses, the support e-mail link and a share e-mail link:
        "mailto:?subject=" and the escaped shareMailSubject, "&body=" and a body
        of letters, digits, "_-.~()" and %XX escapes only, at most
        maxMailLinkLength characters in all; and for the maker data folder
        (isDataFolder). */
    static bool isAllowed (const juce::String& target);

    /** True when target is exactly ParamList::makeDataPath ({}), an absolute
        path, and that folder exists now. */
    static bool isDataFolder (const juce::String& target);

    /** The blocking core: refuses a target isAllowed rejects, finds xdg-open on
        PATH (launcherMissing when absent), runs it with target as one argument
        and waits up to waitMs for it to exit. A non-zero exit is launcherFailed;
        a child still running after the wait counts as opened. */
    static Outcome run (const juce::String& target, int waitMs);

    /** A started xdg-open. It is started with posix_spawn, so nothing runs in
        the child between fork and exec: no allocation and no lock that another
        thread of the host held at the fork. isRunning() reaps a finished child. */
    class Child
    {
    public:
        Child() = default;
        ~Child();

        /** Runs program with argument as its one argument, standard streams on
            /dev/null; false when it could not be started. */
        bool start (const juce::File& program, const juce::String& argument);

        /** True while the child runs; once it has ended, its exit code is kept. */
        bool isRunning();

        /** The exit code of an ended child (128 + signal for one killed by a signal). */
        int getExitCode() const noexcept { return exitCode; }

    private:
        int pid = -1;
        int exitCode = 0;

        JUCE_DECLARE_NON_COPYABLE (Child)
    };

    /** run with the exit code, for callers that report it. The wait also ends
        when shouldStop (polled every few milliseconds) says so; a child that is
        still running is then handed to keepRunning (when given) so that it can be
        reaped later. */
    static Result launch (const juce::String& target,
                          int waitMs,
                          const std::function<bool()>& shouldStop = nullptr,
                          std::unique_ptr<Child>* keepRunning = nullptr);

    /** The message box text for a failed launch: title and message. */
    static void
        describeFailure (const juce::String& target, const Result& result, juce::String& title, juce::String& message);

    /** xdg-open in the first absolute folder of PATH that holds it as an executable file. */
    static juce::File findLauncher();

    /** The process-wide thread that runs launches one after another. Held through
        juce::SharedResourcePointer by the real launcher (and by anyone else who
        wants it kept); the last holder stops it, waiting a bounded time. */
    class Worker : private juce::Thread
    {
    public:
        Worker();
        ~Worker() override;

        /** Queues a launch of an allowed target; the report goes to owner. */
        void add (const juce::String& target, juce::Component& owner, int waitMs);

    private:
        struct Job
        {
            juce::String target;
            juce::Component::SafePointer<juce::Component> owner;
            int waitMs = 0;
        };

        void run() override;
        void reapFinishedChildren();

        juce::CriticalSection lock;
        std::deque<Job> jobs;
        juce::WaitableEvent wake;
        std::vector<std::unique_ptr<Child>> stillRunning; // worker thread only
    };

    /** Shows the failure of target on the message thread, while owner exists. */
    static void reportAsync (const juce::String& target,
                             const Result& result,
                             juce::Component::SafePointer<juce::Component> owner);

private:
    std::unique_ptr<juce::SharedResourcePointer<Worker>> worker;

    JUCE_DECLARE_NON_COPYABLE (ExternalLauncher)
};
