/*
 * Turns a set of sizes, factors and colours into painted popup menus and tooltips, so that several
 * looks can share one set of routines. A style is filled first, and the drawing functions then
 * only read it, taking the theme colours from the look-and-feel passed alongside. Measuring and
 * painting are separate calls that need the same style: ideal item sizes and tooltip bounds are
 * worked out with the fonts and text layout that painting uses later. Fonts are built through the
 * style's makeFont pointer, which has to be set before a font is asked for.
 */
#include "lookandfeel/MenuTooltipStyle.h"

#include "controls/SharedFonts.h"
#include "lookandfeel/ScalableLookAndFeel.h"

// Fields not assigned here keep their defaults, so fontLimitDivisor and shortcutHeightFactor stay
// 0: item fonts are not capped and shortcuts use shortcutFontHeight. Font heights may be
// fractional, such as 14 x 1.25 = 17.5, while the pixel distances are whole numbers.
MenuTooltipStyle MenuTooltipStyle::forScale (float scale)
{
    MenuTooltipStyle s;
    s.menuFontHeight = 14.0f * scale;
    s.shortcutFontHeight = 11.0f * scale;
    s.iconInset = UiScale::truncPx (4.5f, scale);
    s.textRightGap = UiScale::truncPx (3.5f, scale);
    s.separatorSideMargin = UiScale::truncPx (15.5f, scale);
    s.tooltipFontHeight = 13.0f * scale;
    s.tooltipMaxWidth = UiScale::truncPx (360.5f, scale);
    s.tooltipOffset = UiScale::truncPx (10.5f, scale);
    s.tooltipExtraWidth = UiScale::truncPx (16.5f, scale);
    s.tooltipExtraHeight = UiScale::truncPx (8.5f, scale);
    // Null by default, and menuFont() and tooltipFont() call it without a check, so a style filled
    // by hand needs its own function.
    s.makeFont = &makeRegularFont;
    return s;
}

juce::Font MenuTooltipStyle::menuFont() const { return makeFont (menuFontHeight); }

juce::Font MenuTooltipStyle::limitedMenuFont (float itemHeight) const
{
    auto f = menuFont();

    // The cap can only lower the height: with a divisor of 1.25, a 15 px item brings a 14 px font
    // down to 12, while a 20 px item (limit 16) leaves it at 14.
    if (fontLimitDivisor > 0.0f && f.getHeight() > itemHeight / fontLimitDivisor)
        f.setHeight (itemHeight / fontLimitDivisor);

    return f;
}

juce::Font MenuTooltipStyle::shortcutFont (const juce::Font& itemFont) const
{
    auto f = itemFont;

    // With a factor the shortcut keeps the item's typeface and follows its capped height; without
    // one it is a fresh font of fixed height.
    if (shortcutHeightFactor > 0.0f)
        f.setHeight (itemFont.getHeight() * shortcutHeightFactor);
    else
        f = makeFont (shortcutFontHeight);

    // Set last, because the assignment from makeFont above would discard it.
    f.setHorizontalScale (shortcutHorizontalScale);
    return f;
}

juce::Font MenuTooltipStyle::tooltipFont() const { return makeFont (tooltipFontHeight); }

int MenuTooltipStyle::idealItemHeight() const { return juce::roundToInt (itemHeightFactor * menuFont().getHeight()); }

namespace MenuTooltipDrawing
{
void drawBackground (juce::Graphics& g, const juce::LookAndFeel& lf, const MenuTooltipStyle& s, int width, int height)
{
    g.fillAll (lf.findColour (juce::PopupMenu::backgroundColourId));

    g.setColour (s.backgroundFrame);
    g.drawRect (0, 0, width, height, 1);

    // Drawn over the frame. Both lines are centred on the component's edge, so only their inner
    // half falls inside.
    g.setColour (s.backgroundHighlight);
    g.drawLine (0.0f, 0.0f, (float) width, 0.0f, 1.0f);
    g.drawLine (0.0f, 1.0f, 0.0f, (float) height - 1.0f, 1.0f);
}

void drawItem (juce::Graphics& g,
               juce::LookAndFeel_V4& lf,
               const MenuTooltipStyle& s,
               const juce::Rectangle<int>& area,
               bool isSeparator,
               bool isActive,
               bool isHighlighted,
               bool isTicked,
               bool hasSubMenu,
               const juce::String& text,
               const juce::String& shortcutKeyText,
               const juce::Drawable* icon,
               const juce::Colour* textColour)
{
    if (isSeparator)
    {
        auto r = area.reduced (s.separatorSideMargin, 0);
        // Leaves the two 1 px lines in the middle: a 10 px high separator skips 4 rows, then gets
        // its dark line in row 4 and its light line in row 5.
        r.removeFromTop (r.getHeight() / 2 - 1);

        g.setColour (s.separatorDarkLine);
        g.fillRect (r.removeFromTop (1));
        g.setColour (s.separatorLightLine);
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // An item's own colour counts only while it is not highlighted; the highlight brings its own
    // text colour.
    const auto colour = textColour != nullptr ? *textColour : lf.findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (s.itemInset);

    if (isHighlighted)
    {
        g.setColour (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (lf.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour);
    }

    // Has to follow the colour choice, since a later setColour would bring back full opacity. The
    // tick, arrow, text and shortcut below all use this current colour.
    if (! isActive)
        g.setOpacity (s.disabledItemOpacity);

    const auto font = s.limitedMenuFont ((float) area.getHeight());
    g.setFont (font);

    // The icon column is taken off even when there is neither icon nor tick, so that all texts
    // start at the same x. A 21 px item inset by 1 is 19 high, which gives 19 x 5 / 4 = 23 px.
    const int iconWidth = juce::jmin (r.getWidth(), (r.getHeight() * 5) / 4);
    const auto iconArea = r.withWidth (iconWidth).reduced (s.iconInset).toFloat();
    r.removeFromLeft (iconWidth);

    if (icon != nullptr)
    {
        icon->drawWithin (
            g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = lf.getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the uncapped menu font. Its strip is cut from the right before
        // the text is drawn, so the text cannot run under it.
        const float size = s.submenuArrowFactor * s.menuFont().getAscent();
        const auto strip = r.removeFromRight (juce::jmin (r.getWidth(), (int) size));
        const float x = (float) strip.getX();
        const float cy = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (x, cy - size / 2.0f, x, cy + size / 2.0f, x + s.submenuArrowDepthFactor * size, cy);
        g.fillPath (arrow);
    }

    r.removeFromRight (juce::jmin (r.getWidth(), s.textRightGap));
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (s.shortcutFont (font));
        g.drawText (shortcutKeyText, r.toFloat(), juce::Justification::centredRight, true);
    }
}

void getIdealItemSize (const MenuTooltipStyle& s,
                       const juce::String& text,
                       bool isSeparator,
                       int standardMenuItemHeight,
                       int& idealWidth,
                       int& idealHeight)
{
    // Separators take half the standard height, so 24 gives 12; without a standard height the
    // style's default applies.
    if (isSeparator)
    {
        idealWidth = s.separatorIdealWidth;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : s.separatorDefaultHeight;
        return;
    }

    const bool standard = standardMenuItemHeight > 0;
    // The same cap as in drawItem, so the measured width matches the font that an item of the
    // standard height is painted with.
    const auto font = standard ? s.limitedMenuFont ((float) standardMenuItemHeight) : s.menuFont();

    idealHeight = s.useStandardItemHeight && standard ? standardMenuItemHeight
                                                      : juce::roundToInt (s.itemHeightFactor * font.getHeight());
    // The text width is rounded up so that the last glyph is not squeezed. With a 21 px item and
    // two extra heights, a text of 80.2 px asks for 81 + 42 = 123 px.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + s.idealWidthExtraItems * idealHeight;
}

void drawUpDownArrow (juce::Graphics& g, const juce::LookAndFeel& lf, int width, int height, bool isScrollUpArrow)
{
    const auto background = lf.findColour (juce::PopupMenu::backgroundColourId);
    const float h = (float) height;

    // Solid background from the outer edge to mid-height, then fading out towards the items, so
    // they seem to slide under the arrow. The fill stays 1 px inside to spare the frame.
    g.setGradientFill (juce::ColourGradient (
        background, 0.0f, h * 0.5f, background.withAlpha ((juce::uint8) 0), 0.0f, isScrollUpArrow ? h : 0.0f, false));
    g.fillRect (1, 1, width - 2, height - 2);

    const float hw = (float) width * 0.5f;
    const float arrowW = h * 0.3f;
    // For a height of 20 the up arrow has its base at y 12 and its tip at y 6; the down arrow
    // swaps the two.
    const float y1 = h * (isScrollUpArrow ? 0.6f : 0.3f);
    const float y2 = h * (isScrollUpArrow ? 0.3f : 0.6f);

    juce::Path p;
    p.addTriangle (hw - arrowW, y1, hw + arrowW, y1, hw, y2);

    // JUCE 7's withAlpha (0.5f) rounds to 0x80; the look keeps 0x7f.
    g.setColour (withAlphaOf (lf.findColour (juce::PopupMenu::textColourId), 0.5f));
    g.fillPath (p);
}

// Both the bounds and the painting go through this layout, so the line breaks that were measured
// are the ones drawn.
juce::TextLayout layoutTooltipText (const MenuTooltipStyle& s, const juce::String& text, juce::Colour colour)
{
    juce::AttributedString str;
    str.setJustification (juce::Justification::centred);
    str.setWordWrap (juce::AttributedString::byWord);
    str.setReadingDirection (juce::AttributedString::natural);
    str.setLineSpacing (0.0f);
    str.append (text, s.tooltipFont(), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (str, (float) s.tooltipMaxWidth);
    return layout;
}

juce::Rectangle<int>
    getTooltipBounds (const MenuTooltipStyle& s, const juce::String& tipText, juce::Point<int> screenPos)
{
    // The colour has no effect on the size. The centred text splits the extra size into equal
    // margins: an extra width of 16 leaves about 8 px on each side.
    const auto layout = layoutTooltipText (s, tipText, juce::Colours::black);
    return { screenPos.x + s.tooltipOffset,
             screenPos.y + s.tooltipOffset,
             (int) layout.getWidth() + s.tooltipExtraWidth,
             (int) layout.getHeight() + s.tooltipExtraHeight };
}

void drawTooltip (juce::Graphics& g,
                  const juce::LookAndFeel& lf,
                  const MenuTooltipStyle& s,
                  const juce::String& text,
                  int width,
                  int height)
{
    g.fillAll (lf.findColour (juce::TooltipWindow::backgroundColourId));
    layoutTooltipText (s, text, lf.findColour (juce::TooltipWindow::textColourId))
        .draw (g, { (float) width, (float) height });
}
} // namespace MenuTooltipDrawing
