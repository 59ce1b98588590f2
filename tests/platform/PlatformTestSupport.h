#pragma once

// Support of the tests that run the message loop with a maker data folder: a
// fresh data folder per test, settings-file helpers, the replaceable clocks
// reset, and a loopback HTTP server for the update check.

#include "platform/GuiTestSupport.h"
#include "platform/EditorClock.h"
#include "params/ConfigStore.h"
#include "params/ParamList.h"
#include "processor/VantrellLabsBrevastoCEAudioProcessor.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** Set by the test program's main: whether an X display could be opened. */
extern bool editorTestsHaveDisplay;

namespace edtest
{
/** A product processor made as the given wrapper makes it. */
inline std::unique_ptr<VantrellLabsBrevastoCEAudioProcessor> makeAs (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<VantrellLabsBrevastoCEAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

/** A fresh maker data folder per test; settings files are real files there. */
class EditorFixture : public guitest::GuiTest
{
protected:
    EditorFixture()
    {
        folder = juce::File::createTempFile ("vnx-editor");
        folder.createDirectory();
        ParamList::setDataFolderOverride (folder);
        ConfigStore::releaseCache();
    }

    ~EditorFixture() override
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        EditorClock::setCurrentTimeMillis (nullptr);
        EditorClock::setMillisecondCounter (nullptr);
        ConfigStore::releaseCache();
        ParamList::setDataFolderOverride ({});
        folder.deleteRecursively();
    }

    juce::File settingsFile() const { return folder.getChildFile (ConfigStore::productSettingsFileName); }

    /** Writes the product settings file: section -> key -> value. */
    void writeSettings (std::initializer_list<std::tuple<const char*, const char*, const char*>> entries)
    {
        juce::XmlElement root ("VantrellLabs");
        for (auto& [section, key, value] : entries)
        {
            auto* child = root.getChildByName (section);
            if (child == nullptr)
                child = root.createNewChildElement (section);
            child->setAttribute (key, value);
        }
        root.writeTo (settingsFile());
        ConfigStore::releaseCache();
    }

    /** The value in the file as written (empty when missing). */
    juce::String storedValue (const char* section, const char* key) const
    {
        if (auto xml = juce::XmlDocument::parse (settingsFile()))
            if (auto* child = xml->getChildByName (section))
                return child->getStringAttribute (key);
        return {};
    }

    bool hasStoredValue (const char* section, const char* key) const
    {
        if (auto xml = juce::XmlDocument::parse (settingsFile()))
            if (auto* child = xml->getChildByName (section))
                return child->hasAttribute (key);
        return false;
    }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** Pumps messages until the condition holds or the limit passes. */
    static bool pumpUntil (const std::function<bool()>& done, int limitMs = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            pump (5);
        }
        return true;
    }

    juce::File folder;
};

/** A one-connection-at-a-time HTTP server on 127.0.0.1 with a fixed answer. */
class LoopbackServer
{
public:
    /** raw: the whole response; stall: hold each connection until release(). */
    explicit LoopbackServer (std::string rawResponse, bool stallConnections = false)
        : response (std::move (rawResponse)), stall (stallConnections)
    {
        listener.createListener (0, "127.0.0.1");
        port = listener.getBoundPort();
        thread = std::thread ([this] { serve(); });
    }

    ~LoopbackServer()
    {
        stopping = true;
        released = true;
        listener.close();
        thread.join();
    }

    static std::string http (int status, const std::string& body)
    {
        return "HTTP/1.1 " + std::to_string (status) + " X\r\nContent-Type: text/plain\r\nContent-Length: "
               + std::to_string (body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    juce::String baseUrl() const { return "http://127.0.0.1:" + juce::String (port); }

    void release() { released = true; }

    juce::String firstRequestLine() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return requestLine;
    }

    int port = 0;
    std::atomic<int> connections { 0 };
    std::atomic<bool> released { false };

private:
    void serve()
    {
        while (! stopping)
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                return;

            ++connections;
            std::string request;
            char buffer[1024];
            while (request.find ("\r\n\r\n") == std::string::npos)
            {
                if (client->waitUntilReady (true, 2000) != 1)
                    break;
                const int n = client->read (buffer, (int) sizeof (buffer), false);
                if (n <= 0)
                    break;
                request.append (buffer, (size_t) n);
            }

            if (connections == 1)
            {
                const std::lock_guard<std::mutex> lock (mutex);
                requestLine = juce::String (request.substr (0, request.find ("\r\n")));
            }

            while (stall && ! released)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));

            if (! stall)
                client->write (response.data(), (int) response.size());
        }
    }

    std::string response;
    const bool stall;
    mutable std::mutex mutex;
    juce::String requestLine;
    std::atomic<bool> stopping { false };
    juce::StreamingSocket listener;
    std::thread thread;
};
} // namespace edtest
