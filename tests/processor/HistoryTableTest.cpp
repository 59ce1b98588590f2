// The preset and history manager over the product's 36 parameters and factory bank.

#include "params/HistoryFixtures.h"
#include "processor/ParameterTable.h"

#include <random>

namespace
{
struct HistoryTableTest : HistoryTest
{
    // Puts a manager built from the product's parameter list in place before each test. It takes
    // its time from the fixture's clock, so tests move time on by hand and do not wait.
    HistoryTableTest()
    {
        m = std::make_unique<PresetHistoryManager> (
            ParameterTable::createParameterList(), ConfigStore::productSettingsFileName, clock.function());
    }
};
} // namespace

TEST_F (HistoryTableTest, RandomSessionsUndoToTheStartAndRedoToTheEnd)
{
    ASSERT_EQ (pm().size(), ParameterTable::numParameters);

    // Holds list indices, not parameters, so it stays usable after each seed builds a new manager
    // from the same parameter list.
    std::vector<int> undoable;
    for (int i = 0; i < pm().size(); ++i)
        if ((param (i).getFlags() & Parameter::notUndoable) == 0)
            undoable.push_back (i);

    for (unsigned seed = 1; seed <= 60; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        // A fresh manager for each seed keeps the entries of one session out of the next.
        m = std::make_unique<PresetHistoryManager> (
            ParameterTable::createParameterList(), ConfigStore::productSettingsFileName, clock.function());
        // A fixed seed repeats the same session on the same build, so the seed in the trace is
        // enough to run a failure again.
        std::mt19937 rng (seed);
        // Gives 0 to n - 1, so n must be at least 1. The generator is captured by reference so
        // that each call moves it on.
        const auto pick = [&rng] (int n) { return std::uniform_int_distribution<int> (0, n - 1) (rng); };

        const auto start = snapshot();

        // The check at the end needs the very first change to be still undoable, so a session also
        // stops once 240 entries have built up.
        for (int n = 0; n < 150 && m->getHistory().numUndoable() < 240; ++n)
        {
            // Steps of 0 to 1499 let changes fall both close together and far apart in time.
            clock.advance ((juce::uint32) pick (1500));

            // Four of the 16 outcomes are plain parameter changes, so these occur four times as
            // often as any other action.
            switch (pick (16))
            {
                case 0:
                case 1:
                case 2:
                case 3:
                    // Dividing 0 to 1000 by 1000 covers the normalised range with both ends
                    // included.
                    m->setParameterNormalised (undoable[(size_t) pick ((int) undoable.size())],
                                               (float) pick (1001) / 1000.0f);
                    break;
                case 4:
                {
                    const auto i = undoable[(size_t) pick ((int) undoable.size())];
                    m->beginGesture (i);
                    m->setParameterNormalised (i, (float) pick (1001) / 1000.0f);
                    m->endGesture (i);
                    break;
                }
                case 5:
                    m->selectPreset (pick (pm().numFactory));
                    break;
                case 6:
                    pick (2) ? m->selectStateA() : m->selectStateB();
                    break;
                case 7:
                    pick (2) ? m->copyAToB() : m->copyBToA();
                    break;
                case 8:
                    // To a name no preset holds, as the rename dialog allows.
                    if (const auto name = "Name " + juce::String (pick (3)); ! m->presetNameExists (name, true))
                        m->renamePreset (m->getCurrentPresetIndex(), name);
                    break;
                case 9:
                    pick (2) ? m->selectNextPreset() : m->selectPreviousPreset();
                    break;
                case 10:
                    m->revertCurrentPreset();
                    break;
                case 11:
                    m->revertDefaultPreset();
                    break;
                case 12:
                    // The step number makes the name differ from those saved earlier in the
                    // session.
                    m->createUserPreset ("Saved " + juce::String (n));
                    break;
                case 13:
                {
                    // A pasted share code: its values, then a user preset of its name.
                    juce::XmlElement code ("VNXBrevastoCE");
                    code.setAttribute ("thresholdParam", -(double) pick (60));
                    m->pasteStateElement (code);
                    m->createUserPreset ("Pasted " + juce::String (n), false);
                    break;
                }
                case 14:
                    m->saveDefaultPreset();
                    break;
                default:
                    // Undoes about half the time when it can. Otherwise it tries a redo, which may
                    // find nothing to do.
                    if (m->canUndo() && pick (2))
                        m->undo();
                    else
                        m->redo();
                    break;
            }
        }

        // Redo entries the session left pending belong to its end.
        while (m->redo())
        {
        }
        // Taken only after the redo loop has run dry, because the last loop below goes forward
        // just as far.
        const auto end = snapshot();

        while (m->undo())
        {
        }
        // Must equal the state from before the first step, whatever mix of actions came between.
        EXPECT_EQ (snapshot(), start);

        while (m->redo())
        {
        }
        EXPECT_EQ (snapshot(), end);
    }
}

TEST_F (HistoryTableTest, DescriptionsUseTheProductTexts)
{
    m->setParameterNormalised (ParameterTable::thresholdParam, 0.5f);
    // The text names the value an undo would restore, not the one just set.
    EXPECT_EQ (m->getUndoDescription(), "Change \"Threshold\" parameter value back to 0.0 dB");

    clock.advance (10);
    m->setParameterNormalised (ParameterTable::ratioParam, 0.9f);
    // A second change 10 clock units later appears in the same description, so both are undone as
    // one step.
    EXPECT_EQ (m->getUndoDescription(), "Change \"Threshold\" to 0.0 dB and \"Ratio\" to 2.0 :1");

    m->selectPreset (5);
    // Preset 0 was current before the switch to 5, so its name is the one expected.
    EXPECT_EQ (m->getUndoDescription(), "Change the current preset back to \"" + m->getPresetName (0) + "\"");

    // Switches the product marks not undoable change without entries.
    const auto before = m->getHistory().numUndoable();
    m->setParameterNormalised (ParameterTable::bypassParam, 1.0f);
    m->setParameterNormalised (ParameterTable::MasterBypass, 1.0f);
    // Compares counts, so it holds whatever number of entries the steps above have left.
    EXPECT_EQ (m->getHistory().numUndoable(), before);
}
