/*
 * Turns a table of frequencies and values into a line with one height per pixel column. Accepted
 * data gets logarithmic frequencies and a tangent per point; recalculation then samples the curve
 * at every column, converts the samples to pixel rows and repaints the segments that moved.
 * Painting uses those stored rows and strokes them in five pieces. Changes of range, line or
 * layout go through the same recalculation, which does nothing until data has been accepted.
 */
#include "controls/PlotLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

//==============================================================================
void Plot::addLayer (juce::Component* layer)
{
    layers.add (layer);
    addChildComponent (layer);
    // Layers start hidden; a PlotLayer shows itself once it accepts new curve data.
    layer->setVisible (false);
}

void Plot::resized()
{
    // Every layer fills the plot, so a column in a layer is the same column in the plot.
    for (auto* layer : layers)
        layer->setBounds (0, 0, getWidth(), getHeight());
}

//==============================================================================
void PlotLayerBase::setRanges (float newYMin, float newYMax, float newXMin, float newXMax)
{
    yMin = newYMin;
    yMax = newYMax;
    xMin = newXMin;
    xMax = newXMax;
    // Natural logarithms, to match those of the curve's frequencies; both limits must be above
    // zero. They are stored before recalculate, which takes its column positions from them.
    logXMin = std::log (xMin);
    logXMax = std::log (xMax);
    recalculate();
}

void PlotLayerBase::update (bool repaintNow)
{
    recalculate();
    if (repaintNow)
        repaint();
}

//==============================================================================
namespace
{
constexpr double magnitudeLimit = 100000.0;
constexpr int reservedPathCoordinates = 9852;

bool usable (double v)
{
    return std::abs (v) < magnitudeLimit; // false for NaN and infinities too
}
} // namespace

PlotLayer::PlotLayer()
{
    // One point is too few for a curve, so computeTangents leaves these starting arrays alone.
    logFrequencies.assign (1, 0.0);
    pointValues.assign (1, 0.0);
    tangents.assign (1, 0.0);

    for (auto& path : linePaths)
        path.preallocateSpace (reservedPathCoordinates);

    // The rendered layer is kept as an image, so the areas passed to repaint must cover everything
    // that changed or old pixels would remain.
    setBufferedToImage (true);
    setRanges (-12.0f, 12.0f, 9.0f, 44000.0f);
}

PlotLayer::~PlotLayer() = default;

bool PlotLayer::isUsableCurveData (const double* frequencies, const double* values, int count)
{
    if (frequencies == nullptr || values == nullptr || count < 2)
        return false;

    for (int i = 0; i < count; ++i)
    {
        if (! usable (frequencies[i]) || ! usable (values[i]))
            return false;
    }

    return true;
}

bool PlotLayer::setCurveData (const double* frequencies, const double* values, int count)
{
    // Checked before anything is stored: a refused call leaves every array,
    // the cached table and the drawing as they were.
    if (! isUsableCurveData (frequencies, values, count))
        return false;

    // The table is recognised by its address and length, not by its contents. A caller must
    // therefore not alter the frequencies in place and pass the same pointer again with the same
    // count.
    const bool tableChanged = frequencies != cachedFrequencies || count != cachedCount;

    if (tableChanged)
    {
        const auto n = (size_t) count;
        logFrequencies.resize (n);
        pointValues.resize (n);
        tangents.resize (n);

        // The logarithm needs frequencies above zero, and the tangents divide by the gaps between
        // neighbours, so the table has to rise strictly.
        for (size_t i = 0; i < n; ++i)
            logFrequencies[i] = std::log (frequencies[i]);
    }

    cachedFrequencies = frequencies;
    cachedCount = count;

    // The same values over the same table: the tangents still hold.
    if (! hasNoData && ! tableChanged
        && std::memcmp (pointValues.data(), values, (size_t) count * sizeof (double)) == 0)
    {
        // Still needed with equal values, because the size, range or offset may have changed since
        // the last call.
        recalculate();
        return true;
    }

    std::memcpy (pointValues.data(), values, (size_t) count * sizeof (double));
    computeTangents();

    // Cleared before recalculate, which returns at once while it is set.
    hasNoData = false;
    setVisible (true);
    recalculate();
    return true;
}

// Computes the slope at each point, in value per unit of natural-log frequency. interpolationMode
// takes effect when this runs, and setCurveData skips it for unchanged values over the same table.
void PlotLayer::computeTangents()
{
    const int n = (int) pointValues.size();
    if (n < 2 || (int) logFrequencies.size() != n || (int) tangents.size() != n)
        return;

    const auto& x = logFrequencies;
    const auto& y = pointValues;
    auto& m = tangents;
    auto secant = [&] (int i) { return (y[(size_t) i + 1] - y[(size_t) i]) / (x[(size_t) i + 1] - x[(size_t) i]); };
    auto at = [](auto& v, int i) -> auto& { return v[(size_t) i]; };

    switch (interpolationMode)
    {
        // Slope of the line between the two neighbours. For x = 0, 1, 3 and y = 0, 2, 2 the middle
        // tangent is 2 / 3.
        case 0:
        case 1:
            at (m, 0) = secant (0);
            for (int i = 1; i < n - 1; ++i)
                at (m, i) = (at (y, i + 1) - at (y, i - 1)) / (at (x, i + 1) - at (x, i - 1));
            at (m, n - 1) = secant (n - 2);
            break;

        // Plain mean of the two adjoining secants, whatever their lengths; the same points give (2
        // + 0) / 2 = 1.
        case 2:
            at (m, 0) = secant (0);
            for (int i = 1; i < n - 1; ++i)
                at (m, i) = (secant (i - 1) + secant (i)) / 2.0;
            at (m, n - 1) = secant (n - 2);
            break;

        // Slope of the parabola through three neighbouring points, where the shorter interval
        // counts more. The same points give (1 * 0 + 4 * 2) / (1 * 2 * 3) = 4 / 3 in the middle
        // and 8 / 3 at the start.
        case 3:
            for (int i = 1; i < n - 1; ++i)
            {
                const double h1 = at (x, i) - at (x, i - 1);
                const double h2 = at (x, i + 1) - at (x, i);
                at (m, i) = (h1 * h1 * (at (y, i + 1) - at (y, i)) + h2 * h2 * (at (y, i) - at (y, i - 1)))
                            / (h1 * h2 * (h1 + h2));
            }
            // Set before the first tangent, which reads m[1]. With two points that is this value,
            // and the curve becomes a straight line.
            at (m, n - 1) = secant (n - 2);
            // The first point's slope of the parabola through the first two
            // points whose slope at the second point is m[1]; with an interior
            // point this is the three-point parabola's slope at the first point.
            at (m, 0) = 2.0 * secant (0) - at (m, 1);
            break;

        case 4:
        {
            // Fritsch-Carlson monotone tangents. The slopes d are the secants,
            // with the last point taking the last secant.
            at (m, 0) = secant (0);
            at (m, n - 1) = secant (n - 2);
            for (int i = 1; i < n - 1; ++i)
            {
                const double before = secant (i - 1), after = secant (i);
                // Secants of opposite sign mean a peak or a dip, where a zero slope keeps the
                // curve from passing the point's value.
                at (m, i) = before * after < 0.0 ? 0.0 : (before + after) / 2.0;
            }

            for (int k = 0; k < n - 1; ++k)
            {
                const double d = secant (k);
                if (d == 0.0)
                {
                    // Equal values at both ends: zero slopes keep the whole interval flat.
                    at (m, k) = 0.0;
                    at (m, k + 1) = 0.0;
                    continue;
                }

                const double a = at (m, k) / d;
                const double b = at (m, k + 1) / d;
                const double r2 = a * a + b * b;
                // Slopes too steep for the interval are scaled back to a radius of 3. Ratios 4 and
                // 3 give r2 = 25 and t = 0.6, so they become 2.4 and 1.8. The changed right-hand
                // tangent is the starting point for the next interval.
                if (r2 > 9.0)
                {
                    const double t = 3.0 / std::sqrt (r2);
                    at (m, k) = t * a * d;
                    at (m, k + 1) = t * b * d;
                }
            }
            break;
        }

        case 5:
            // Zero slopes make the curve level out at each point and ease between them.
            std::fill (m.begin(), m.end(), 0.0);
            break;

        default:
            break;
    }
}

// k is a cursor kept by the caller: it starts at 0 and moves forwards only, so q must not decrease
// between calls. A sweep over all columns then walks through the points once.
double PlotLayer::valueAt (double q, int& k) const
{
    const int n = (int) pointValues.size();
    const auto& x = logFrequencies;
    const auto& y = pointValues;
    auto at = [] (const std::vector<double>& v, int i) { return v[(size_t) i]; };

    if (! interpolate)
    {
        // Without interpolation the nearest point's value is used, and a tie goes to the higher
        // frequency.
        while (k < n - 1 && std::abs (at (x, k + 1) - q) <= std::abs (at (x, k) - q))
            ++k;
        return at (y, k);
    }

    if (at (x, k) > q)
    {
    }
    else if (k >= n - 1)
    {
        k = n - 1;
    }
    else
    {
        while (k < n - 2 && at (x, k + 1) <= q)
            ++k;
        if (k == n - 2 && at (x, n - 1) <= q)
            k = n - 1;
    }

    // Beyond either end the first or last interval's cubic is extended, with t below 0 or above h.
    const int j = juce::jmin (k, n - 2);
    const double t = q - at (x, j);
    const double h = at (x, j + 1) - at (x, j);
    const double d = at (y, j + 1) - at (y, j);
    const double m0 = at (tangents, j);
    const double m1 = at (tangents, j + 1);
    // Cubic Hermite polynomial in nested form: t = 0 gives the left value and t = h the right one.
    // From 0 to 1 over h = 2 with zero slopes, t = 1 gives 0.25 * (3 - 1) = 0.5.
    return at (y, j) + t * (m0 + (t / (h * h)) * (3.0 * d + (m0 + m1 - 2.0 * d / h) * t - (2.0 * m0 + m1) * h));
}

float PlotLayer::pixelOf (double value) const
{
    const double height = (double) getHeight();
    const double pixelsPerUnit = height / ((double) yMax - (double) yMin);
    // Centred layers put 0 at mid-height with larger values above it; others measure from the top
    // edge downwards. With a height of 240, a range of -12..12 and no offset, a centred value of 3
    // gives 120 - 30 + 1 = 91.
    const double base = centred ? height / 2.0 - value * pixelsPerUnit : value * pixelsPerUnit;
    const double p = base + (double) yOffset + 1.0;
    // Negation comes last and so also reverses the offset: a negative yOffset moves a negated
    // curve down.
    return (float) (negated ? -p : p);
}

void PlotLayer::recalculate()
{
    if (hasNoData)
        return;

    const int width = juce::jmax (0, getWidth());
    columnY.resize ((size_t) width, 0.0f);
    previousColumnY.resize ((size_t) width, 0.0f);

    const double from = (double) logXMin;
    // Column c lies at c / width of the range, so the last column is one step short of xMax.
    const double step = ((double) logXMax - (double) logXMin) / (double) juce::jmax (1, width);
    int k = 0;
    for (int c = 0; c < width; ++c)
        columnY[(size_t) c] = pixelOf (valueAt (from + (double) c * step, k));

    // Compares the new rows with the previous ones, so it has to run before they are copied over.
    repaintChangedSegments();

    previousColumnY = columnY;
    layoutChanged = false;
}

void PlotLayer::repaintChangedSegments()
{
    const int width = (int) columnY.size();
    if (width <= 0)
        return;

    const int segments = juce::jlimit (1, maxSegments, dirtySegmentCount);
    const int w = width / segments;

    for (int s = 0; s < segments; ++s)
    {
        const int first = juce::jmin (s * w, width - 1);
        // Neighbouring segments share a column, so the line between them is covered, and the last
        // takes the remainder. A width of 103 in five segments gives 0..20, 20..40 and finally
        // 80..102.
        const int last = s < segments - 1 ? juce::jmin ((s + 1) * w, width - 1) : width - 1;

        bool changed = layoutChanged;
        float lowest = columnY[(size_t) first], highest = lowest;
        for (int c = first; c <= last; ++c)
        {
            const float y = columnY[(size_t) c];
            lowest = juce::jmin (lowest, y);
            highest = juce::jmax (highest, y);
            // Movements of up to a twentieth of a pixel do not count as a change.
            if (std::abs (y - previousColumnY[(size_t) c]) > 0.05f)
                changed = true;
        }

        if (! changed)
            continue;

        const juce::Rectangle<float> box (
            (float) first, lowest - lineThickness, (float) (last - first), highest - lowest + 2.0f * lineThickness);
        auto& stored = segmentRepaintAreas[s];

        // Goes on with an empty box if an area is stored, because the old line there still has to
        // be erased.
        if (stored.isEmpty() && (box.getWidth() <= 0.0f || box.getHeight() <= 0.0f))
            continue;

        const auto area = box.expanded (1.0f, 3.0f).getSmallestIntegerContainer();
        repaint (area);
        // The line's former area is repainted too, or the old line would stay visible where the
        // new one does not reach.
        if (stored != area)
            repaint (stored);

        stored = {
            area.getX(), area.getY() - 1, juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight() + 2)
        };
    }
}

void PlotLayer::update (bool repaintNow)
{
    // A new colour or thickness leaves the rows unchanged, so the comparison rows are set to the
    // bottom edge. Columns away from that edge then count as moved and get repainted.
    previousColumnY.assign ((size_t) juce::jmax (0, getWidth()), (float) getHeight());
    recalculate();
    if (repaintNow)
        repaint();
}

void PlotLayer::setLine (bool enabled, float thickness, juce::Colour colour)
{
    if (enabled == lineEnabled && thickness == lineThickness && colour == lineColour)
        return;

    lineEnabled = enabled;
    lineThickness = thickness;
    lineColour = colour;
    update (false);
}

void PlotLayer::resetLayout()
{
    if (fadeLeft == 20 && fadeRight == 20)
        return;

    fadeLeft = 20;
    fadeRight = 20;
    // Makes every segment count as changed in the next recalculation. Without data recalculate
    // returns early and the flag waits for the first curve.
    layoutChanged = true;
    recalculate();
}

// Builds the line for columns fromColumn up to, but not including, toColumn, keeping the start and
// the points where the direction changes.
void PlotLayer::buildCurvePath (juce::Path& path, int fromColumn, int toColumn) const
{
    path.clear();

    toColumn = juce::jmin (toColumn, (int) columnY.size());
    fromColumn = juce::jmax (0, fromColumn);
    if (hasNoData || fromColumn >= toColumn)
        return;

    auto y = [this] (int c) { return columnY[(size_t) c]; };

    path.startNewSubPath ((float) fromColumn, y (fromColumn) - 1.0f);
    path.lineTo ((float) fromColumn, y (fromColumn) - 1.0f);

    for (int c = fromColumn + 1; c < toColumn; ++c)
    {
        const float previous = y (c - 1);
        const float current = y (c);
        // The last column has no right-hand neighbour in this piece, so the sentinel takes its
        // place in the bend test.
        const float next = c == toColumn - 1 ? pathEndSentinel : y (c + 1);

        // Points on a straight run are dropped to keep the path short: rows 10, 12, 14 differ by
        // 0, while 10, 12, 15 differ by 1.
        if (std::abs ((previous - current) - (current - next)) > pathBendThreshold)
            path.lineTo ((float) c, current - 1.0f);
    }
}

void PlotLayer::paint (juce::Graphics& g)
{
    const int width = getWidth();
    // Rows computed for another width would put the curve in the wrong columns, so nothing is
    // drawn until they match.
    if (! isVisible() || width <= 0 || (int) columnY.size() != width || ! lineEnabled)
        return;

    const int w5 = width / 5;
    // Each piece reaches one column into the next so that the strokes meet, and the last one takes
    // the columns left over by the division.
    const int ranges[5][2] = {
        { 0, w5 + 1 }, { w5, 2 * w5 + 1 }, { 2 * w5, 3 * w5 + 1 }, { 3 * w5, 4 * w5 + 1 }, { 4 * w5, width }
    };

    const auto w = (double) width;
    juce::ColourGradient gradient (
        lineColour.withAlpha (0.0f), 0.0f, 0.0f, lineColour.withAlpha (0.0f), (float) width, 0.0f, false);
    // The line fades in from the left edge and out to the right: with a width of 200 and fades of
    // 20, full colour runs from 0.1 to 0.9. The limits keep the positions valid in very narrow
    // layers.
    gradient.addColour (juce::jlimit (0.0, 1.0, (double) fadeLeft / w), lineColour);
    gradient.addColour (juce::jlimit (0.0, 1.0, (w - (double) fadeRight) / w), lineColour);
    g.setGradientFill (gradient);

    const juce::PathStrokeType stroke (lineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    for (int i = 0; i < 5; ++i)
    {
        auto& path = linePaths[i];
        buildCurvePath (path, ranges[i][0], ranges[i][1]);
        if (path.isEmpty())
            continue;

        // The outline replaces the centre line in the same path object, which the next paint
        // clears and refills.
        stroke.createStrokedPath (path, path);
        g.fillPath (path);
    }
}
