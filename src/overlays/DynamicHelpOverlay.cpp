/*
 * Shows a help tip in a small desktop window of its own when the mouse rests on one of the
 * registered areas. The overlay lets mouse events through, so a 100 ms timer polls the mouse,
 * finds the area under it and decides when to show, switch or hide the tip. The text is looked up
 * by help id in embedded XML, embedded JSON and a user's JSON file, which are read once at
 * construction. currentArea (under the mouse) and shownArea (already looked up) are indices into
 * helpAreas, with -1 for none, and their difference drives the timer's decisions.
 */
#include "overlays/DynamicHelpOverlay.h"

#include "controls/SharedFonts.h"
#include "platform/UserPrompts.h"
#include "params/OutsideText.h"
#include "params/ParamList.h"
#include "processor/EmbeddedResources.h"

#include <cstring>
#include <utility>

namespace
{
// Text of an embedded block, by its size (not up to a zero byte).
juce::String embeddedText (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    return juce::String::fromUTF8 (data, size);
}

juce::String namedResourceText (const char* name)
{
    int size = 0;
    const char* data = EmbeddedResources::getNamedResource (name, size);
    return embeddedText (data, size);
}

// Embedded JSON that does not parse is left out without a word.
juce::var parseQuietly (const juce::String& text)
{
    // A void result is harmless later: asking it for "help" gives no object, so lookupHelpText()
    // passes over that source.
    juce::var parsed;

    if (text.isEmpty() || juce::JSON::parse (text, parsed).failed())
        return {};

    return parsed;
}

// A JSON value shown as text: strings as they are, anything else as JSON.
juce::String asText (const juce::var& v)
{
    if (v.isObject() || v.isArray())
        return juce::JSON::toString (v, true);

    return v.toString();
}
} // namespace

//==============================================================================
juce::Point<int> HelpHoverInput::mousePosition() { return juce::Desktop::getMousePosition(); }

int HelpHoverInput::clickCount() { return juce::Desktop::getInstance().getMouseButtonClickCounter(); }

int HelpHoverInput::wheelCount() { return juce::Desktop::getInstance().getMouseWheelMoveCounter(); }

bool HelpHoverInput::isDragging() { return juce::Desktop::getInstance().getMainMouseSource().isDragging(); }

// Also true when the window lacks keyboard focus but the mouse is within its screen bounds, so
// help works while another window is active. An overlay that is not in a window has no peer and
// counts as unfocused.
bool HelpHoverInput::isFocused (juce::Component& overlay)
{
    auto* peer = overlay.getPeer();

    if (peer == nullptr)
        return false;

    if (peer->isFocused())
        return true;

    return peer->getComponent().getScreenBounds().contains (mousePosition());
}

HelpHoverInput& HelpHoverInput::real()
{
    static HelpHoverInput desktop;
    return desktop;
}

//==============================================================================
DynamicHelpOverlay::DynamicHelpOverlay()
{
    // The overlay has no parent yet, so an error in the user's file is only stored here and shown
    // from parentHierarchyChanged().
    loadHelpSources();

    // Controls below keep receiving their clicks and moves. The overlay itself gets no mouse
    // events, hence the polling.
    setInterceptsMouseClicks (false, false);
    // Undoes the buffering that the base constructor switched on.
    setBufferedToImage (false);

    tip.owner = this;
    tip.setAlwaysOnTop (true);
    // As a desktop window the tip can reach beyond the editor. The flags keep it from taking
    // clicks or key presses.
    tip.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                          | juce::ComponentPeer::windowIgnoresKeyPresses,
                      nullptr);

    startTimer (100);
}

DynamicHelpOverlay::~DynamicHelpOverlay()
{
    stopTimer();
    helpAreas.clear();
}

// The area is in overlay coordinates. Where areas overlap, the one added first wins, as both
// searches stop at the first hit.
void DynamicHelpOverlay::addHelpArea (juce::Rectangle<int> area, const juce::String& helpId, int placement, int extra)
{
    helpAreas.push_back ({ area, helpId, placement, extra });
}

// The pointer refers into the vector, so it must not be kept across a call of addHelpArea().
const HelpArea* DynamicHelpOverlay::findHelpArea (juce::Point<int> position) const
{
    for (const auto& h : helpAreas)
        if (h.area.contains (position))
            return &h;

    return nullptr;
}

//==============================================================================
void DynamicHelpOverlay::resized()
{
    // A third of a width is not the rule here but width / 2.4, up to 360: an overlay 600 wide
    // gives 250, and from 864 on it stays at 360.
    tip.baseWidth = juce::jmin ((int) ((float) getWidth() / 2.4), 360);
    repaint();
    // Forgets the hovered area, so the next mouse move looks it up again with the new width.
    currentArea = -1;
    shownArea = -1;
}

void DynamicHelpOverlay::setScale (float newScale)
{
    // The base lays the overlay out only on a real change; the steps below run even for an equal
    // value.
    AbstractOverlay::setScale (newScale);

    overlayLookAndFeel.scale = newScale;
    tip.scale = newScale;

    // Rounded to whole pixels, so 14 x 1.25 = 17.5 becomes 18. The font also becomes the editor's
    // current one, so texts set later use it.
    const auto font = makeRegularFont (std::floor (14.0f * tip.scale + 0.5f));
    tip.descriptionEditor.applyFontToAllText (font, true);
    tip.repaint();
}

void DynamicHelpOverlay::hideTip() { tip.setVisible (false); }

juce::Rectangle<int> DynamicHelpOverlay::tipWindowBounds()
{
    // Margin around the tip's body on all four sides, cut to whole pixels: 14 at scale 1, 18 at
    // 1.25 and 21 at 1.5. The result is in screen coordinates because the tip is a desktop window.
    const int m = (int) (14.5f * scale);
    const auto body = tip.layoutForArea();
    const juce::Rectangle<int> grown (body.getX() - m,
                                      body.getY() - m,
                                      juce::jmax (0, body.getWidth() + 2 * m),
                                      juce::jmax (0, body.getHeight() + 2 * m));
    return localAreaToGlobal (grown);
}

// Order matters: focus first, then clicks and wheel, then movement, and last the delay, which
// relies on the indices set by the movement step.
void DynamicHelpOverlay::timerCallback()
{
    if (! input->isFocused (*this))
    {
        hideTip();
        currentArea = -1;
        shownArea = -1;
        delayTicks = 0;
        return;
    }

    const int clicks = input->clickCount();
    const int wheels = input->wheelCount();
    const bool clickedOrWheeled = clicks > lastClickCount || wheels > lastWheelCount;
    lastClickCount = clicks;
    lastWheelCount = wheels;

    const auto position = getLocalPoint (nullptr, input->mousePosition());

    // Repeated on each focused tick so that the tip follows when the editor window is moved.
    tip.setBounds (tipWindowBounds());

    // Only hides the tip and leaves both indices alone. As shownArea still equals currentArea, the
    // tip does not return until the mouse reaches another area or the state is reset.
    if (clickedOrWheeled)
        hideTip();

    if (position != lastMousePosition)
    {
        lastMousePosition = position;

        int hit = -1;
        for (size_t i = 0; i < helpAreas.size(); ++i)
        {
            if (helpAreas[i].area.contains (position))
            {
                hit = (int) i;
                break;
            }
        }

        if (hit != currentArea)
        {
            if (hit >= 0 && ! input->isDragging())
            {
                currentArea = hit;

                // With no area shown yet the delay starts from zero. Otherwise the user is already
                // reading help, so the next area's text comes up at once.
                if (shownArea == -1)
                {
                    delayTicks = 0;
                }
                else
                {
                    shownArea = hit;
                    lookupHelpText();
                }
            }
            else
            {
                // Reached when the mouse leaves all areas or is dragging; both start over with a
                // fresh delay.
                hideTip();
                currentArea = -1;
                shownArea = -1;
                tip.screenOffset = {};
            }
        }
    }

    if (currentArea != -1 && shownArea != currentArea && ! tip.isVisible())
    {
        // Six ticks are spent counting and the seventh shows the tip, roughly 600 ms after the
        // area was entered. If the tip had been gone for two ticks or fewer, the wait is skipped,
        // so crossing a small gap between areas does not interrupt the help.
        if (delayTicks <= 5 && hiddenTicks > 2)
        {
            ++delayTicks;
            return;
        }

        delayTicks = 0;
        hiddenTicks = 0;
        // Set even if no text is found, which keeps the lookup from being repeated on each tick.
        shownArea = currentArea;
        lookupHelpText();
    }
    else if (! tip.isVisible())
    {
        ++hiddenTicks;
    }
}

//==============================================================================
void DynamicHelpOverlay::loadHelpSources()
{
    helpDocument = std::make_unique<juce::XmlDocument> (
        embeddedText (VnxBinaryData::productHelp_xml, VnxBinaryData::productHelp_xmlSize));
    defaultHelpDocument = std::make_unique<juce::XmlDocument> (
        embeddedText (VnxBinaryData::commonHelp_xml, VnxBinaryData::commonHelp_xmlSize));

    // A root is null when its XML does not parse; lookupHelpText() skips it.
    helpRoot = helpDocument->getDocumentElement();
    defaultHelpRoot = defaultHelpDocument->getDocumentElement();

    helpJson = parseQuietly (namedResourceText ("help_json"));
    defaultHelpJson = parseQuietly (namedResourceText ("defaultHelp_json"));
    userHelpJson = juce::var();

    const juce::File userFile (ParamList::makeDataPath (userHelpFileName));
    const auto read = readUserHelpFile (userFile, userHelpJson);

    pendingHelpFileError = read.failed() ? read.getErrorMessage() : juce::String();
    showPendingHelpFileError();
}

void DynamicHelpOverlay::parentHierarchyChanged() { showPendingHelpFileError(); }

void DynamicHelpOverlay::showPendingHelpFileError()
{
    // The box is placed over the overlay, so it waits until the overlay has a parent.
    if (pendingHelpFileError.isEmpty() || getParentComponent() == nullptr)
        return;

    // Cleared before the box opens, so a further hierarchy change cannot show the same error
    // twice.
    const auto message = std::exchange (pendingHelpFileError, juce::String());
    UserPrompts::get().showMessage (*this, "Help.json Error", message, "Ok", nullptr);
}

// A missing, unreadable or empty file and a directory count as success with a void result, since
// the user's file is optional. Only an irregular, oversized or malformed file yields an error
// text.
juce::Result DynamicHelpOverlay::readUserHelpFile (const juce::File& file, juce::var& result)
{
    result = juce::var();

    if (file.isDirectory())
        return juce::Result::ok();

    // Opened without blocking: a FIFO or a device never holds up the editor.
    juce::MemoryBlock data;

    switch (OutsideText::readFile (file.getFullPathName(), OutsideText::helpFile.maxBytes, data))
    {
        case OutsideText::FileStatus::ok:
            break;
        case OutsideText::FileStatus::notRegular:
            return juce::Result::fail ("error: the file is not a regular file");
        case OutsideText::FileStatus::tooLarge:
            return juce::Result::fail ("error: the file is larger than " + juce::String (OutsideText::helpFile.maxBytes)
                                       + " bytes");
        case OutsideText::FileStatus::missing:
        case OutsideText::FileStatus::unreadable:
            return juce::Result::ok(); // unreadable: an empty text, no source
    }

    auto* bytes = static_cast<const char*> (data.getData());
    auto size = data.getSize();

    // Skips a UTF-8 byte order mark, which is not part of the JSON. A file holding nothing else
    // then counts as empty.
    if (size >= 3 && (juce::uint8) bytes[0] == 0xef && (juce::uint8) bytes[1] == 0xbb && (juce::uint8) bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    if (size == 0)
        return juce::Result::ok();

    return OutsideText::parseJson (bytes, size, OutsideText::helpFile, result);
}

//==============================================================================
void DynamicHelpOverlay::lookupHelpText()
{
    if (currentArea < 0 || currentArea >= (int) helpAreas.size())
        return;

    const auto area = helpAreas[(size_t) currentArea];

    // An empty id would also make an invalid juce::Identifier further down.
    if (area.helpId.isEmpty())
        return;

    juce::String title, description;

    // The break below ends only the inner loop, so later sources replace earlier ones. From
    // weakest to strongest: product XML, common XML, help JSON, default JSON, user JSON.
    for (auto* root : { helpRoot.get(), defaultHelpRoot.get() })
    {
        if (root == nullptr)
            continue;

        for (auto* entry : root->getChildIterator())
        {
            if (! entry->getTagName().equalsIgnoreCase (area.helpId))
                continue;

            auto* first = entry->getFirstChildElement();
            description = first != nullptr && first->isTextElement() ? first->getText() : juce::String();
            title = entry->hasAttribute ("title") ? entry->getStringAttribute ("title")
                                                  : juce::String ("Warning: Missing headline");
            break;
        }
    }

    for (const auto* source : { &helpJson, &defaultHelpJson, &userHelpJson })
    {
        const auto help = source->getProperty ("help", {});

        if (! help.isObject())
            continue;

        auto* helpObject = help.getDynamicObject();
        // JSON keys must match the id's case exactly, whereas XML tags are compared without regard
        // to case.
        const juce::Identifier id (area.helpId);

        if (helpObject == nullptr || ! helpObject->hasProperty (id))
            continue;

        const auto entry = helpObject->getProperty (id);

        if (! entry.isObject() || entry.getDynamicObject() == nullptr)
            continue;

        auto* entryObject = entry.getDynamicObject();
        // An entry replaces title and description together. If one is missing, its error text is
        // shown instead of the value from an earlier source.
        title = entryObject->hasProperty ("title") ? asText (entryObject->getProperty ("title"))
                                                   : juce::String ("Error: title");
        description = entryObject->hasProperty ("description") ? asText (entryObject->getProperty ("description"))
                                                               : juce::String ("Error: description");
    }

    if (title.isEmpty())
        return;

    tip.placement = area.placement;
    tip.targetArea = area.area;
    tip.title = title;

    auto& editor = tip.descriptionEditor;
    // Text width inside the tip, cut to whole pixels: a base width of 360 at scale 1.25 gives
    // 342.5 x 1.25 = 428.
    const int w = (int) (((float) (tip.baseWidth - 18) + 0.5f) * scale);

    editor.setScrollbarsShown (false);
    editor.setText (description, false);
    // A provisional height: the text has to wrap at the final width before getTextHeight() can
    // measure it for the second call.
    editor.setBounds (0, 0, w, (int) (200.5f * scale));
    // A description taller than the display is cut, so the tip stays on it.
    editor.setBounds (0, 0, w, juce::jmin (editor.getTextHeight() + 2, tip.maxDescriptionHeight()));

    // Follows the new title, target and editor size, so the window is not placed for the previous
    // text.
    tip.setBounds (tipWindowBounds());
    // This title makes the tip fully transparent but still visible to the timer, so its states run
    // as for other tips.
    tip.setAlpha (title == "*BLIND*" ? 0.0f : 1.0f);
    tip.setVisible (true);
    editor.setVisible (true);
    tip.repaint();
}
