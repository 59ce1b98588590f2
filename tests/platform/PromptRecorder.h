/*
 * Each override appends to one shared list and then runs its callback before returning, so the
 * code under test gets its reply while still inside its own call. Replies to questions and file
 * choosers come from the front of two separate queues that a test fills beforehand. Recording goes
 * first, so a prompt opened from within a callback is listed after the one that led to it.
 */
#pragma once

// Prompts that record what was asked and answer from a script at once, for
// tests of code that asks the user.

#include "platform/UserPrompts.h"

#include <deque>

namespace guitest
{
class PromptRecorder : public UserPrompts
{
public:
    struct Asked
    {
        juce::String kind, title, message;
    };

    void showMessage (juce::Component&,
                      const juce::String& title,
                      const juce::String& message,
                      const juce::String&,
                      std::function<void()> done) override
    {
        asked.push_back ({ "message", title, message });
        if (done)
            done();
    }

    void askYesNo (juce::Component&,
                   const juce::String& title,
                   const juce::String& message,
                   const juce::String&,
                   const juce::String&,
                   std::function<void (bool)> answer) override
    {
        asked.push_back ({ "question", title, message });
        // With answers holding true then false, three questions in a row get yes, no and no.
        const bool yes = ! answers.empty() && answers.front();
        if (! answers.empty())
            answers.pop_front();
        if (answer)
            answer (yes);
    }

    void chooseFile (juce::Component&,
                     bool forSaving,
                     const juce::String& title,
                     const juce::File&,
                     const juce::String&,
                     std::function<void (const juce::File&)> chosen) override
    {
        asked.push_back ({ forSaving ? "save" : "open", title, {} });
        juce::File file;
        if (! files.empty())
        {
            file = files.front();
            // Removed before the callback runs, so a chooser opened inside it takes the next file.
            files.pop_front();
        }
        if (chosen)
            chosen (file);
    }

    std::vector<Asked> asked;
    std::deque<bool> answers; // for questions; none left answers no
    std::deque<juce::File> files; // for choosers; none left cancels
};
} // namespace guitest
