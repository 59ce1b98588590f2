#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Makes sure the current user can write the maker data folder, and tells the
    user when that cannot be had. It creates a missing folder, adds the owner's
    write bit where the user owns the folder or what lies below it (walked with
    lstat, never through a link), and probes with a file of a unique name that
    only it removes. It never raises its rights and never runs a command: when
    the folder belongs to another user, a box names both users and the folder
    and shows, as text, what an administrator could run. A folder that stays
    unwritable is reported and shown in the file manager. */
class DataFolderAccessCheck
{
public:
    /** What examine found. */
    struct Finding
    {
        juce::String folder;
        bool created = false; // the folder was missing and has been made
        bool repaired = false; // write bits were added
        bool writable = false; // a probe could be written at the end
        bool ownerDiffers = false;
        juce::String ownerName, currentName; // login names, when ownerDiffers
    };

    /** The file work, at once: create, repair, probe, compare owners, repair
        and probe again. Shows nothing. */
    static Finding examine();

    /** examine, then the boxes (attached to owner, only while it exists) and,
        for a folder that stays unwritable, the file manager. done (if any)
        gets the finding after the last box. */
    static void run (juce::Component& owner, std::function<void (const Finding&)> done = nullptr);

    /** Runs the check from the message loop once the current message is done
        (the dialog is shown by then); nothing runs when dialog is gone. */
    static void post (juce::Component& dialog);

    /** The owner box's text for a finding with ownerDiffers. */
    static juce::String describeOwnerMismatch (const Finding& finding);

    /** text quoted for a POSIX shell as one word: in single quotes, each single
        quote written as '\''. */
    static juce::String shellQuoted (const juce::String& text);

    /** The title of every box of the check. */
    static constexpr const char* boxTitle = "VNX Brevasto CE";
};
