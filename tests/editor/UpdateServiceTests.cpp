// The URL worker and the update check against a loopback HTTP server.

#include "editor/EditorTestSupport.h"

#include "platform/UpdateCheck.h"
#include "overlays/SettingsOverlay.h"

using edtest::LoopbackServer;
using edtest::TestEditor;
using edtest::UrlRecord;

namespace
{
using Processor = VantrellLabsBrevastoCEAudioProcessor;

// A constant time in milliseconds that the fixture installs as the editor's clock. The update
// check stores the time of an answer, and with a fixed clock the stored text can be compared
// exactly, as 1800000000000, instead of within a span.
juce::int64 checkTimeNow() { return 1800000000000; }

struct Recorder : AsyncUrl::Listener
{
    void urlTextReceived (AsyncUrl*, const juce::String& t) override { texts.add (t); }
    void urlFailed (AsyncUrl*, const juce::String& s) override { failures.add (s); }
    juce::StringArray texts, failures;
};

/** A port nobody listens on. */
int closedPort()
{
    juce::StreamingSocket s;
    // Port 0 lets the system pick a free port. The number has to be read before close(), because a
    // closed socket has no bound port to ask for.
    s.createListener (0, "127.0.0.1");
    const int port = s.getBoundPort();
    s.close();
    return port;
}
} // namespace

class UpdateService : public edtest::EditorFixture
{
protected:
    UpdateService() { EditorClock::setCurrentTimeMillis (&checkTimeNow); }
    // Without this the next test would start with the address of a LoopbackServer that went out of
    // scope together with the finished test body.
    ~UpdateService() override { UpdateCheck::setServiceBaseUrl ({}); }

    // The count belongs to the class and not to one worker, so this also waits for workers whose
    // editor is already destroyed. The result is false when the pumping gives up first, so callers
    // have to test it.
    static bool workersDone()
    {
        return pumpUntil ([] { return AsyncUrl::getNumRunningWorkers() == 0; });
    }
};

TEST_F (UpdateService, WorkerReportsTextOrFailureStatus)
{
    struct Row
    {
        std::string response;
        const char* text;
        const char* failure;
    };
    // A row sets either text or failure, and the null one means that the matching list must be
    // empty. The last row pins an edge case: status 200 with an empty body counts as a failure
    // that carries the status 200.
    const Row rows[] = { { LoopbackServer::http (200, "1.7.0"), "1.7.0", nullptr },
                         { LoopbackServer::http (404, "<html>Not found</html>"), nullptr, "404" },
                         { LoopbackServer::http (200, ""), nullptr, "200" } };

    for (const auto& r : rows)
    {
        LoopbackServer server (r.response);
        AsyncUrl worker;
        Recorder first, second;
        worker.listeners.add (&first);
        worker.listeners.add (&second);
        worker.url = juce::URL (server.baseUrl() + "/x");
        worker.startThread();

        ASSERT_TRUE (pumpUntil ([&] { return first.texts.size() + first.failures.size() > 0; }));
        // The recorders are destroyed before the worker that holds their addresses, so its thread
        // has to be finished before the loop body ends.
        ASSERT_TRUE (workersDone());
        EXPECT_EQ (first.texts.joinIntoString ("|"), r.text != nullptr ? r.text : "");
        EXPECT_EQ (first.failures.joinIntoString ("|"), r.failure != nullptr ? r.failure : "");
        EXPECT_EQ (second.texts, first.texts);
        EXPECT_FALSE (worker.isThreadRunning());
    }

    AsyncUrl worker;
    Recorder refused;
    worker.listeners.add (&refused);
    worker.url = juce::URL ("http://127.0.0.1:" + juce::String (closedPort()) + "/x");
    worker.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return refused.failures.size() > 0; }));
    // A refused connection brings no HTTP response, and the failure then carries 0 in place of a
    // status.
    EXPECT_EQ (refused.failures.joinIntoString ("|"), "0");
    EXPECT_TRUE (workersDone());
}

TEST_F (UpdateService, AnswerIsStoredAndEvaluated)
{
    LoopbackServer server (LoopbackServer::http (200, "1.7.0\n"));
    UpdateCheck::setServiceBaseUrl (server.baseUrl());

    Processor p;
    UrlRecord record;
    TestEditor e (p, &record);
    SettingsOverlay settings ("SETTINGS", p.wrapperType, &p.getPresetManager(), &e);
    // The editor reaches the settings page through this pointer. The page is declared after the
    // editor and so is destroyed first, which is why the pointer is cleared before the scope ends.
    e.dialogContent = &settings;

    e.startUpdateCheck();
    ASSERT_TRUE (pumpUntil ([&] { return record.texts.size() > 0; }));
    EXPECT_TRUE (workersDone());

    EXPECT_EQ (server.firstRequestLine(), "GET /api/version.php?p=VNX%20Brevasto%20CE HTTP/1.1");
    EXPECT_EQ (storedValue ("last_update_check", "version"), "1.7.0");
    EXPECT_EQ (storedValue ("last_update_check", "time"), juce::String (checkTimeNow()));
    EXPECT_TRUE (e.updateAvailable);
    EXPECT_EQ (e.latestVersion, "1.7.0");
    EXPECT_EQ (settings.updateStatusBox.getText(), "A product update is available!\nPlease download version 1.7.0");
    EXPECT_TRUE (settings.downloadUpdateButton.isEnabled());
    e.dialogContent = nullptr;
}

TEST_F (UpdateService, AnswersThatAreNoVersionAreDropped)
{
    // The first body is 206 bytes long. Cut to the 65 bytes allowed below it would be 1.7.0
    // followed by 60 spaces, which looks like a version once trimmed, yet it has to be dropped
    // like the others.
    const std::string bodies[] = { "1.7.0" + std::string (200, ' ') + "x", "2<html>", "Unknown product" };

    for (const auto& body : bodies)
    {
        LoopbackServer server (LoopbackServer::http (200, body));
        UpdateCheck::setServiceBaseUrl (server.baseUrl());

        Processor p;
        UrlRecord record;
        TestEditor e (p, &record);
        SettingsOverlay settings ("SETTINGS", p.wrapperType, &p.getPresetManager(), &e);
        settings.updateStatusBox.setText ("Searching...");
        e.dialogContent = &settings;
        // This flag and the status text above start with values that the check must replace, so an
        // answer that was merely ignored would fail the expectations.
        e.updateAvailable = true;

        e.startUpdateCheck();
        ASSERT_TRUE (pumpUntil ([&] { return record.texts.size() > 0; }));
        EXPECT_TRUE (workersDone());

        SCOPED_TRACE (body.substr (0, 20));
        EXPECT_LE (record.texts[0].getNumBytesAsUTF8(), 65u);
        EXPECT_EQ (storedValue ("last_update_check", "version"), "1.6.6");
        EXPECT_FALSE (hasStoredValue ("last_update_check", "time"));
        EXPECT_FALSE (e.updateAvailable);
        EXPECT_EQ (settings.updateStatusBox.getText(), "Can't check update, no version in the answer\n");
        e.dialogContent = nullptr;
    }
}

TEST_F (UpdateService, FailureReachesTheSettingsPage)
{
    LoopbackServer server (LoopbackServer::http (404, "missing"));
    UpdateCheck::setServiceBaseUrl (server.baseUrl());

    Processor p;
    UrlRecord record;
    TestEditor e (p, &record);
    SettingsOverlay settings ("SETTINGS", p.wrapperType, &p.getPresetManager(), &e);
    e.dialogContent = &settings;

    e.startUpdateCheck();
    ASSERT_TRUE (pumpUntil ([&] { return record.failures.size() > 0; }));
    EXPECT_EQ (settings.updateStatusBox.getText(), "Can't check update, http error status: 404\n");
    EXPECT_TRUE (settings.checkUpdateButton.isEnabled());
    EXPECT_EQ (storedValue ("last_update_check", "version"), "1.6.6");
    e.dialogContent = nullptr;
    EXPECT_TRUE (workersDone());
}

TEST_F (UpdateService, TickStartsOneCheckAtTickThirtyOnlyWhenSwitchedOn)
{
    for (int checkForUpdate : { 0, 1 })
    {
        LoopbackServer server (LoopbackServer::http (200, "1.6.6"));
        UpdateCheck::setServiceBaseUrl (server.baseUrl());

        Processor p;
        p.getGlobalSettings().getParam (3).setValue (true, (double) checkForUpdate);
        UrlRecord record;
        TestEditor e (p, &record);

        e.ticks (29);
        EXPECT_FALSE (e.asyncUrl.isThreadRunning());
        e.tick();
        // A fast worker may already have delivered its text when this line runs, so a running
        // thread and a recorded text both count as a started check.
        EXPECT_EQ (e.asyncUrl.isThreadRunning() || record.texts.size() > 0, checkForUpdate == 1);

        EXPECT_TRUE (workersDone());
        // The further 100 ticks show that the check does not repeat: the server has then seen 0
        // connections with the setting off and 1 with it on.
        e.ticks (100);
        EXPECT_TRUE (workersDone());
        EXPECT_EQ (server.connections.load(), checkForUpdate);
    }
}

TEST_F (UpdateService, StalledServerDoesNotHoldTheEditor)
{
    // With the second argument true the server accepts the connection but holds its answer back
    // until release() is called.
    LoopbackServer server (LoopbackServer::http (200, "1.7.0"), true);
    UpdateCheck::setServiceBaseUrl (server.baseUrl());

    Processor p;
    UrlRecord record;
    {
        TestEditor e (p, &record);
        e.startUpdateCheck();
        ASSERT_TRUE (pumpUntil ([&] { return server.connections.load() == 1; }));

        // A second start while the first runs changes nothing.
        e.startUpdateCheck();
        pump (50);
        EXPECT_EQ (server.connections.load(), 1);
    }

    // The editor is gone while its worker still waits for the server.
    EXPECT_EQ (AsyncUrl::getNumRunningWorkers(), 1);

    server.release();
    EXPECT_TRUE (workersDone());
    // Gives a late message the chance to arrive, so that the empty record proves that nothing was
    // delivered after the editor's end.
    pump (20);
    EXPECT_EQ (record.texts.size() + record.failures.size(), 0);
    EXPECT_EQ (storedValue ("last_update_check", "version"), "1.6.6");
    EXPECT_EQ (server.connections.load(), 1);
}
