#pragma once

#include "params/OutsideText.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class ParamList;

/** The plug-in state as one line of text (clipboard, share code) and the
    checks that pasted text passes before any of it is read. */
namespace StateText
{
/** The state element's tag: the product's display name without spaces. */
juce::String tagFor (const juce::String& productName);

/** The element as one line: no declaration, no line breaks. */
juce::String write (const juce::XmlElement& element);

/** Pasted text longer than this (in UTF-8 bytes) is refused unread. */
constexpr int maxPastedBytes = (int) OutsideText::pastedText.maxBytes;

/** Elements may nest this deep (the state element and its "logical" child). */
constexpr int maxNesting = OutsideText::pastedText.maxNesting;

/** A pasted text read into a state element, or why it was refused. */
struct Pasted
{
    std::unique_ptr<juce::XmlElement> element;
    juce::String error;
    /** Line breaks in the preset name could be read as another name: the likelier reading stands. */
    bool nameUncertain = false;
};

/** Whether the text value of the attribute name can be read. */
using ValueCheck = std::function<bool (const juce::String& name, const juce::String& value)>;

/** Reads a value with the parameter whose ID or alternative ID is name; any
    other name reads any text. */
ValueCheck valueCheckFor (const ParamList& params);

/** Reads the state element out of pasted text. Only the span from the first
    '<' to the last '>' is looked at (the e-mail marker lines fall away);
    text that is not UTF-8, declarations, DOCTYPEs and processing
    instructions, nesting deeper than maxNesting and texts over maxPastedBytes
    are refused before parsing, and the root must be the state element of
    productName. A span that is refused, or whose values hold a raw line break
    (the writer never leaves one), is read once more in one line, as a mail
    client wrapped a share code: the indentation after each break and
    format=flowed space-stuffing taken out, and each break read by itself:
    between attributes the blank the XML needs, inside a name nothing, inside
    a value that readable checks the reading it accepts, inside any other
    value what the lengths of the lines tell of the client (see the source).
    Where they cannot tell the preset name, the likelier reading stands and
    nameUncertain says so. When that reading fails too, the first reading
    stands (its element or its error). */
Pasted read (const juce::String& text, const juce::String& productName, const ValueCheck& readable = {});

/** A preset name from a pasted text: only the typed-name characters, at most
    32 of them, without leading and trailing spaces. */
juce::String cleanPresetName (const juce::String& raw);

/** The attribute a share code names its preset with. */
constexpr const char* presetNameAttribute = "_preset_name";
} // namespace StateText
