#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// The program's own parameter: a real value and a normalised position (0..1)
// joined by a value law, texts for both, a snap list for controls and a
// change-flag word that each consumer polls and clears. No locks, no callbacks.
//
// The value and the position live in one 64-bit atomic word, so that a reader
// always sees the pair of one write, whichever threads write at once: the word
// holds either the value (a finite double) or, tagged as a NaN, the position,
// and the other half of the pair follows from the value law. The change-flag
// word is an atomic too; the audio thread reads the value after it has seen
// changedForDsp. Everything else is fixed once the parameter is set up.
class Parameter
{
public:
    enum Flags : juce::uint32
    {
        noRounding = 0x1,
        notAutomatable = 0x4,
        sampleRateDependent = 0x8,
        notUndoable = 0x10,
        inverted = 0x20,
        notRecalled = 0x100,
        metaParameter = 0x200,
        notStored = 0x400,
        inResetGroup = 0x800,
        hostBypass = 0x1000
    };

    enum ChangeFlags : juce::uint32
    {
        changedForDsp = 0x1,
        changedForEditor = 0x2,
        changedForHost = 0x4,
        allConsumers = 0xffff,
        rangeChanged = 0x10000,
        limitedRangeChanged = 0x20000,
        defaultChanged = 0x40000
    };

    // idSpec is "id" or "id|altId"; an empty name makes the whole idSpec the name.
    // specialTextSpec holds "|"-separated special texts (minimum; minimum|maximum;
    // minimum|centre|maximum) or choice names.
    Parameter (const juce::String& idSpec,
               const juce::String& name,
               const juce::String& unit,
               int decimals,
               const juce::String& specialTextSpec,
               juce::uint32 flags,
               double minimum,
               double maximum,
               double defaultValue);
    virtual ~Parameter();

    Parameter (const Parameter&) = delete;
    Parameter& operator= (const Parameter&) = delete;

    virtual juce::String getTypeName() const { return typeName; }
    virtual juce::String getId() const { return id; }
    virtual bool hasAltId() const { return altId.isNotEmpty(); }
    virtual juce::String getAltId() const { return altId; }
    virtual juce::String getName() const { return name; }
    virtual juce::String getUnit() const { return unit; }
    virtual juce::uint32 getFlags() const { return flags; }

    // Position clamped to the limited range.
    virtual float getNormalised() const;
    // Sets from a position; NaN is ignored, infinities give the range ends.
    virtual void setNormalised (bool force, juce::uint32 mask, float position);

    // Fine step of a control as a fraction of the full range; 0 for an empty range.
    virtual float getNiceInterval (bool limited) const;
    virtual double roundToDecimals (double x) const;
    virtual double roundToGivenDecimals (double x, int numDecimals) const;
    virtual int getNumSteps() const { return 0; }

    // Range setters ignore non-finite arguments and ranges with maximum <= minimum.
    virtual void setRange (double newMinimum, double newMaximum, double newDefault, int newDecimals, bool keepValue);
    virtual void setLimitedRange (double low, double high, double newResetValue, int newDecimals);
    virtual void setRangeRaw (double newMinimum, double newMaximum);

    // Sets from a value (stored unclamped); NaN is ignored, infinities give the range ends.
    virtual void setValue (bool force, double newValue);
    virtual double getProcessValue() const;
    virtual int getIntValue() const;
    virtual bool getBoolValue() const;
    // Value clamped to the limited range.
    virtual double getValue() const;
    virtual bool isAtMinimum() const;
    virtual bool isAtMaximum() const;
    virtual bool isMinimum (double v) const { return minimum >= v; }
    virtual bool isMaximum (double v) const { return v >= maximum; }
    virtual double getMinimum() const { return minimum; }
    virtual double getMaximum() const { return maximum; }
    virtual double getDefault() const { return defaultValue; }
    virtual void setDefaultNormalised (float position);
    virtual void setDefault (double newDefault);
    virtual int getMinimumInt() const;
    virtual int getMaximumInt() const;
    virtual int getDefaultInt() const;

    virtual juce::String getText() const;
    virtual juce::String getTextWithUnit() const;
    // Parses with parseValue and stores the value clamped to the range (the
    // position follows from it); false leaves everything unchanged.
    virtual bool setFromText (const juce::String& text);

    virtual double toReal (float position) const;
    virtual float toNormalised (double v) const;

    virtual juce::String getTextForNormalised (float position) const;
    virtual juce::String getTextWithUnitForNormalised (float position) const;
    virtual juce::String getTextForValue (double v) const;
    virtual juce::String getTextWithUnitForValue (double v) const;
    virtual bool parseValue (const juce::String& text, double& result) const;
    virtual bool parseValueWithUnit (const juce::String& text, double& result) const;
    // Both write the position of the current value when parsing fails.
    virtual bool parseNormalised (const juce::String& text, float& position) const;
    virtual bool parseNormalisedWithUnit (const juce::String& text, float& position) const;

    virtual bool hasChangeFlags (juce::uint32 mask) const;
    virtual bool consumeChangeFlags (juce::uint32 mask);
    virtual void setChangeFlags (juce::uint32 mask);

    // Evenly spaced default snap list (about 8 to 15 steps); empty for an empty range.
    virtual void buildDefaultSnapList();
    virtual bool isLinearScale() const { return true; }

    // Replaces the snap list with the values a step list describes: a comma list
    // ("1.1,1.2,7.0") or a colon triple (":low:high:step", step may end in "S" or "L").
    // Returns false, and keeps the current list, when the text is refused:
    // a non-finite bound or step, a negative step or count, or more than
    // maxSnapValues entries.
    bool setSnapList (const juce::String& stepList);
    // The snap list as a comma list of value texts (the form the settings file keeps).
    juce::String getSnapListText() const;
    const juce::Array<double>& getSnapValues() const { return snapValues; }

    static constexpr int maxSnapValues = 10000;

    // Plain field readers for controls and lists.
    double getCentre() const { return centre; }
    double getResetValue() const { return resetValue; }
    double getLimitedMinimum() const { return limitedMinimum; }
    double getLimitedMaximum() const { return limitedMaximum; }
    int getDecimals() const { return decimals; }
    const juce::StringArray& getSpecialTexts() const { return specialTexts; }
    juce::String getMinimumText() const { return minimumText; }
    juce::String getMaximumText() const { return maximumText; }
    juce::String getCentreText() const { return centreText; }
    juce::uint32 getChangeFlags() const { return changeFlags.load(); }

protected:
    // Base parts of the text rules, shared by the subclasses.
    bool parseSpecialText (const juce::String& text, double& result, bool withCentre) const;
    bool hasFlag (juce::uint32 f) const { return (flags & f) != 0; }
    // The stored value clamped to the full range (NaN-safe).
    double clampToRange (double v) const;
    // Stores the value; the position follows from it.
    void storeValue (double v, juce::uint32 mask);
    // Stores the position; the value follows from it.
    void storePosition (float p, juce::uint32 mask);
    // The last stored value and position, both of one write.
    double loadRawValue() const;
    float loadRawPosition() const;
    void recomputeNormalised() { storeValue (loadRawValue(), 0); }

    juce::String typeName;
    juce::String id;
    juce::String altId;
    juce::String name;
    juce::String unit;
    double minimum = 0.0, maximum = 1.0;
    double centre = 0.5;
    double defaultValue = 0.0;
    double resetValue = 0.0;
    double limitedMinimum = 0.0, limitedMaximum = 1.0;
    juce::int32 decimals = 0;
    juce::StringArray specialTexts;
    juce::String minimumText, maximumText, centreText;
    juce::uint32 flags = 0;
    std::atomic<juce::uint32> changeFlags { 0 };
    juce::Array<double> snapValues;

private:
    // A finite double's bits, or positionTag in the high half with a float's bits below.
    static constexpr juce::uint64 positionTag = 0x7ff80001ull;
    static bool holdsPosition (juce::uint64 word) { return (word >> 32) == positionTag; }
    static_assert (std::atomic<juce::uint64>::is_always_lock_free);
    std::atomic<juce::uint64> valueWord { 0 };

    bool parseColonStepList (const juce::String& stepList, juce::Array<double>& result) const;
    bool parseCommaStepList (const juce::String& stepList, juce::Array<double>& result) const;
};

// Placeholder that every lookup by an index outside a list returns
// (id "invalid", range 0..1).
extern Parameter InvalidParameter;

// Nearest of 1, 2, 5 and 10 (times a power of ten) to |range| / parts, as used
// by the nice interval and the default snap list. Returns 0 when it cannot be made.
double niceStepForRange (double range, double parts);
