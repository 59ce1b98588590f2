#pragma once

/** What the settings dialog asks of the editor that opened it. */
class SettingsOwner
{
public:
    virtual ~SettingsOwner() = default;

    /** Compares the stored answer of the version service with the build's version again. */
    virtual void evaluateUpdate() = 0;

    /** True when the last evaluation found a newer version. */
    virtual bool isUpdateAvailable() const = 0;
};
