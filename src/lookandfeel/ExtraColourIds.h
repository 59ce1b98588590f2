#pragma once

/** Colour ids of framework classes outside the modules this library links, by their framework values. */
namespace ExtraColourIds
{
enum : int
{
    midiWhiteNote = 0x1005000,
    midiBlackNote = 0x1005001,
    midiKeySeparatorLine = 0x1005002,
    midiMouseOverKeyOverlay = 0x1005003,
    midiKeyDownOverlay = 0x1005004,
    midiTextLabel = 0x1005005,
    keyboardUpDownButtonBackground = 0x1004000,
    keyboardUpDownButtonArrow = 0x1004001,
    codeEditorBackground = 0x1004500,
    codeEditorHighlight = 0x1004502,
    codeEditorDefaultText = 0x1004503,
    codeEditorLineNumberBackground = 0x1004504,
    codeEditorLineNumberText = 0x1004505,
    colourSelectorBackground = 0x1007000,
    colourSelectorLabelText = 0x1007001,
    keyMappingEditorBackground = 0x100ad00,
    keyMappingEditorText = 0x100ad01
};
} // namespace ExtraColourIds
