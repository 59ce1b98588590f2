/*
 * Gives the parameter tests a private data folder, the maker-wide settings list and a short way to
 * build a linear parameter. TempDataFolder redirects ParamList's data folder for as long as it
 * lives. That override is shared by the whole process, so keep only one instance alive at a time:
 * the destructor of either would clear it for both.
 */
#pragma once

#include "params/ParamList.h"
#include "params/ValueLaws.h"

#include <gtest/gtest.h>

#include <memory>

// A fresh temporary maker data folder for one test; makeDataPath points into it.
class TempDataFolder
{
public:
    TempDataFolder()
    {
        // ctest runs tests in parallel processes: the name must be unique across them.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("vnx_params_test_" + juce::Uuid().toString());
        root.createDirectory();
        ParamList::setDataFolderOverride (root.getChildFile ("Vantrell Labs"));
    }

    ~TempDataFolder()
    {
        // The override is cleared before the folder is deleted, so ParamList does not go on
        // pointing at a removed path.
        ParamList::setDataFolderOverride ({});
        root.deleteRecursively();
    }

    juce::File dataFolder() const { return root.getChildFile ("Vantrell Labs"); }
    juce::File file (const juce::String& name) const { return dataFolder().getChildFile (name); }

    juce::File root;
};

// The seven maker-wide settings as the processor builds them (fixed id for tests).
inline void fillGlobalSettings (ParamList& list, int idValue = 12345678)
{
    // The list must have room for indices 0 to 6.
    list.setParam (0, std::make_unique<DiscreteParameter> ("sliderMode", "", "", 0, 1, 0, "velocity|linear", 0));
    list.setParam (1, std::make_unique<DiscreteParameter> ("mouseSensitivity", "", "", 1, 200, 100, "", 0));
    list.setParam (2, std::make_unique<DiscreteParameter> ("useOpenGL", "", "", 0, 1, 0, "no|yes", 0));
    list.setParam (3, std::make_unique<DiscreteParameter> ("checkForUpdate", "", "", 0, 1, 0, "no|yes", 0));
    list.setParam (4, std::make_unique<DiscreteParameter> ("showUpdateNotifications", "", "", 0, 1, 0, "no|yes", 0));
    list.setParam (5, std::make_unique<DiscreteParameter> ("cacheAnalyzedAudioFiles", "", "", 0, 1, 0, "no|yes", 0));
    list.setParam (6, std::make_unique<DiscreteParameter> ("id", "", "", 0, 100000000, idValue, "", 0));
}

inline std::unique_ptr<Parameter> linear (double mn,
                                          double mx,
                                          int decimals = 1,
                                          const juce::String& texts = {},
                                          juce::uint32 flags = 0,
                                          const juce::String& unit = {})
{
    // mn is passed again as the default, so a new parameter starts at its minimum.
    return std::make_unique<Parameter> ("p", "", unit, decimals, texts, flags, mn, mx, mn);
}
