#pragma once

#include "lookandfeel/ScalableLookAndFeel.h"

/** The look of the editor's context menu and of the preset box's menu. */
class LookAndFeelContextMenu : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelContextMenu() = default;
    ~LookAndFeelContextMenu() override = default;
};
