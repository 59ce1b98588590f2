#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The text format of every settings-file write: XML declaration, UTF-8,
// lines wrapped at 255 characters, "\r\n" line ends.
extern const juce::XmlElement::TextFormat configTextFormat;

// Root element name of the maker's settings files.
inline constexpr const char* settingsRootName = "VantrellLabs";

namespace SettingsFile
{
// The parsed document, or null when the file is missing, is not a regular
// file (a FIFO or device, also through a link), is longer than the
// settings-file cap of OutsideText or is refused by parseBytes.
std::unique_ptr<juce::XmlElement> parse (const juce::File& file);

// The parsed document of a settings file's bytes exactly as parse takes them
// once read: OutsideText's checks of the settings-file kind, JUCE's parser,
// the root. Null when refused, with the reason in error when it is given.
std::unique_ptr<juce::XmlElement> parseBytes (const void* data, size_t size, juce::String* error = nullptr);

// The parsed document of a settings file's text, or null when the text is
// not UTF-8, holds "<!" (no DOCTYPE, entity, comment or CDATA), nests deeper
// than the settings-file kind allows (8, the root is depth 1), does not
// parse, or has a root other than "VantrellLabs" (ignoring case).
// The text is parsed as a string, so nothing else is ever read.
std::unique_ptr<juce::XmlElement> parseText (const juce::String& text);

// True for a root named "VantrellLabs", ignoring case.
bool hasSettingsRoot (const juce::XmlElement& root);

// The first child element named tag, ignoring case, or null.
juce::XmlElement* findChild (const juce::XmlElement& parent, const juce::String& tag);

// Writes the document with configTextFormat into a temporary file in the
// same folder and renames it over the target, so readers see either the old
// or the new file. The text is made in memory first and is not written when
// parse would refuse it (larger than the settings-file cap of OutsideText, or
// anything else its check refuses): a write never leaves a file that the next
// read drops. On failure the target is untouched and the result's message
// says why, as a clause ("the settings file ...").
juce::Result write (const juce::XmlElement& root, const juce::File& file);

// Moves an existing file aside to a fresh backup name in the same folder
// ("global.conf" -> "global.conf.bak", then "global.conf (2).bak", ...).
// Returns the backup, or a default File when the move failed.
juce::File moveAside (const juce::File& file);
} // namespace SettingsFile
