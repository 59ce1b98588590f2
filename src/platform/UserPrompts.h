#pragma once

#include "platform/FrameworkWindowLook.h"
#include "platform/ReplaceableService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Message boxes, yes/no questions and file choosers for overlays and dialogs.
    Every prompt is asynchronous and attached to a component; its answer runs
    only while that component still exists. Tests install a recorder with
    scripted answers through ScopedOverride. */
class UserPrompts : public ReplaceableService<UserPrompts>
{
public:
    virtual ~UserPrompts() = default;

    /** A message box with one button; done (if any) runs when it is dismissed. */
    virtual void showMessage (juce::Component& owner,
                              const juce::String& title,
                              const juce::String& message,
                              const juce::String& buttonText,
                              std::function<void()> done);

    /** A question with two buttons; answer gets true for the first one. */
    virtual void askYesNo (juce::Component& owner,
                           const juce::String& title,
                           const juce::String& message,
                           const juce::String& yesText,
                           const juce::String& noText,
                           std::function<void (bool)> answer);

    /** An open or save chooser; chosen gets the file, or an empty File when cancelled. */
    virtual void chooseFile (juce::Component& owner,
                             bool forSaving,
                             const juce::String& title,
                             const juce::File& start,
                             const juce::String& patterns,
                             std::function<void (const juce::File&)> chosen);

private:
    std::unique_ptr<juce::FileChooser> chooser;
    juce::SharedResourcePointer<FrameworkWindowLook> frameworkLook;
};
