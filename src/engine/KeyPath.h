#pragma once

#include "engine/FilterSections.h"

#include <cstdint>
#include <tuple>
#include <type_traits>

namespace vnx::engine
{

// The side-chain key's way to the detector: the key high-pass (a cascade for the mid signal and
// one an octave higher for the side signal) and the stereo mix (the side's share and the two
// channels' gains). A change of its settings crossfades: for changeLength processing samples a
// departing copy of the path (the old settings with their filters and states) runs beside the new
// one, whose filters start from rest, and the keys go from its output to theirs in a smooth step.
// A change made while one crossfades waits for that one's end.
struct KeyPath
{
    // Everything that shapes the keys; a change of any field crossfades.
    struct Settings
    {
        double highPassFrequency = 30.0; // Hz
        double highPassSlopeGain = 3.0; // linear gain per octave, 1 is flat
        double stereoDiff = 0.0; // the side signal's share, 0..1
        double balanceLeft = 1.0, balanceRight = 1.0; // the key channels' gains

        auto fields() const
        {
            return std::tie (highPassFrequency, highPassSlopeGain, stereoDiff, balanceLeft, balanceRight);
        }
        bool operator== (const Settings& o) const { return fields() == o.fields(); }
        bool operator!= (const Settings& o) const { return ! (*this == o); }
    };

    // One instance of the path: settings and the filters designed for them.
    struct Instance
    {
        Settings settings;
        ShelfCascade mid, side;

        // Designs both cascades for the settings at a processing rate; states stay.
        void design (double rate);
        void clearState()
        {
            mid.clearState();
            side.clearState();
        }
        // One processing-rate key frame, in place.
        inline void stereo (double& left, double& right)
        {
            const double m = mid.process ((left + right) * 0.5);
            const double s = side.process ((left - right) * 0.5) * settings.stereoDiff;
            left = (m + s) * settings.balanceLeft;
            right = (m - s) * settings.balanceRight;
        }
        inline double mono (double x) { return mid.process (x); }
        // n processing-rate samples in place, the same arithmetic as stereo() and mono() on each.
        inline void stereoBlock (double* left, double* right, int n)
        {
            for (int j = 0; j < n; ++j)
            {
                const double l = left[j], r = right[j];
                left[j] = (l + r) * 0.5;
                right[j] = (l - r) * 0.5;
            }
            runPairedCascades (mid, side, left, right, n);
            for (int j = 0; j < n; ++j)
            {
                const double m = left[j];
                const double s = right[j] * settings.stereoDiff;
                left[j] = (m + s) * settings.balanceLeft;
                right[j] = (m - s) * settings.balanceRight;
            }
        }
        inline void monoBlock (double* x, int n) { runCascades<1> ({ &mid }, { x }, n); }
    };

    // The largest run of processing samples the block forms take.
    static constexpr int maxBlockSamples = 64;

    // Designs the filters for a processing rate; a crossfade under way ends at once and the path
    // takes the settings as set. rampSamples: the length of the crossfades (0: changes at once).
    void prepare (double processingRate, int32_t rampSamples);
    // Clears every filter state: the path takes the settings as set at once.
    void clearState();
    // As clearState(), and the first change after it takes effect at once too (nothing has run).
    void reset();

    // The settings from the next processing sample on (crossfading unless right after a reset).
    void set (const Settings& s);
    const Settings& settings() const { return wanted; }

    // The mid cascade as set, for display; its curveChanged flag is raised by every design.
    const ShelfCascade& curve() const { return displayCurve; }
    ShelfCascade& curve() { return displayCurve; }

    // One processing-rate key frame (or one-channel key sample), in place.
    inline void stereo (double& left, double& right)
    {
        if (! beginChange())
        {
            running.stereo (left, right);
            return;
        }
        double l = left, r = right;
        departing.stereo (l, r);
        running.stereo (left, right);
        const double s = stepShare();
        left = mix (l, left, s);
        right = mix (r, right, s);
    }
    inline double mono (double x)
    {
        if (! beginChange())
            return running.mono (x);
        const double d = departing.mono (x);
        const double y = running.mono (x);
        return mix (d, y, stepShare());
    }
    // n (up to maxBlockSamples) processing-rate samples in place, the same results as n calls of
    // stereo() or mono().
    inline void stereoBlock (double* left, double* right, int n)
    {
        if (steady())
            running.stereoBlock (left, right, n);
        else
            changingStereoBlock (left, right, n);
    }
    inline void monoBlock (double* x, int n)
    {
        if (steady())
            running.monoBlock (x, n);
        else
            changingMonoBlock (x, n);
    }

    // The filters as a key would move them, for a key that is not used (priming after a restart).
    inline void primeStereo (double left, double right)
    {
        running.mid.process ((left + right) * 0.5);
        running.side.process ((left - right) * 0.5);
    }
    inline void primeMono (double x) { running.mid.process (x); }
    // Block forms: n (up to maxBlockSamples) key frames, or one-channel key samples, through the
    // running path in place (the keys the detector would be handed).
    inline void primeStereoBlock (double* left, double* right, int n) { running.stereoBlock (left, right, n); }
    inline void primeMonoBlock (double* x, int n) { runCascades<1> ({ &running.mid }, { x }, n); }

private:
    friend struct EngineTestAccess; // tests only

    Settings wanted;
    Instance running, departing;
    ShelfCascade displayCurve;
    double rate = 88200.0;
    int32_t changeLength = 0;
    int32_t changeLeft = 0; // processing samples of the crossfade still to run
    bool changesAtOnce = true; // nothing has run since the last reset
    bool changePending = false; // the settings as set differ from the running ones

    // Before a sample: starts a change when the settings differ from the running ones and none
    // crossfades; true while one crossfades.
    inline bool beginChange()
    {
        if (changeLeft == 0 && changePending)
            startChange();
        changesAtOnce = false;
        return changeLeft > 0;
    }
    void startChange();
    // No crossfade runs and none is due: the running path alone, as from the first sample on.
    inline bool steady()
    {
        if (changeLeft != 0 || changePending)
            return false;
        changesAtOnce = false;
        return true;
    }
    void changingStereoBlock (double* left, double* right, int n);
    void changingMonoBlock (double* x, int n);
    void takeSettings();
    // The new path's share of the next sample, exactly 1 at the crossfade's end: a smooth step, so
    // that the key's level (and the gain that follows it) leaves and joins each steady run
    // without a corner.
    inline double stepShare()
    {
        const int32_t done = changeLength - --changeLeft;
        if (done == changeLength)
            return 1.0;
        const double x = (double) done / (double) changeLength;
        return x * x * (3.0 - 2.0 * x);
    }
    static inline double mix (double departingValue, double runningValue, double s)
    {
        return s == 1.0 ? runningValue : departingValue * (1.0 - s) + runningValue * s;
    }
};

namespace detail
{
    template <typename Tuple>
    struct FieldBytes;
    template <typename... T>
    struct FieldBytes<std::tuple<T...>>
    {
        static constexpr size_t value = (sizeof (std::decay_t<T>) + ... + 0);
    };
} // namespace detail
// A field left out of fields() would change the keys without a crossfade.
static_assert (sizeof (KeyPath::Settings)
                   == detail::FieldBytes<decltype (std::declval<KeyPath::Settings>().fields())>::value,
               "every field of KeyPath::Settings belongs in fields()");

} // namespace vnx::engine
