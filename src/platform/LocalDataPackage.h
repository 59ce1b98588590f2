#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The operations of the "Local Data" settings page on the maker data folder
    (ParamList::makeDataPath ({})), which all of the maker's plug-ins share:
    export it as a zip package, replace it from one (keeping the previous data
    in "Vantrell Labs.old"), delete it, show it in the file manager.

    Each operation is asynchronous: it asks through UserPrompts::get(), with
    every prompt attached to the owner passed in, and goes on only while that
    owner exists. The file work between the prompts runs at once on the message
    thread, through LocalFileSystem::get(). Nothing follows a symbolic link,
    nothing is written outside the data folder, its siblings and the export
    target, and every failure is reported. */
class LocalDataPackage
{
public:
    /** Bounds of a package: the import refuses more, and the export refuses to
        write what the import would refuse. */
    struct Limits
    {
        int maxEntries = 4096;
        juce::int64 maxEntryBytes = 16 * 1024 * 1024;
        juce::int64 maxTotalBytes = 64 * 1024 * 1024;
    };

    /** With the default limits. */
    LocalDataPackage();
    explicit LocalDataPackage (Limits limits);

    /** Asks for a target file and writes every regular file below the data
        folder into it, stored, under "/" separated relative names. Without
        "global.conf" in the data folder it says so and asks nothing. */
    void exportData (juce::Component& owner);

    /** Asks for a package, reads it once and checks it (its settings files
        with the plug-ins' settings reader), asks for consent, extracts what was
        checked beside the data folder and swaps it in by renames. */
    void importData (juce::Component& owner);

    /** Asks twice, then removes the data folder with everything in it. */
    void deleteData (juce::Component& owner);

    /** Opens the data folder in the file manager when it exists. */
    void showFolder (juce::Component& owner);

    //==============================================================================
    /** Why a package is refused, or extracted. */
    enum class Check
    {
        ok,
        unreadable, // not a zip archive, or no entries
        badName, // empty, absolute, ".", "..", backslash, NUL or not UTF-8
        link, // a symbolic-link entry
        clash, // a duplicate, or a file that is also a folder of another
        tooLarge, // more entries or bytes than the limits allow
        noSettings, // no regular top-level "global.conf"
        badSettings, // a settings file that the plug-ins' settings reader refuses
        extractFailed // an entry could not be read or written, or was longer or shorter than declared
    };

    /** Examines the entries of a package without extracting anything, and reads
        the top-level settings files of the package ("global.conf" and the
        product's) with the plug-ins' own settings reader. For badSettings, why
        gets a sentence naming each refused file and the reason. */
    static Check scanPackage (const juce::File& package, const Limits& limits, juce::String* why = nullptr);

    /** scanPackage, then extracts into the empty folder target with a bounded
        copy per entry, then reads the settings files there as the plug-ins do.
        On failure target may hold part of the package; the caller removes it. */
    static Check extractPackage (const juce::File& package,
                                 const juce::String& target,
                                 const Limits& limits,
                                 juce::String* why = nullptr);

    /** Why the plug-ins' settings reader refuses these bytes of a settings
        file (a few words: "it begins with a UTF-8 byte-order mark"), or an
        empty string when it reads them. */
    static juce::String settingsRefusal (const void* data, size_t size);

    /** True when name may be stored in a package: not empty, relative, no empty,
        "." or ".." component, no backslash and no NUL. A trailing "/" marks a
        folder entry and is allowed. */
    static bool isAcceptedEntryName (const juce::String& name);

    /** Where the data are after an import. */
    enum class ImportOutcome
    {
        imported, // the new data are live
        failedOldKept, // nothing changed, or the old data were put back
        failedOldMoved // the old data could not be put back: they are at backupPath
    };

    /** The result of swapping a prepared folder in. */
    struct SwapResult
    {
        ImportOutcome outcome = ImportOutcome::failedOldKept;
        /** Where the previous data are now ("Vantrell Labs.old", a unique
            backup beside it when that could not be replaced, or empty when
            there were none). */
        juce::String backupPath;
        /** A folder beside the data holding previous data that could not be
            added to backupPath; empty when there is none. */
        juce::String leftoverPath;
        /** "Vantrell Labs.old" is a link or anything but a folder: it was left
            as it is, and the previous data stayed at backupPath. */
        bool oldFolderTaken = false;
    };

    /** Renames the data folder to a unique backup, prepared to the data folder
        (putting the backup back when that fails), then makes the backup
        "Vantrell Labs.old", or, when that is a real folder, moves its content
        into it (files only the older backup held stay there). A link or any
        other kind of file of that name is never written to or through. */
    static SwapResult swapIn (const juce::String& prepared);

    /** Where the file choosers start: the desktop folder when it exists, else
        the home folder. */
    static juce::File chooserStartFolder();

    /** The data folder as the deletion takes it: exactly makeDataPath ({}),
        named "Vantrell Labs", no link, and not the root, the home or the user
        application-data folder (also as HOME and XDG_CONFIG_HOME name them). */
    static bool isDeletableDataFolder (const juce::String& path);

    /** Reloads the global settings of every live processor from the new
        "global.conf" and makes the product settings cache load its file again. */
    static void reloadLiveSettings();

    static constexpr const char* backupFolderSuffix = ".old";

private:
    Limits limits;
};
