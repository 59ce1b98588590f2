/*
 * Decides whether the data folder can be written and tells the user when it cannot. The file work
 * runs first, in one go and without any window, and fills a Finding. The boxes that follow work on
 * copies of it, since they are answered after the call has returned; control passes from one box
 * to the next step through its callback. A weak pointer to the owner keeps a box from being
 * attached to a component that is gone.
 */
#include "platform/DataFolderAccessCheck.h"

#include "platform/ExternalLauncher.h"
#include "platform/LocalFileSystem.h"
#include "platform/UserPrompts.h"
#include "params/ParamList.h"

namespace
{
/** The repair where the folder is not writable, then a probe. */
bool repairAndProbe (DataFolderAccessCheck::Finding& finding)
{
    auto& fs = LocalFileSystem::get();

    if (! fs.canWrite (finding.folder))
    {
        LocalFileSystem::Status before;
        fs.getStatus (finding.folder, before);
        fs.addOwnerWriteBits (finding.folder, fs.getCurrentUser());

        LocalFileSystem::Status after;
        // The repair can run twice on one finding, so an earlier true is kept. It counts only when
        // the mode really changed, say from 0555 to 0755.
        finding.repaired = finding.repaired || (fs.getStatus (finding.folder, after) && after.mode != before.mode);
    }

    return fs.writeProbe (finding.folder);
}
} // namespace

DataFolderAccessCheck::Finding DataFolderAccessCheck::examine()
{
    auto& fs = LocalFileSystem::get();
    Finding finding;
    finding.folder = ParamList::makeDataPath ({});

    if (! fs.exists (finding.folder))
        finding.created = fs.makeFolders (finding.folder);

    if (repairAndProbe (finding))
    {
        finding.writable = true;
        return finding;
    }

    LocalFileSystem::Status status;
    juce::String ownerName, currentName;

    // Both names must resolve and differ; when one lookup fails, ownerDiffers stays false and no
    // owner box is shown.
    if (fs.getStatus (finding.folder, status) && fs.getLoginName (status.owner, ownerName)
        && fs.getLoginName (fs.getCurrentUser(), currentName) && ownerName != currentName)
    {
        finding.ownerDiffers = true;
        finding.ownerName = ownerName;
        finding.currentName = currentName;
    }

    // The second attempt decides, so a finding can carry ownerDiffers and still end up writable.
    finding.writable = repairAndProbe (finding);
    return finding;
}

juce::String DataFolderAccessCheck::shellQuoted (const juce::String& text)
{
    // Example: it's becomes 'it'\''s': the quoted part closes, an escaped quote follows, and a new
    // quoted part opens.
    return "'" + text.replace ("'", "'\\''") + "'";
}

juce::String DataFolderAccessCheck::describeOwnerMismatch (const Finding& finding)
{
    // The -- ends chown's options, so a name that starts with a dash is still read as a name.
    return "Warning: The config directory is currently owned by '" + finding.ownerName
           + "'. To function properly, the owner should be '" + finding.currentName + "'.\n\nThe folder is:\n"
           + finding.folder + "\n\nAn administrator can correct this with the command:\n\nsudo chown -- "
           + shellQuoted (finding.currentName) + " " + shellQuoted (finding.folder);
}

void DataFolderAccessCheck::run (juce::Component& owner, std::function<void (const Finding&)> done)
{
    const auto finding = examine();
    juce::Component::SafePointer<juce::Component> safe (&owner);

    // Runs at once or as the answer to the owner box; it holds copies because run has returned by
    // then.
    const auto reportUnwritable = [safe, finding, done]
    {
        if (safe == nullptr)
            return;

        if (finding.writable)
        {
            if (done)
                done (finding);
            return;
        }

        UserPrompts::get().showMessage (*safe,
                                        boxTitle,
                                        "Can't get write access to config directory: " + finding.folder + "\n"
                                            + "Please verify the access rights for your computer user.",
                                        "OK",
                                        [safe, finding, done]
                                        {
                                            if (safe != nullptr && juce::File (finding.folder).isDirectory())
                                                ExternalLauncher::get().open (finding.folder, *safe);

                                            // Not tied to the owner: whenever this callback runs,
                                            // done gets the finding.
                                            if (done)
                                                done (finding);
                                        });
    };

    if (finding.ownerDiffers)
        UserPrompts::get().showMessage (owner, boxTitle, describeOwnerMismatch (finding), "OK", reportUnwritable);
    else
        reportUnwritable();
}

void DataFolderAccessCheck::post (juce::Component& dialog)
{
    juce::Component::SafePointer<juce::Component> safe (&dialog);

    juce::MessageManager::callAsync (
        [safe]
        {
            if (auto* c = safe.getComponent())
                run (*c);
        });
}
