#pragma once

#include "params/OutsideText.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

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

/** Each kind of thing a pasted text may leave unproven. */
enum class Doubt
{
    valueUnread, // a value that does not read whole: the instance keeps its own
    valueMissing, // a parameter every state holds is missing or under a damaged name: kept
    valueGuessed, // line breaks in a value that more than one reading reads: the likelier stands
    valueChanged, // out of the range or in a form the writer never gives: applied as read and clamped
    valueTwice, // a parameter given twice with different values: the instance keeps its own
    nameUncertain, // line breaks in the name: the likelier reading stands
    nameBlanksJoined, // a single blank in the name of a text that passed through HTML
    nameCharactersDropped, // characters a preset name cannot hold: left out
    nameUnread, // no name attribute, but a damaged one: no preset is made
    nameTwice, // two different names: no preset is made
    lineDoubtful // a line between quoted lines that may be a reply or the code's own: named with both readings
};

/** One doubt: the parameter (ID as pasted) or name it is about, the texts read
    and the text of what was applied. */
struct Noted
{
    Doubt kind;
    juce::String id;
    juce::StringArray read;
    juce::String applied;
};

/** A pasted text read into a state element, or why it was refused, and what
    the reading could not prove. */
struct Pasted
{
    std::unique_ptr<juce::XmlElement> element;
    juce::String error;
    /** Line breaks in the preset name could be read as another name: the likelier reading stands. */
    bool nameUncertain = false;
    /** The text passed through HTML, which joins runs of blanks: a single blank in the name may have been more. */
    bool nameBlanksMayBeJoined = false;
    /** The name held characters a preset name cannot hold; they are left out. */
    bool nameCharactersDropped = false;
    /** Parameter attributes whose values cannot be read whole: taken out, the instance keeps its own. */
    juce::StringArray keptValues;
    /** Parameter attributes whose line breaks more than one reading can read: the likelier stands. */
    juce::StringArray guessedValues;
    /** Parameters that every state holds and a paste sets, which this one lacks
        (missing, or under a damaged attribute name): the instance keeps its own. */
    juce::StringArray missingValues;
    /** No name attribute, but an attribute that reads as the name's, damaged: the name cannot be read. */
    bool nameUnread = false;
    /** Further state elements in the text that hold another state (or cannot be read): not applied. */
    int otherStates = 0;
    /** The state applied is not the first that reads but a later one quoted less: a reply's own. */
    bool appliedLessQuoted = false;
    /** Everything the text does not prove, each once, in the order found. */
    std::vector<Noted> doubts;

    /** The one way a doubt enters, and where it is decided: recorded (and in
        the lists above) for the notice to name, or, for an attribute given
        more often than damage gives one, the paste refused (element null,
        error set). A value kept drops its guess. Nothing noted is applied in
        silence. */
    void note (Doubt kind,
               const juce::String& id = {},
               const juce::StringArray& read = {},
               const juce::String& applied = {});

    /** True when the text proved every value and the name it holds: the paste may be silent. */
    bool proves() const { return doubts.empty(); }

    /** The doubts of one kind. */
    std::vector<Noted> doubtsOf (Doubt kind) const;

    /** A line between the quoted lines of a code that may be a reply typed
        into the quote or the rest of a quoted line that a client wrapped
        again, where the other reading gives other values or another name. */
    struct DoubtfulLine
    {
        juce::String text; // the line as shown, shortened
        bool readIntoCode = false; // read as the code's own; else left out as a reply
        juce::StringArray values; // the parameter attributes that the other reading sets otherwise
        juce::StringArray appliedValues; // their texts in the reading applied, empty where it lacks them
        juce::StringArray otherValues; // their texts in the other reading, empty where it lacks them
        bool name = false; // the other reading gives another name (or one where this gives none)
        juce::String appliedName, otherName; // the names of both readings, empty for none
    };

    /** The doubtful lines: the parameters and the name they leave uncertain. */
    std::vector<DoubtfulLine> doubtfulLines;
};

/** Which attributes a parameter reads, and whether it reads a value whole. */
struct ValueCheck
{
    /** The parameters' IDs and alternative IDs. */
    juce::StringArray names;
    /** The parameters every state holds and a paste sets (stored, recalled):
        for each its ID, then its alternative ID when it has one. */
    std::vector<juce::StringArray> held;
    /** True when the parameter named name reads value completely: one of its
        texts, or a number with nothing before or after it. */
    std::function<bool (const juce::String& name, const juce::String& value)> readsWhole;

    /** What a paste applies from a value that reads whole. */
    struct Applied
    {
        /** The text is the writer's for the value applied (letter case aside), or
            that very value as a plain decimal number. */
        bool proven = true;
        /** The value applied, with its unit. */
        juce::String text;
    };
    /** The parameter named name applied from value: the parser's reading,
        clamped to the range. A parameter a paste does not recall is proven. */
    std::function<Applied (const juce::String& name, const juce::String& value)> applies;

    bool isParameter (const juce::String& name) const { return names.contains (name); }
    explicit operator bool() const { return readsWhole != nullptr; }
};

/** The check of the parameters in params. */
ValueCheck valueCheckFor (const ParamList& params);

/** Reads the state element out of pasted text. The element is found by its
    own start tag and end: a greeting, a reply header, a signature or an
    address around it do not matter, and a reply prefix ("> ", ">> ", "> > ",
    ">") common to its lines is taken off. Text that is not UTF-8, over
    maxPastedBytes, or that holds declarations or processing instructions is
    refused unread; the element must pass the nesting check and parse.
    U+00A0, U+2009, U+202F and "&nbsp;" are read as blanks, an HTML "<br>"
    as a line break, and a chat log's "[10:12] <nick> " before a line as
    nothing. In a quoted state, lines without its reply marks set apart by
    blank lines are a reply and left out; lines right after or before a
    quoted line may be a reply or the rest of a quoted line that a client
    wrapped again (quoted less when the reply was quoted again): they are
    read as the lines' lengths tell, and named in doubtfulLines where the
    other reading gives other values or another name. A start tag holding
    markup, or a quoted state going on at a deeper quote level, is refused
    with that reason. A state that a mail client
    wrapped is read in one line: indentation and format=flowed stuffing taken
    out, a doubled break read as one, and each break read by itself (between
    attributes a blank, inside a name nothing, inside a parameter's value the
    reading it reads whole, elsewhere what the lines' lengths prove); a hyphen
    that ends a line where XML holds none (between '=' and a value's quote,
    before the tag's end) is a copy's and read as nothing; what the lines do
    not prove is named in nameUncertain or guessedValues (in the name also a
    capital after a break where line starts may have been made capitals, and
    a blank a mail server may have put in with a break); a single blank in
    the name of a text that passed through HTML in nameBlanksMayBeJoined.
    Parameter values that do not read whole are taken out (keptValues); the
    parameters of readable.held that the element lacks are named in
    missingValues, and a damaged name attribute in nameUnread. An attribute
    given more than once with different values is taken out (the name's: no
    preset is made); a value out of its parameter's range or in a form the
    writer never gives is applied as read and clamped. Each of these is noted
    in doubts. More than one different state in the text: the one quoted
    least (in a reply the newest) that reads is returned, among equals the
    first. */
Pasted read (const juce::String& text, const juce::String& productName, const ValueCheck& readable = {});

/** A preset name from a pasted text: only the typed-name characters, at most
    32 of them, without leading and trailing spaces. */
juce::String cleanPresetName (const juce::String& raw);

/** The attribute a share code names its preset with. */
constexpr const char* presetNameAttribute = "_preset_name";
} // namespace StateText
