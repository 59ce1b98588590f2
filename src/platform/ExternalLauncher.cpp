/*
 * Checks a target against a fixed set of allowed forms and hands it to xdg-open in a child
 * process. A request is checked on the calling thread, queued, and taken up by one shared worker
 * thread, which checks it again, starts the child and polls it until it exits or the wait runs
 * out. A failure travels back through the message loop and becomes a box; success is silent.
 * Children that outlive the wait stay with the worker, which polls them while idle so that they
 * are reaped.
 */
#include "platform/ExternalLauncher.h"

#include "platform/WebAddresses.h"
#include "platform/UserPrompts.h"
#include "params/ParamList.h"

#include <algorithm>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. Passing it on gives xdg-open the host's
// environment, which it needs to find the desktop session.
extern char** environ;

namespace
{

constexpr int pollSliceMs = 10;

// Upper case only: %2F passes and %2f does not.
bool isHexDigit (juce::juce_wchar c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool isKeptByEscaping (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == '.' || c == '~' || c == '(' || c == ')';
}

/** True when text is what URL::addEscapeChars (..., true) can produce. */
bool isEscapedParameter (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (isKeptByEscaping (c))
            continue;

        // A text cut off after "%" or "%2" reads the terminator here, which is no hex digit, so
        // the loop returns before it could step past the end.
        if (c != '%' || ! isHexDigit (p.getAndAdvance()) || ! isHexDigit (p.getAndAdvance()))
            return false;
    }

    return true;
}

bool isShareMailLink (const juce::String& target)
{
    if (target.length() > ExternalLauncher::maxMailLinkLength)
        return false;

    const auto prefix =
        "mailto:?subject=" + juce::URL::addEscapeChars (ExternalLauncher::shareMailSubject, true) + "&body=";

    // The body cannot add further mail fields: "a%20b" passes, while "a&cc=b" fails at the "&". An
    // empty body passes.
    return target.startsWith (prefix) && isEscapedParameter (target.substring (prefix.length()));
}
} // namespace

//==============================================================================
ExternalLauncher::ExternalLauncher() : worker (std::make_unique<juce::SharedResourcePointer<Worker>>()) {}

ExternalLauncher::~ExternalLauncher() = default;

bool ExternalLauncher::isDataFolder (const juce::String& target)
{
    // makeDataPath is absolute, so the argument can never read as an option.
    const auto folder = ParamList::makeDataPath ({});
    return target == folder && juce::File::isAbsolutePath (folder) && juce::File (folder).isDirectory();
}

bool ExternalLauncher::isAllowed (const juce::String& target)
{
    // The whole text must match, so a known address with anything appended is refused.
    for (auto* address : WebAddresses::all)
        if (target == juce::String (address))
            return true;

    return target == supportMailLink() || isShareMailLink (target) || isDataFolder (target);
}

juce::String ExternalLauncher::supportMailLink()
{
    return "mailto:" + juce::String (WebAddresses::supportEmail)
           + "?subject=" + juce::URL::addEscapeChars (supportMailSubject, true);
}

juce::File ExternalLauncher::findLauncher()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});

    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
    {
        // A relative entry such as "." would depend on the host's working directory and could pick
        // up a different program.
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile ("xdg-open");

        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }

    return {};
}

ExternalLauncher::Result ExternalLauncher::launch (const juce::String& target,
                                                   int waitMs,
                                                   const std::function<bool()>& shouldStop,
                                                   std::unique_ptr<Child>* keepRunning)
{
    // Checked here as well as in open, because launch can be called directly and a queued folder
    // may have disappeared before its turn.
    if (! isAllowed (target))
        return { Outcome::refused, 0 };

    const auto launcher = findLauncher();

    if (launcher == juce::File())
        return { Outcome::launcherMissing, 0 };

    // The child's output goes to /dev/null, so it can never block on a pipe
    // nobody reads.
    auto child = std::make_unique<Child>();

    if (! child->start (launcher, target))
        return { Outcome::launcherFailed, -1 };

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, waitMs);

    while (child->isRunning())
    {
        // Running out of time and being told to stop both count as opened. Without keepRunning the
        // Child object is destroyed on return, which polls the process once more but does not kill
        // it.
        if (juce::Time::getMillisecondCounter() >= deadline || (shouldStop && shouldStop()))
        {
            // Still running (a browser that does not fork, say): it has started.
            if (keepRunning != nullptr)
                *keepRunning = std::move (child);

            return { Outcome::opened, 0 };
        }

        juce::Thread::sleep (pollSliceMs);
    }

    // Meaningful only now: isRunning stores the exit code in the same call that first returns
    // false.
    const auto exitCode = child->getExitCode();
    return exitCode == 0 ? Result { Outcome::opened, 0 } : Result { Outcome::launcherFailed, exitCode };
}

ExternalLauncher::Child::~Child()
{
    // Reaps a child that has ended; one still running is left to itself.
    isRunning();
}

bool ExternalLauncher::Child::start (const juce::File& program, const juce::String& argument)
{
    // One object tracks one process; starting again over a live pid would lose the only means of
    // reaping it.
    if (pid > 0)
        return false;

    // Everything the child needs is prepared here: posix_spawn runs no code of
    // ours between fork and exec.
    std::string path = program.getFullPathName().toStdString();
    std::string arg = argument.toStdString();
    // argv points into the two local strings, so they must stay alive and unchanged until
    // posix_spawn has returned.
    char* argv[] = { path.data(), arg.data(), nullptr };

    posix_spawn_file_actions_t actions;

    if (posix_spawn_file_actions_init (&actions) != 0)
        return false;

    bool ok = posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0) == 0
              && posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0) == 0
              && posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0) == 0;

    pid_t child = -1;
    // posix_spawn returns an error number, not -1, so only 0 means success. The actions are
    // destroyed on either result, as they were initialised above.
    ok = ok && posix_spawn (&child, path.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy (&actions);

    if (! ok)
        return false;

    pid = (int) child;
    exitCode = 0;
    return true;
}

bool ExternalLauncher::Child::isRunning()
{
    if (pid <= 0)
        return false;

    int status = 0;
    // WNOHANG makes this a poll: 0 means the child still runs, its pid means it has ended and is
    // now reaped.
    const auto result = ::waitpid ((pid_t) pid, &status, WNOHANG);

    if (result == 0)
        return true;

    // Example: a normal exit with 3 gives 3; a child killed by signal 9 gives 128 + 9 = 137.
    if (result == (pid_t) pid)
        exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : WIFSIGNALED (status) ? 128 + WTERMSIG (status) : -1;
    else
        exitCode = 0; // reaped elsewhere (a host ignoring SIGCHLD): taken as started

    // The system may reuse the number once the child is reaped, so it is dropped; later calls
    // return false and leave exitCode as it is.
    pid = -1;
    return false;
}

ExternalLauncher::Outcome ExternalLauncher::run (const juce::String& target, int waitMs)
{
    return launch (target, waitMs).outcome;
}

void ExternalLauncher::describeFailure (const juce::String& target,
                                        const Result& result,
                                        juce::String& title,
                                        juce::String& message)
{
    const bool mail = target.startsWith ("mailto:");
    const bool folder = target.startsWith ("/");
    title = mail ? "Can't open the mail client" : folder ? "Can't show the folder" : "Can't open the web page";

    switch (result.outcome)
    {
        case Outcome::refused:
            message = "This address may not be opened by the plug-in.";
            // Returns instead of breaking, so a refused target is not repeated in the box.
            return;
        case Outcome::launcherMissing:
            message = "The program xdg-open, which opens the default application, was not found.";
            break;
        case Outcome::launcherFailed:
            message = result.exitCode < 0
                          ? juce::String ("The program xdg-open could not be started.")
                          : "The program xdg-open failed with exit code " + juce::String (result.exitCode) + ".";
            break;
        case Outcome::opened:
            message = {};
            return;
    }

    // A mail link is left out of the text; a share link can run to 65536 characters.
    if (folder)
        message << "\n\nThe folder is " << target;
    else if (! mail)
        message << "\n\nThe address is " << target;
}

void ExternalLauncher::reportAsync (const juce::String& target,
                                    const Result& result,
                                    juce::Component::SafePointer<juce::Component> owner)
{
    if (result.outcome == Outcome::opened)
        return;

    juce::String title, message;
    describeFailure (target, result, title, message);

    // The owner is looked up when the message runs, not when it is posted, so one deleted in
    // between gets no box.
    juce::MessageManager::callAsync (
        [owner, title, message]
        {
            if (auto* c = owner.getComponent())
                UserPrompts::get().showMessage (*c, title, message, "Ok", nullptr);
        });
}

void ExternalLauncher::open (const juce::String& target, juce::Component& owner)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isAllowed (target))
    {
        // Goes through the message loop too, so open returns before the box appears.
        reportAsync (target, { Outcome::refused, 0 }, &owner);
        return;
    }

    (*worker)->add (target, owner, openWaitMs);
}

//==============================================================================
ExternalLauncher::Worker::Worker() : juce::Thread ("launcher") {}

ExternalLauncher::Worker::~Worker()
{
    // The flag must be set before the signal: a worker woken from its endless wait then sees it in
    // the loop condition and leaves. Jobs still queued are dropped.
    signalThreadShouldExit();
    wake.signal();
    // A launch being waited for is given up at the next poll; the bound only
    // guards against a worker stuck in the system.
    stopThread (2000);
}

void ExternalLauncher::Worker::add (const juce::String& target, juce::Component& owner, int waitMs)
{
    {
        // The job is queued before the signal, so a woken worker finds it. The lock ends before
        // the thread is started.
        const juce::ScopedLock sl (lock);
        jobs.push_back ({ target, &owner, waitMs });
    }

    // Has no effect while the thread already runs; the first job is what starts it.
    startThread();
    wake.signal();
}

void ExternalLauncher::Worker::reapFinishedChildren()
{
    // isRunning does the reaping as a side effect; erasing then discards the finished entries.
    stillRunning.erase (std::remove_if (stillRunning.begin(),
                                        stillRunning.end(),
                                        [] (const std::unique_ptr<Child>& c) { return ! c->isRunning(); }),
                        stillRunning.end());
}

void ExternalLauncher::Worker::run()
{
    while (! threadShouldExit())
    {
        Job job;
        bool haveJob = false;

        {
            // Held only to take one job, so add on the message thread does not wait for a launch
            // that may last seconds.
            const juce::ScopedLock sl (lock);

            if (! jobs.empty())
            {
                job = std::move (jobs.front());
                jobs.pop_front();
                haveJob = true;
            }
        }

        if (! haveJob)
        {
            reapFinishedChildren();
            // With no children left it sleeps until signalled; otherwise it wakes every second to
            // reap. A signal sent before the wait begins is kept by the event and ends it at once.
            wake.wait (stillRunning.empty() ? -1 : 1000);
            continue;
        }

        std::unique_ptr<Child> running;
        // The callback lets a shutdown end the wait at the next poll, after about 10 ms, instead
        // of after the full waitMs.
        const auto result = ExternalLauncher::launch (
            job.target, job.waitMs, [this] { return threadShouldExit(); }, &running);

        // Set only when the child outlived the wait; the result is then opened, so the report
        // below shows nothing.
        if (running != nullptr)
            stillRunning.push_back (std::move (running));

        reportAsync (job.target, result, std::move (job.owner));
    }
}
