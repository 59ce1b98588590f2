/*
 * Declares the parameter types, each pairing a range with its own way of mapping travel,
 * formatting text and reading it back. They share the range, unit and end texts held by Parameter
 * and override only what differs. toReal and toNormalised must be overridden as a pair, since each
 * undoes the other. Classes that cache numbers derived from the range also override setRangeRaw to
 * refresh them, so range changes have to go through that call.
 */
#pragma once

#include "params/Parameter.h"

// Milliseconds on the linear law; texts switch to "sec" above 500 ms.
class TimeParameter : public Parameter
{
public:
    // Passes "ms" as the unit and 2 as the decimals to the base; the texts and the process value
    // choose their own decimals by size.
    TimeParameter (const juce::String& idSpec,
                   const juce::String& name,
                   const juce::String& specialTextSpec,
                   double minimum,
                   double maximum,
                   double defaultValue);
    ~TimeParameter() override;

    // Rounded as the display is, so it can differ slightly from getValue.
    double getProcessValue() const override;
    juce::String getTextForValue (double v) const override;
    // The only text form that may switch to seconds; getTextForValue stays in milliseconds.
    juce::String getTextWithUnitForValue (double v) const override;
    bool parseValue (const juce::String& text, double& result) const override;
    // Differs from parseValue in one way: a bare number below the range may be taken as seconds.
    bool parseValueWithUnit (const juce::String& text, double& result) const override;

    // unitSwitch permits the change to seconds but adds no unit; the caller has to append the
    // matching one.
    juce::String formatTime (double v, bool unitSwitch) const;
    // Returns false if no value was read. withUnit enables the guess that a number too small for
    // the range is in seconds.
    bool parseTime (const juce::String& text, double& result, bool withUnit) const;
};

// Milliseconds on a power law: value = min + (max - min) * position^exponent.
class PowerTimeParameter : public TimeParameter
{
public:
    // An exponent that is not finite and above 0 is replaced by 1.
    PowerTimeParameter (const juce::String& idSpec,
                        const juce::String& name,
                        const juce::String& specialTextSpec,
                        double minimum,
                        double maximum,
                        double defaultValue,
                        double exponent);
    ~PowerTimeParameter() override;

    double toReal (float position) const override;
    float toNormalised (double v) const override;
    // Stays false even with exponent 1, where the curve is a straight line.
    bool isLinearScale() const override { return false; }

protected:
    // Above 1 it gives the short times more travel: with 2, the lower half of the travel covers a
    // quarter of the range.
    double exponent = 1.0;
};

// Milliseconds on a logarithmic law; the maximum is always 2000 ms.
class LogTimeParameter : public TimeParameter
{
public:
    // The minimum has to be above 0, because the law takes its logarithm.
    LogTimeParameter (const juce::String& idSpec,
                      const juce::String& name,
                      const juce::String& specialTextSpec,
                      double minimum,
                      double defaultValue);
    ~LogTimeParameter() override;

    // Refreshes the cached logs along with the range.
    void setRangeRaw (double newMinimum, double newMaximum) override;
    double toReal (float position) const override;
    float toNormalised (double v) const override;
    bool isLinearScale() const override { return false; }

protected:
    // Natural logs of minimum and maximum. They have to change together with the range; writing
    // the range fields directly would leave them stale and bend both conversions.
    double logMinimum = 0.0, logMaximum = 0.0;
};

// Compression ratio (unit ":1", maximum 7.0, default 2.0); the slope 1 - 1/ratio
// runs linearly over each half of the travel and is 0.5 at the centre.
class RatioParameter : public Parameter
{
public:
    // The halves of the travel join at ratio 2.0, so the minimum is meant to lie below that.
    RatioParameter (const juce::String& idSpec, const juce::String& name, double minimum);
    ~RatioParameter() override;

    // The result is rounded to the parameter's decimals, so nearby positions can give the same
    // ratio.
    double toReal (float position) const override;
    float toNormalised (double v) const override;
    juce::String getTextWithUnitForValue (double v) const override;
    // Reads "4:1" as well as "4", and clamps to the range instead of failing.
    bool parseValue (const juce::String& text, double& result) const override;
    bool isLinearScale() const override { return false; }
};

// A level in dB whose process value is the linear gain.
class DecibelParameter : public Parameter
{
public:
    // Leaves the position law to the base; only the process value is special here.
    DecibelParameter (const juce::String& idSpec,
                      const juce::String& name,
                      const juce::String& unit,
                      int decimals,
                      const juce::String& specialTextSpec,
                      juce::uint32 flags,
                      double minimum,
                      double maximum,
                      double defaultValue);
    ~DecibelParameter() override;

    // Gain as 10 to the power dB / 20, taken from the rounded level: 0 dB gives 1.
    double getProcessValue() const override;
    bool isLinearScale() const override { return false; }
};

// A level whose travel is split at splitValue: each half of the travel is linear.
class SplitDecibelParameter : public DecibelParameter
{
public:
    // splitValue has to lie between minimum and maximum, as each half runs from one end of the
    // range to it.
    SplitDecibelParameter (const juce::String& idSpec,
                           const juce::String& name,
                           const juce::String& unit,
                           int decimals,
                           const juce::String& specialTextSpec,
                           juce::uint32 flags,
                           double minimum,
                           double maximum,
                           double defaultValue,
                           double splitValue);
    ~SplitDecibelParameter() override;

    double toReal (float position) const override;
    float toNormalised (double v) const override;
    bool isLinearScale() const override { return false; }

protected:
    // The level at the centre of the travel, whatever its place in the range. It gives the levels
    // around it finer control: with -60 to 12 split at 0, the upper half covers only 12 dB.
    double splitValue = 0.0;
};

// Makeup level: like the split law, but the lower half is a square-root curve.
class MakeupParameter : public SplitDecibelParameter
{
public:
    // makeupSplit goes to the base constructor too, so both classes hold the same split.
    MakeupParameter (const juce::String& idSpec,
                     const juce::String& name,
                     const juce::String& unit,
                     int decimals,
                     const juce::String& specialTextSpec,
                     juce::uint32 flags,
                     double minimum,
                     double maximum,
                     double defaultValue,
                     double makeupSplit);
    ~MakeupParameter() override;

    // Must stay the exact inverse of toNormalised: a square root here, a square there.
    double toReal (float position) const override;
    float toNormalised (double v) const override;

protected:
    // Level at the centre of the travel. A change to it has to be made in splitValue as well to
    // keep the two laws joined at the same level.
    double makeupSplit = 0.0;
};

// Two states on the range 0..1 with 0 decimals (whatever range and decimals are
// given); texts are the state names.
class BooleanParameter : public Parameter
{
public:
    // Takes the same argument list as DecibelParameter, but decimals, minimum and maximum are
    // ignored.
    BooleanParameter (const juce::String& idSpec,
                      const juce::String& name,
                      const juce::String& unit,
                      int decimals,
                      const juce::String& specialTextSpec,
                      juce::uint32 flags,
                      double minimum,
                      double maximum,
                      double defaultValue);
    ~BooleanParameter() override;

    int getNumSteps() const override { return 2; }
    // Both arguments are ignored and 0 to 1 is set again.
    void setRangeRaw (double newMinimum, double newMaximum) override;
    juce::String getTextForValue (double v) const override;
};

// Integer steps; the special-text tokens are only choice names (token i names minimum + i).
class DiscreteParameter : public Parameter
{
public:
    // The bounds are whole numbers and both are valid steps, so the step count is maximum -
    // minimum + 1.
    DiscreteParameter (const juce::String& idSpec,
                       const juce::String& name,
                       const juce::String& unit,
                       int minimum,
                       int maximum,
                       int defaultValue,
                       const juce::String& specialTextSpec,
                       juce::uint32 flags);
    ~DiscreteParameter() override;

    int getNumSteps() const override;
    void setRangeRaw (double newMinimum, double newMaximum) override;
    double getProcessValue() const override;
    // Gives the name of the nearest step, an empty text for a step without one, or the whole
    // number if there are no names at all.
    juce::String getTextForValue (double v) const override;
    // Accepts a number or a choice name in any case; a name wins over a number.
    bool parseValue (const juce::String& text, double& result) const override;
};

// Hz on a logarithmic law, shown in kHz above 2500 Hz.
class FrequencyParameter : public Parameter
{
public:
    // As with the other log law, the minimum must be positive.
    FrequencyParameter (const juce::String& idSpec,
                        const juce::String& name,
                        const juce::String& specialTextSpec,
                        double minimum,
                        double maximum,
                        double defaultValue);
    ~FrequencyParameter() override;

    void setRangeRaw (double newMinimum, double newMaximum) override;
    // Rounded like the text: to 1 Hz up to 2500 Hz and to 100 Hz above.
    double getProcessValue() const override;
    double toReal (float position) const override;
    float toNormalised (double v) const override;
    juce::String getTextForValue (double v) const override;
    juce::String getTextWithUnitForValue (double v) const override;
    bool parseValue (const juce::String& text, double& result) const override;
    // May read a bare number below the range as kHz, which parseValue does not.
    bool parseValueWithUnit (const juce::String& text, double& result) const override;
    bool isLinearScale() const override { return false; }
    // Both text methods go through this, so an override changes them together. The unit is added
    // afterwards by getTextWithUnitForValue, which assumes kHz above 2500 when withUnit is true.
    virtual juce::String formatFrequency (double v, bool withUnit) const;

    // Shared by both parse methods; a "k" in the text means kHz for either of them.
    bool parseFrequency (const juce::String& text, double& result, bool withUnit) const;

protected:
    // Natural logs of the range ends, kept in step by setRangeRaw and read by both conversions.
    double logMinimum = 0.0, logMaximum = 0.0;
};
