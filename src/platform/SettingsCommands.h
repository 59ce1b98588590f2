#pragma once

/** The commands the settings dialog sends to its editor (action messages). */
namespace SettingsCommands
{
/** Every command that asks the editor to read a setting back starts with this. */
constexpr const char* changePrefix = "changeSettings_";

constexpr const char* sliderMode = "changeSettings_sliderMode";
constexpr const char* sliderIncrementMode = "changeSettings_sliderIncrementMode";
constexpr const char* useHighestQualityRendering = "changeSettings_useHighestQualityRendering";
constexpr const char* scale = "changeSettings_scale";
constexpr const char* checkForUpdate = "changeSettings_checkForUpdate";
constexpr const char* mouseSensitivity = "changeSettings_mouseSensitivity";
constexpr const char* framerate = "changeSettings_framerate";

/** Asks the editor for a version request now. */
constexpr const char* checkForUpdateNow = "infoOverlay_checkForUpdate";
} // namespace SettingsCommands
