/*
 * Shows prompts through JUCE's asynchronous windows, so each method returns before the user has
 * answered. Every callback captures a SafePointer to the owner and tests it first, because the
 * owner may be deleted while the prompt is open. Message boxes need nothing kept here, but a file
 * chooser must outlive the call and is held in a member.
 */
#include "platform/UserPrompts.h"

void UserPrompts::showMessage (juce::Component& owner,
                               const juce::String& title,
                               const juce::String& message,
                               const juce::String& buttonText,
                               std::function<void()> done)
{
    // Captured instead of the reference, which would dangle if the owner were deleted; the
    // SafePointer turns null by itself.
    juce::Component::SafePointer<juce::Component> safeOwner (&owner);
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (buttonText)
                                      .withAssociatedComponent (&owner),
                                  [safeOwner, done] (int)
                                  {
                                      // The owner is tested before done is called, since done may
                                      // well refer to it. An empty std::function is skipped,
                                      // because calling one would throw or abort.
                                      if (safeOwner != nullptr && done)
                                          done();
                                  });
}

void UserPrompts::askYesNo (juce::Component& owner,
                            const juce::String& title,
                            const juce::String& message,
                            const juce::String& yesText,
                            const juce::String& noText,
                            std::function<void (bool)> answer)
{
    juce::Component::SafePointer<juce::Component> safeOwner (&owner);
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (yesText)
                                      .withButton (noText)
                                      .withAssociatedComponent (&owner),
                                  [safeOwner, answer] (int result)
                                  {
                                      // The first button added, the one with yesText, gives result
                                      // 1. Any other result counts as no, so the order of the two
                                      // withButton calls matters.
                                      if (safeOwner != nullptr && answer)
                                          answer (result == 1);
                                  });
}

void UserPrompts::chooseFile (juce::Component& owner,
                              bool forSaving,
                              const juce::String& title,
                              const juce::File& start,
                              const juce::String& patterns,
                              std::function<void (const juce::File&)> chosen)
{
    juce::Component::SafePointer<juce::Component> safeOwner (&owner);
    // launchAsync returns while the chooser is still open, so a local FileChooser would be
    // destroyed too early. Assigning a new one destroys any earlier chooser.
    chooser = std::make_unique<juce::FileChooser> (title, start, patterns);

    // Only saving asks before an existing file is overwritten; both modes pick files and not
    // folders.
    const int flags = forSaving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting
                                : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (flags,
                          [safeOwner, chosen] (const juce::FileChooser& fc)
                          {
                              // This also runs after a cancel, when getResult gives an empty File,
                              // so the receiver must check for that before using it.
                              if (safeOwner != nullptr && chosen)
                                  chosen (fc.getResult());
                          });

    // The framework's own chooser window (when no desktop chooser program is
    // found) is modal by now and not yet painted.
    if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
        frameworkLook->adopt (*box);
}
