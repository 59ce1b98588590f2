/*
 * Lets a combo box be stepped by vertical drags and by the wheel, and opens its list on release
 * instead of on press. The press clears the drag state, a drag that steps marks it, and the
 * release opens the list only if neither a step nor an Alt reset took place. Selection changes
 * notify listeners asynchronously.
 */
#include "controls/ComboSlider.h"

ComboSlider::ComboSlider() : juce::ComboBox (juce::String())
{
    setRepaintsOnMouseActivity (false);
    setPaintingIsUnclipped (true);
}

ComboSlider::~ComboSlider() = default;

void ComboSlider::selectIndex (int index) { setSelectedId (getItemId (index), juce::sendNotificationAsync); }

// Returns false at either end, so the caller knows nothing moved. With nothing selected the index
// is -1: a step forward picks item 0, a step back does nothing.
bool ComboSlider::step (int direction)
{
    const int index = getSelectedItemIndex();

    if (direction > 0)
    {
        if (index + 1 >= getNumItems())
            return false;
        selectIndex (index + 1);
        return true;
    }

    if (index <= 0)
        return false;
    selectIndex (index - 1);
    return true;
}

void ComboSlider::mouseDown (const juce::MouseEvent& e)
{
    // The list does not open on press (the release opens it).
    if (e.mods.isAltDown() && isEnabled())
    {
        selectIndex (defaultIndex);
        altResetDone = true;
    }

    popupShown = false;
    dragged = false;
    dragStart = e.getPosition();
}

void ComboSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const int dy = e.getPosition().y - dragStart.y;
    bool moved = false;

    if (dy >= pixelsPerStep)
        moved = step (+1);
    else if (dy <= -pixelsPerStep)
        moved = step (-1);

    if (moved)
    {
        // The origin restarts at the pointer, and one event steps once at most: if pixelsPerStep
        // were 10, a single 25-pixel jump would still move one item.
        dragStart = e.getPosition();
        dragged = true;
    }
}

void ComboSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! dragged && ! popupShown && ! altResetDone)
    {
        juce::ComboBox::mouseDown (e);
        popupShown = true;
    }
    else
    {
        popupShown = false;
    }

    altResetDone = false;
}

void ComboSlider::mouseExit (const juce::MouseEvent&)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && (focused == this || isParentOf (focused)))
        return;

    popupShown = false;
}

void ComboSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Only wheel events passed up from a child (such as the text label) step.
    if (! isEnabled() || wheel.deltaY == 0.0f || e.eventComponent == e.originalComponent || wheel.isSmooth)
        return;

    // Wheel up selects the previous item, as dragging up does.
    int direction = wheel.deltaY > 0.0f ? -1 : 1;
    if (wheel.isReversed)
        direction = -direction;

    step (direction);
}
