// Reading pasted text on the message thread: a real share e-mail as a mail
// client wraps it, and the worst texts under the 64 KiB cap (a value cut at
// every one or two columns, many short broken attributes, a tag name broken after
// every character, thousands of attributes on lines of their own, a PDF copy's
// hyphens at breaks inside the tag's syntax, names of dots or of capitals and
// blank runs broken at 64 places). "ms" is the time of one read with the
// editor's value check.
#include "editor/StateText.h"
#include "processor/VantrellLabsBrevastoCEAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{
const juce::String product ("VNX Brevasto CE");

/** text cut into lines of width characters. */
std::string cutEvery (const std::string& text, size_t width)
{
    std::string r;
    for (size_t at = 0; at < text.size(); at += width)
        r += (at > 0 ? "\n" : "") + text.substr (at, width);
    return r;
}

/** The share code of a new instance named name, wrapped at 76 at the last blank that fits. */
std::string shareMail()
{
    VantrellLabsBrevastoCEAudioProcessor p;
    juce::XmlElement element ("VNXBrevastoCE");
    element.setAttribute ("_preset_name", "Warm Bus Two Lead Vocals");
    p.getPresetManager().writeCurrentState (element);
    const auto code = StateText::write (element).toStdString();

    std::string wrapped, line;
    for (size_t at = 0; at <= code.size();)
    {
        auto blank = code.find (' ', at);
        if (blank == std::string::npos)
            blank = code.size();
        const auto word = code.substr (at, blank - at);
        if (! line.empty() && line.size() + 1 + word.size() > 76)
        {
            wrapped += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = blank + 1;
    }
    return "This e-mail contains a VNX Brevasto CE Preset. To load it, just copy and paste the code below into a\n"
           "VNX Brevasto CE instance.\n\n-------- copy code below this line --------\n\n"
           + wrapped + line + "\n\n-------- copy code above this line --------\n\n\n";
}

/** Short attributes broken inside the name and the value, or parameter
    values with one break or with a break after every character. */
std::string brokenAttributes (int kind)
{
    VantrellLabsBrevastoCEAudioProcessor p;
    auto& params = p.getPresetManager().getParamManager();
    std::string text = "<VNXBrevastoCE";
    for (int i = 0; text.size() < 65000; ++i)
    {
        const auto id = params.getParam (i % params.size()).getId().toStdString();
        text += kind == 0   ? " a\nb=\"1\n2\""
                : kind == 1 ? " " + id + "=\"-3\n0\""
                            : " " + id + "=\"-\n1\n2\n3\n4\n5\n6\n7\n8\"";
    }
    return text + "/>";
}

/** states state elements, each named by fill broken at breaks places, filling the cap. */
std::string dottedNames (int states, int breaks, const std::string& fill = ".")
{
    const auto state = (size_t) (65000 / states) - 64;
    const auto name = state / (size_t) breaks;
    std::string text;
    for (int s = 0; s < states; ++s)
    {
        text += "<VNXBrevastoCE _preset_name=\"";
        for (int b = 0; b < breaks; ++b)
        {
            for (size_t n = 0; n < name; n += fill.size())
                text += fill;
            text += b + 1 < breaks ? "\n" : "";
        }
        text += "\" thresholdParam=\"-" + std::to_string (s) + ".0\"/>\n";
    }
    return text;
}

std::string pasteText (int which)
{
    switch (which)
    {
        case 0:
            return shareMail();
        case 1: // a name of 30,000 blanks cut at width 1
            return cutEvery (
                "<VNXBrevastoCE _preset_name=\"" + std::string (30000, ' ') + "\" thresholdParam=\"-30.0\"/>", 1);
        case 2: // a 40,000-digit value cut at width 2
            return cutEvery ("<VNXBrevastoCE thresholdParam=\"" + std::string (40000, '7') + "\"/>", 2);
        case 6: // a state element on every line
        {
            std::string text;
            while (text.size() < 65000)
                text += "<VNXBrevastoCE thresholdParam=\"-" + std::to_string (text.size() % 50) + ".0\"/>\n";
            return text;
        }
        case 7: // a '<' on every line and no state
        {
            std::string text;
            while (text.size() < 65000)
                text += "<VNXBrevastoC\n";
            return text;
        }
        case 8: // a child element whose tag name is broken after every character
        {
            std::string text = "<VNXBrevastoCE thresholdParam=\"-30.0\"><";
            while (text.size() < 65000)
                text += "a\n";
            return text + "/></VNXBrevastoCE>";
        }
        case 9: // the same inside a share mail
        {
            std::string text = "This e-mail contains a VNX Brevasto CE Preset.\n\n"
                               "-------- copy code below this line --------\n\n"
                               "<VNXBrevastoCE _preset_name=\"Warm Bus\" thresholdParam=\"-30.0\"><";
            while (text.size() < 65000)
                text += "a\n";
            return text + "/></VNXBrevastoCE>\n\n-------- copy code above this line --------\n";
        }
        case 10: // 9,000 attributes, a line break after each
        {
            std::string text = "<VNXBrevastoCE";
            for (int i = 0; i < 9000; ++i)
                text += "\na=\"\"";
            return text + "/>";
        }
        case 11: // quoted states wrapped again, their continuations without the marks, with no end
        {
            std::string text;
            while (text.size() < 65000)
                text += "> <VNXBrevastoCE thresholdParam=\"-30.0\"\nratioParam=\"4.0\"\n";
            return text;
        }
        case 12: // a PDF copy's hyphens at breaks after every '=' and before the end's '>'
        {
            std::string text = "<VNXBrevastoCE";
            while (text.size() < 65000)
                text += " a=-\n\"1\"";
            return text + "/-\n>";
        }
        case 13: // a name of 64 KiB of '.' broken at 64 places
            return dottedNames (1, 64);
        case 14: // 16 states, each with such a name broken at 64 places
            return dottedNames (16, 64);
        case 15: // a name of capitals and blank runs broken at 64 places, every break in a run
            return dottedNames (1, 64, "A  ");
        case 16: // a quoted state, a line that may be a reply after each of its quoted lines
        case 17: // the same, each reply set apart by blank lines
        {
            std::string text = "> <VNXBrevastoCE thresholdParam=\"-30.0\"\n";
            for (int i = 0; text.size() < 65000; ++i)
                text += "> a" + std::to_string (i) + "=\"1\"\n" + (which == 17 ? "\n4\n\n" : "4\n");
            return text + "> />";
        }
        default:
            return brokenAttributes (which - 3);
    }
}

const char* const textNames[] = { "share mail wrapped at 76",
                                  "30000-blank name cut at width 1",
                                  "40000-digit value cut at width 2",
                                  "64 KiB of short broken attributes",
                                  "64 KiB of short broken parameter values",
                                  "64 KiB of parameter values broken after every character",
                                  "a state element on every line",
                                  "a '<' and most of the tag on every line",
                                  "a child's tag name broken after every character",
                                  "the same inside a share mail",
                                  "9000 attributes, a line break after each",
                                  "quoted states wrapped again, none with an end",
                                  "a PDF copy's hyphen at a break after every '='",
                                  "a name of '.' broken at 64 places",
                                  "16 states, their names of '.' broken at 64 places",
                                  "a name of capitals and blank runs broken at 64 places",
                                  "a quoted state, a line that may be a reply after every quoted line",
                                  "a quoted state, a reply between blank lines after every quoted line" };

void readPastedText (benchmark::State& state)
{
    const auto which = (int) state.range (0);
    const auto bytes = pasteText (which);
    const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    VantrellLabsBrevastoCEAudioProcessor p;
    const auto readable = StateText::valueCheckFor (p.getPresetManager().getParamManager());
    state.SetLabel (
        (juce::String (textNames[which]) + ", " + juce::String (text.getNumBytesAsUTF8()) + " bytes").toStdString());

    if (which == 0 && StateText::read (text, product, readable).element == nullptr)
        state.SkipWithError ("the share mail is not read");

    double slowest = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto pasted = StateText::read (text, product, readable);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        slowest = std::max (slowest, took.count());
        benchmark::DoNotOptimize (pasted);
    }
    state.counters["slowest_ms"] = slowest;
}

BENCHMARK (readPastedText)->DenseRange (0, 17)->Unit (benchmark::kMillisecond)->MinTime (0.5);
} // namespace

BENCHMARK_MAIN();
