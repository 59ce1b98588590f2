/*
 * Places and draws the hover help bubble. layoutForArea() turns the target area, the placement and
 * the size already given to the description editor into a body rectangle in the owner's
 * coordinates, and leaves in screenOffset how far the display edges pushed it. paint() works from
 * the window's real bounds instead: pointerSide() compares them with the target on the screen, and
 * screenOffset moves the pointer back towards the target. So the description must be sized before
 * the layout, and the window placed before painting.
 */
#include "overlays/DynamicHelpTip.h"

#include "controls/SharedFonts.h"

#include <limits>

namespace
{
// The values 0 to 4 match HelpTipPlacement, so placement can be switched on directly. In
// layoutForArea() a side says where the bubble goes; in pointerSide() it says where the target
// lies.
enum Side
{
    // Kept apart from -1, which means automatic; a placement without a case of its own ends up
    // here.
    noSide = -2,
    below = 0,
    left = 1,
    above = 2,
    right = 3,
    belowCentre = 4
};
} // namespace

juce::RectangleList<int> HelpDisplayAreas::userAreas() const
{
    return juce::Desktop::getInstance().getDisplays().getRectangleList (true);
}

HelpDisplayAreas& HelpDisplayAreas::real()
{
    // Built on first use, so a tip can take its address in a member initialiser.
    static HelpDisplayAreas desktop;
    return desktop;
}

//==============================================================================
DynamicHelpTip::DynamicHelpTip()
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);

    descriptionEditor.setMultiLine (true, true);
    descriptionEditor.setReadOnly (true);
    descriptionEditor.setCaretVisible (false);
    descriptionEditor.setScrollbarsShown (false);
    descriptionEditor.setIndents (0, 0);
    descriptionEditor.setLookAndFeel (&bubbleLookAndFeel);
    descriptionEditor.setFont (makeRegularFont (14.0f));
    addAndMakeVisible (descriptionEditor);
}

// Detaches the look while both members still exist; a JUCE component refers to its look without
// owning it.
DynamicHelpTip::~DynamicHelpTip() { descriptionEditor.setLookAndFeel (nullptr); }

// The body is the description plus pads and a title line. At scale 1 a 200 x 60 description gives
// w = 200 + 18 = 218 and h = 27 + 60 + 20 = 107. The 180 px minimum wins even over a smaller
// baseWidth.
juce::Rectangle<int> DynamicHelpTip::layoutForArea()
{
    const int g = roundPx (14.0f);
    const int m = roundPx (9.0f);
    const int dw = descriptionEditor.getWidth();
    const int dh = descriptionEditor.getHeight();
    const int w = juce::jmax (roundPx (180.0f), juce::jmin (dw + 2 * m, roundPx ((float) baseWidth)));
    const int h = 3 * m + dh + roundPx (20.0f);

    descriptionEditor.setIndents (0, 0);
    descriptionEditor.setBounds (m + g, roundPx (18.0f) + roundPx (20.0f) + g, dw, dh);

    const int ax = targetArea.getX(), ay = targetArea.getY();
    const int aw = targetArea.getWidth(), ah = targetArea.getHeight();

    int side = placement;

    if (side == -1)
    {
        juce::Rectangle<int> top;
        if (owner != nullptr)
            top = owner->getTopLevelComponent()->getBounds();

        const int tw = top.getWidth();

        // In a window 1000 px wide, a target whose left edge lies from about 180 to 820 gets a tip
        // above or below; nearer the sides it goes left or right.
        if ((int) (0.18f * (float) tw) <= ax && ax <= (int) (0.82f * (float) tw))
            side = ay >= top.getY() + top.getHeight() / 2 ? below : above;
        else
            side = ax >= top.getX() + tw / 2 ? right : left;
    }

    const int centredX = ax + aw / 2 - w / 2;
    const int besideY = ay + ah / 2 - h / 2;
    int x = 0, y = 0;

    switch (side)
    {
        case below:
            x = centredX;
            y = ay + ah + g;
            break;
        case left:
            x = ax - w - g;
            y = besideY;
            break;
        case above:
            x = centredX;
            y = ay - h - g + 1;
            break;
        case right:
            x = ax + aw + g;
            y = besideY;
            break;
        case belowCentre:
            x = centredX;
            y = ay + ah / 2 + g;
            break;
        // The body stays at the owner's origin, and none of the flips or slides below apply to it.
        default:
            side = noSide;
            break;
    }

    const juce::Rectangle<int> preferred (x, y, w, h);
    const auto onScreen = owner != nullptr ? owner->localAreaToGlobal (preferred) : preferred;
    const auto areas = displays != nullptr ? displays->userAreas() : juce::RectangleList<int>();

    // The displays count as one region here, so a tip lying across two adjoining screens stays
    // put. An empty list fails this test, but then both flags stay true and the preferred place is
    // returned unshifted.
    if (areas.containsRectangle (onScreen))
    {
        screenOffset = {};
        return preferred;
    }

    bool fitsH = true, fitsV = true;

    for (const auto& u : areas)
    {
        // One display whose span does not hold the tip clears the flag, even if another display
        // does hold it.
        fitsH = fitsH && u.getX() <= onScreen.getX() && onScreen.getRight() <= u.getRight();
        fitsV = fitsV && u.getY() <= onScreen.getY() && onScreen.getBottom() <= u.getBottom();
    }

    // The last display that the tip overlaps decides the shift.
    int dx = 0, dy = 0;

    for (const auto& u : areas)
    {
        if (u.isEmpty() || onScreen.isEmpty() || ! u.intersects (onScreen))
            continue;

        dx = dy = 0;

        if (! fitsV)
        {
            if (onScreen.getY() < u.getY())
                dy = u.getY() - onScreen.getY();
            // Tested second, so the far edge wins when both overrun. A tip from 950 to 1050 on a
            // display ending at 1040 gives dy = -10.
            if (onScreen.getBottom() > u.getBottom())
                dy = u.getBottom() - onScreen.getBottom();
        }

        if (! fitsH)
        {
            if (onScreen.getX() < u.getX())
                dx = u.getX() - onScreen.getX();
            if (onScreen.getRight() > u.getRight())
                dx = u.getRight() - onScreen.getRight();
        }
    }

    screenOffset = { dx, dy };

    if (! fitsH)
    {
        if (side == below || side == above)
        {
            x = centredX + dx;
        }
        else if (side == left)
        {
            // side changes along with x, so the vertical step below starts from the flipped side.
            side = right;
            x = ax + aw + g;
        }
        else if (side == right)
        {
            side = left;
            x = ax - w - g;
        }
    }

    if (! fitsV)
    {
        if (side == below)
        {
            x = centredX + dx;
            // With the owner at the screen's origin and scale 1, a 100 px tip under a target at y
            // 900 flips to 900 - 100 - 14 + 1 = 787.
            y = ay - h - g + 1;
        }
        else if (side == above)
        {
            x = centredX + dx;
            y = ay + ah + g + dy;
        }
        else if (side == left)
        {
            x = ax - w - g + dx;
            y = besideY + dy;
        }
        else if (side == right)
        {
            x = ax + aw + g + dx;
            y = besideY + dy;
        }
    }

    // A tip as tall or as wide as the display, flipped, can still reach past
    // it: it slides onto the display that holds the target, pointer and all.
    // Below the centre line, or without a side, it stays where it is.
    if (const auto u = targetDisplayArea();
        ! u.isEmpty() && (! fitsH || ! fitsV) && side != belowCentre && side != noSide)
    {
        const auto body = owner != nullptr ? owner->localAreaToGlobal (juce::Rectangle<int> (x, y, w, h))
                                           : juce::Rectangle<int> (x, y, w, h);
        // Only the position is taken from the result: constrainedWithin() also shrinks a body
        // larger than the display, while w and h are returned unchanged.
        const auto inside = body.constrainedWithin (u);
        const int sx = inside.getX() - body.getX(), sy = inside.getY() - body.getY();
        x += sx;
        y += sy;
        screenOffset += { sx, sy };
    }

    return { x, y, w, h };
}

juce::Rectangle<int> DynamicHelpTip::targetDisplayArea() const
{
    const auto areas = displays != nullptr ? displays->userAreas() : juce::RectangleList<int>();
    const auto target = owner != nullptr ? owner->localAreaToGlobal (targetArea) : targetArea;

    for (const auto& u : areas)
        if (u.contains (target.getCentre()))
            return u;

    return areas.isEmpty() ? juce::Rectangle<int>() : areas.getRectangle (0);
}

int DynamicHelpTip::maxDescriptionHeight() const
{
    const auto u = targetDisplayArea();

    // Without a display there is nothing to cut the description to.
    if (u.isEmpty())
        return std::numeric_limits<int>::max();

    // The window's margin on both sides, the pads and the title line.
    const int margin = (int) (14.5f * scale);
    // Mirrors the height formula in layoutForArea(), so the two must change together. At scale 1 a
    // display 1000 px high leaves 1000 - 28 - 27 - 20 = 925.
    return juce::jmax (0, u.getHeight() - 2 * margin - 3 * roundPx (9.0f) - roundPx (20.0f));
}

// Uses the window's final bounds, so a flipped tip needs no record of its new side. A target
// centre within the window's width puts the pointer on the top or bottom edge; otherwise it goes
// left or right.
int DynamicHelpTip::pointerSide() const
{
    const auto target = owner != nullptr ? owner->localAreaToGlobal (targetArea) : targetArea;
    const int acx = target.getX() + target.getWidth() / 2;
    const int acy = target.getY() + target.getHeight() / 2;
    const auto b = getBounds();

    if (b.getX() <= acx && acx <= b.getRight())
        return acy < b.getY() + b.getHeight() / 2 ? above : below;

    return acx < b.getX() + b.getWidth() / 2 ? left : right;
}

void DynamicHelpTip::paint (juce::Graphics& g)
{
    const float wt = (float) getWidth(), ht = (float) getHeight();
    // A border of 14 px around the body holds the pointer, whose apex touches the window's edge,
    // and the shadow.
    const float bw = (float) juce::jmax (0, getWidth() - 28);
    const float bh = (float) juce::jmax (0, getHeight() - 28);
    const float dx = (float) screenOffset.x, dy = (float) screenOffset.y;
    const float k = (float) (roundPx (8.0f) / 2);

    juce::Path shape;

    // Subtracting the offset undoes the slide: a tip moved 80 px left has dx = -80, so its pointer
    // sits 80 px right of the middle.
    switch (pointerSide())
    {
        case left:
            shape.addTriangle (14.0f, ht / 2 - k - dy, 14.0f, ht / 2 + k - dy, 0.0f, ht / 2 - dy);
            break;
        case right:
            shape.addTriangle (bw + 14.0f, ht / 2 - k - dy, bw + 14.0f, ht / 2 + k - dy, wt, ht / 2 - dy);
            break;
        case above: // the area is above the bubble: pointer on the top edge
            shape.addTriangle (wt / 2 - k - dx, 14.0f, wt / 2 + k - dx, 14.0f, wt / 2 - dx, 0.0f);
            break;
        default:
            shape.addTriangle (wt / 2 - k - dx, bh + 14.0f, wt / 2 + k - dx, bh + 14.0f, wt / 2 - dx, ht);
            break;
    }

    shape.addRoundedRectangle (14.0f, 14.0f, bw, bh, (float) roundPx (4.0f));

    // Rounds -scale with halves up: -1 at scale 1, -2 at scale 2.
    const float up = std::floor (0.5f - scale);
    const float one = (float) roundPx (1.0f), two = (float) roundPx (2.0f);

    // The shadow is built from translucent copies shifted by small steps. They must come before
    // the white fill, which covers all but their rim.
    g.setColour (juce::Colour (0x30000000));
    for (auto [tx, ty] : { std::pair { 0.0f, up }, std::pair { up, 0.0f }, std::pair { one, 0.0f } })
        g.fillPath (shape, juce::AffineTransform::translation (tx, ty));

    g.setColour (juce::Colour (0x15000000));
    for (auto [tx, ty] : { std::pair { 0.0f, one }, std::pair { one, one }, std::pair { two, two } })
        g.fillPath (shape, juce::AffineTransform::translation (tx, ty));

    g.setColour (juce::Colours::white);
    g.fillPath (shape);

    g.setColour (juce::Colours::black);
    g.setFont (makeSemiBoldFont ((float) roundPx (16.0f)));
    g.drawText (
        title,
        juce::Rectangle<int> (roundPx (24.0f), roundPx (22.0f), getWidth() - 2 * roundPx (23.0f), roundPx (20.0f)),
        juce::Justification::centredLeft,
        true);
}
