#include "overlays/SettingsOverlay.h"

#include "controls/SharedFonts.h"
#include "editor/EditorSettings.h"
#include "editor/EditorStatics.h"
#include "editor/ExternalLauncher.h"
#include "editor/UpdateCheck.h"
#include "editor/VantrellLabsEditor.h"
#include "editor/WebAddresses.h"
#include "overlays/DataFolderAccessCheck.h"
#include "overlays/HostCacheCleaner.h"
#include "overlays/IconGlyph.h"
#include "overlays/UserPrompts.h"
#include "params/ParamList.h"

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

/** An arc of the circle (cx, cy, r) joined to the current point; angles from
    12 o'clock, clockwise on screen. */
void arcTo (juce::Path& p, float cx, float cy, float r, float from, float to)
{
    p.addCentredArc (cx, cy, r, r, 0.0f, from, to, false);
}

juce::String glyph (juce::juce_wchar c) { return juce::String::charToString (c); }

void addHeading (juce::Label& label, const juce::String& text, juce::LookAndFeel& look, juce::Component& page)
{
    label.setLookAndFeel (&look);
    label.setBorderSize (juce::BorderSize<int> (0));
    label.setText (text, juce::dontSendNotification);
    page.addAndMakeVisible (label);
}

/** A read-only, word-wrapped text block without caret. */
void makeTextBlock (juce::TextEditor& editor, juce::LookAndFeel& look)
{
    editor.setLookAndFeel (&look);
    editor.setMultiLine (true, true);
    editor.setReadOnly (true);
    editor.setCaretVisible (false);
    editor.setSelectAllWhenFocused (false);
}

/** A text block flush with its bounds: no border, no indents. */
void makeFlushTextBlock (juce::TextEditor& editor, juce::LookAndFeel& look)
{
    makeTextBlock (editor, look);
    editor.setBorder (juce::BorderSize<int> (0));
    editor.setIndents (0, 0);
}

void makeValueSlider (juce::Slider& slider,
                      double maximum,
                      double returnValue,
                      const juce::String& suffix,
                      juce::LookAndFeel& look)
{
    slider.setLookAndFeel (&look);
    slider.setSliderStyle (juce::Slider::LinearBarVertical);
    slider.setRange (1.0, maximum, 1.0);
    slider.setDoubleClickReturnValue (true, returnValue);
    slider.setTextValueSuffix (suffix);
    slider.setColour (juce::Label::outlineColourId, juce::Colour (0xff444444));
}
} // namespace

//==============================================================================
void MenuMarker::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff0084f2));
    g.fillEllipse (area);
    g.setColour (juce::Colours::white);
    drawIconGlyph (g, 0xf12a, (float) getHeight(), area);
}

//==============================================================================
MouseToggleButton::MouseToggleButton() : mousePath (makeMousePath()) {}

MouseToggleButton::~MouseToggleButton() = default;

juce::Path MouseToggleButton::makeMousePath()
{
    juce::Path p;

    // Outline with the cable, clockwise.
    p.startNewSubPath (0.36f, 134.36f);
    arcTo (p, 60.36f, 134.36f, 60.0f, 1.5f * pi, 2.0f * pi);
    p.lineTo (117.7f, 74.36f);
    p.lineTo (117.7f, 40.0f);
    arcTo (p, 157.7f, 40.0f, 40.0f, 1.5f * pi, 2.0f * pi);
    p.lineTo (183.0f, 0.0f);
    arcTo (p, 183.0f, 10.0f, 10.0f, 0.0f, pi);
    p.lineTo (157.7f, 20.0f);
    arcTo (p, 157.7f, 40.0f, 20.0f, 2.0f * pi, 1.5f * pi);
    p.lineTo (137.7f, 74.36f);
    p.lineTo (194.36f, 74.36f);
    arcTo (p, 194.36f, 134.36f, 60.0f, 0.0f, 0.5f * pi);
    p.lineTo (254.36f, 347.73f);
    arcTo (p, 127.36f, 347.73f, 127.0f, 0.5f * pi, 1.5f * pi);
    p.closeSubPath();

    // The holes run the other way round.
    // Wheel.
    p.startNewSubPath (116.36f, 134.36f);
    p.lineTo (116.36f, 177.36f);
    arcTo (p, 122.36f, 177.36f, 6.0f, 1.5f * pi, pi);
    p.lineTo (132.36f, 183.36f);
    arcTo (p, 132.36f, 177.36f, 6.0f, pi, 0.5f * pi);
    p.lineTo (138.36f, 134.36f);
    arcTo (p, 132.36f, 134.36f, 6.0f, 0.5f * pi, 0.0f);
    p.lineTo (122.36f, 128.36f);
    arcTo (p, 122.36f, 134.36f, 6.0f, 2.0f * pi, 1.5f * pi);
    p.closeSubPath();

    // Left button, notched around the wheel.
    p.startNewSubPath (117.36f, 94.36f);
    p.lineTo (60.36f, 94.36f);
    arcTo (p, 60.36f, 134.36f, 40.0f, 2.0f * pi, 1.5f * pi);
    p.lineTo (20.36f, 214.36f);
    p.lineTo (117.36f, 214.36f);
    p.lineTo (117.36f, 193.36f);
    p.lineTo (106.36f, 193.36f);
    p.lineTo (106.36f, 118.36f);
    p.lineTo (117.36f, 118.36f);
    p.closeSubPath();

    // Lower body.
    p.startNewSubPath (20.36f, 234.36f);
    p.lineTo (20.36f, 347.73f);
    arcTo (p, 127.36f, 347.73f, 107.0f, 1.5f * pi, 0.5f * pi);
    p.lineTo (234.36f, 234.36f);
    p.closeSubPath();

    // Right button, the mirror of the left one.
    p.startNewSubPath (234.36f, 134.36f);
    arcTo (p, 194.36f, 134.36f, 40.0f, 0.5f * pi, 0.0f);
    p.lineTo (137.36f, 94.36f);
    p.lineTo (137.36f, 118.36f);
    p.lineTo (148.36f, 118.36f);
    p.lineTo (148.36f, 193.36f);
    p.lineTo (137.36f, 193.36f);
    p.lineTo (137.36f, 214.36f);
    p.lineTo (234.36f, 214.36f);
    p.closeSubPath();

    p.setUsingNonZeroWinding (true);
    return p;
}

void MouseToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setFont (makeRegularFont ((float) (h / 4)));

    const bool on = getToggleState();
    const juce::String left (on ? "Continuous" : "Stepped");
    const juce::String right (on ? "Stepped" : "Continuous");

    auto labels = [&] (int baseline)
    {
        g.drawSingleLineText (left, (int) (0.3f * (float) w), baseline, juce::Justification::right);
        g.drawSingleLineText (right, (int) (0.7f * (float) w), baseline, juce::Justification::left);
    };

    g.setColour (juce::Colours::white);
    labels (h / 3 - 1);
    g.setColour (juce::Colours::black);
    labels (h / 3);

    const juce::Rectangle<float> area (
        (float) (int) (0.2f * (float) w), 0.0f, (float) (int) (0.6f * (float) w), (float) h);
    g.setColour (juce::Colour (0xff202020));
    g.fillPath (mousePath, mousePath.getTransformToScaleToFit (area, true));
}

//==============================================================================
const std::array<const char*, SettingsOverlay::numPages> SettingsOverlay::SettingsPageNames {
    "Sliders", "Graphics", "Processing", "AAX Config", "Local Data", "Updates", "Help", "About"
};

juce::Path SettingsOverlay::makeLogoPath()
{
    // A ring around a "V" whose right arm ends in the foot of an "L".
    juce::Path p;
    p.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);
    p.addEllipse (9.0f, 9.0f, 82.0f, 82.0f);

    p.startNewSubPath (24.0f, 26.0f);
    p.lineTo (37.0f, 26.0f);
    p.lineTo (50.0f, 58.0f);
    p.lineTo (63.0f, 26.0f);
    p.lineTo (76.0f, 26.0f);
    p.lineTo (61.0f, 64.0f);
    p.lineTo (78.0f, 64.0f);
    p.lineTo (78.0f, 75.0f);
    p.lineTo (44.0f, 75.0f);
    p.closeSubPath();

    p.setUsingNonZeroWinding (false);
    return p;
}

int SettingsOverlay::frameRateSliderValue (bool found, const juce::String& stored)
{
    if (! found)
        return 1;

    const auto n = EditorSettings::leadingInteger (stored);
    return n > 0 ? (int) juce::jmin ((juce::int64) 100, n) : 1;
}

SettingsOverlay::SettingsOverlay (const juce::String& windowTitle,
                                  juce::AudioProcessor::WrapperType type,
                                  PresetHistoryManager* manager,
                                  VantrellLabsEditor* owner)
    : WindowOverlay (windowTitle), editor (owner), wrapperType (type), presetManager (manager)
{
    // Sliders
    auto& sliders = pageComponents[slidersPage];
    addHeading (sliderModeLabel, "Continuous Drag", buttonLookAndFeel, sliders);

    for (auto* toggle : { &linearToggle, &velocityToggle })
    {
        toggle->setLookAndFeel (&overlayLookAndFeel);
        toggle->setRadioGroupId (1);
        toggle->addListener (this);
        sliders.addAndMakeVisible (*toggle);
    }

    linearToggle.setTooltip ("Linear: Control movement proportional to mouse movement.");
    velocityToggle.setTooltip ("Velocity: Control movement depends on mouse speed.");

    addHeading (sensitivityLabel, "Drag Sensitivity", buttonLookAndFeel, sliders);
    makeValueSlider (sensitivitySlider, 200.0, 100.0, "%", overlayLookAndFeel);
    sensitivitySlider.setTooltip ("Linear mode mouse sensivity.");
    sensitivitySlider.addListener (this);
    sliders.addAndMakeVisible (sensitivitySlider);

    addHeading (mouseConfigLabel, "Mouse Configuration", buttonLookAndFeel, sliders);
    mousePicture.setLookAndFeel (&overlayLookAndFeel);
    mousePicture.setRepaintsOnMouseActivity (true);
    mousePicture.addListener (this);
    sliders.addAndMakeVisible (mousePicture);

    invertToggle.setLookAndFeel (&checkboxLookAndFeel);
    invertToggle.addListener (this);
    sliders.addAndMakeVisible (invertToggle);

    // Graphics
    auto& graphics = pageComponents[graphicsPage];
    addHeading (scaleLabel, "User Interface Scale", buttonLookAndFeel, graphics);

    for (auto* toggle : { &scale100Toggle, &scale125Toggle, &scale150Toggle })
    {
        toggle->setLookAndFeel (&overlayLookAndFeel);
        toggle->setRadioGroupId (22);
        toggle->addListener (this);
        graphics.addAndMakeVisible (*toggle);
    }

    addHeading (frameRateLabel, "Framerate", buttonLookAndFeel, graphics);
    makeValueSlider (frameRateSlider, 100.0, 25.0, " FPS", overlayLookAndFeel);
    {
        juce::String stored;
        const bool found = presetManager != nullptr && presetManager->getConfigValue ("refreshRate", "fps", {}, stored);
        frameRateSlider.setValue (frameRateSliderValue (found, stored), juce::dontSendNotification);
    }
    frameRateSlider.addListener (this);
    graphics.addAndMakeVisible (frameRateSlider);

    // Processing
    auto& processing = pageComponents[processingPage];
    addHeading (processingLabel, "Processing", buttonLookAndFeel, processing);
    makeFlushTextBlock (processingInfo, textEditorLookAndFeel);
    processing.addAndMakeVisible (processingInfo);
    highestQualityToggle.setLookAndFeel (&checkboxLookAndFeel);
    highestQualityToggle.addListener (this);
    processing.addAndMakeVisible (highestQualityToggle);

    // AAX Config: built under every wrapper, placed only under AAX.
    auto& aax = pageComponents[aaxConfigPage];
    addHeading (aaxTitleLabel, "AAX Configuration", buttonLookAndFeel, aax);

    for (auto [text, content] :
         { std::pair { &aaxNoteText,
                       juce::String ("These settings are meant to troubleshoot AAX specific issues. Use only if "
                                     "advised to do so.") },
           std::pair { &legacyPluginIdText,
                       "Fix an AAX Plugin ID issue preventing Protools from identifying "
                           + juce::String (UpdateCheck::productName) + " on recall." },
           std::pair { &oldStepModeText,
                       juce::String ("Enable compatibility with automations created by early AAX versions of "
                                     "this plugin.") } })
    {
        makeFlushTextBlock (*text, textEditorLookAndFeel);
        text->setText (content, false);
        aax.addAndMakeVisible (*text);
    }

    for (auto* toggle : { &legacyPluginIdToggle, &forceOldStepModeToggle })
    {
        toggle->setLookAndFeel (&checkboxLookAndFeel);
        toggle->addListener (this);
        aax.addAndMakeVisible (*toggle);
    }

    // Help
    auto& help = pageComponents[helpPage];
    addHeading (helpTitleLabel, "Documentation and Support", buttonLookAndFeel, help);

    for (auto* button : { &manualButton, &videoTutorialButton, &bugReportButton, &supportButton })
    {
        button->setLookAndFeel (&checkboxLookAndFeel);
        button->addListener (this);
        help.addAndMakeVisible (*button);
    }

    // Updates
    auto& updates = pageComponents[updatesPage];
    addHeading (updatesTitleLabel, "Product Updates", buttonLookAndFeel, updates);
    makeFlushTextBlock (updateStatusBox, textEditorLookAndFeel);
    updateStatusBox.setScrollbarsShown (false);
    updates.addAndMakeVisible (updateStatusBox);
    addHeading (automaticLookupsLabel, "Automatic Lookups", buttonLookAndFeel, updates);

    for (auto* button :
         std::initializer_list<juce::Button*> { &downloadUpdateButton, &checkUpdateButton, &dailyCheckToggle })
    {
        button->setLookAndFeel (&checkboxLookAndFeel);
        button->addListener (this);
        updates.addAndMakeVisible (*button);
    }

    // Local Data
    {
        const juce::String maker (ParamList::makerFolderName);
        auto& local = pageComponents[localDataPage];

        for (auto [label, text] : { std::pair { &localDataTitleLabel, "Local Data Management" },
                                    std::pair { &importTitleLabel, "Local Data Import" },
                                    std::pair { &exportTitleLabel, "Local Data Export" } })
        {
            label->setLookAndFeel (&buttonLookAndFeel);
            label->setBorderSize (juce::BorderSize<int> (0));
            label->setText (text, juce::dontSendNotification);
        }

        for (auto [text, content] :
             { std::pair { &localDataIntroText,
                           "User preferences and presets are saved on this computer as configuration files. The "
                           "local data manager allows browsing, exporting and importing this data.\n\nPlease note "
                           "that these operations affect *all* "
                               + maker + " plug-ins, not just " + UpdateCheck::productName },
               std::pair { &importDescriptionText,
                           juce::String ("Imports a zipped local data package. This operation overwrites any "
                                         "previously present local data.") },
               std::pair { &exportDescriptionText,
                           "Creates a zip file with your local data of all " + maker
                               + " plug-ins: preferences and presets." } })
        {
            makeFlushTextBlock (*text, textEditorLookAndFeel);
            text->setScrollbarsShown (false);
            text->setText (content, false);
        }

        for (auto* button : { &importButton, &exportButton })
            button->setLookAndFeel (&checkboxLookAndFeel);

        deleteLocalDataButton.setLookAndFeel (&symbolLookAndFeel);
        deleteLocalDataButton.setButtonText (glyph (0xf1f8));
        deleteLocalDataButton.setTooltip ("Deletes the local data of all " + maker
                                          + " plug-ins, preferences and user presets included: everything.");

        revealLocalDataButton.setLookAndFeel (&symbolLookAndFeel);
        revealLocalDataButton.setButtonText (glyph (0xf07c));
#if JUCE_LINUX
        revealLocalDataButton.setTooltip ("View the local data directory in the file manager.");
#else
        revealLocalDataButton.setTooltip ("View the local data directory in Finder/Explorer.");
#endif

        for (auto* button : { &importButton, &exportButton, &deleteLocalDataButton, &revealLocalDataButton })
            button->addListener (this);

        for (auto* control : std::initializer_list<juce::Component*> { &localDataTitleLabel,
                                                                       &localDataIntroText,
                                                                       &importTitleLabel,
                                                                       &importDescriptionText,
                                                                       &exportTitleLabel,
                                                                       &exportDescriptionText,
                                                                       &importButton,
                                                                       &exportButton,
                                                                       &deleteLocalDataButton,
                                                                       &revealLocalDataButton })
            local.addAndMakeVisible (control);
    }

    // About
    auto& about = pageComponents[aboutPage];
    productNameLabel.setLookAndFeel (&bigLabelLookAndFeel);
    productNameLabel.setBorderSize (juce::BorderSize<int> (0));
    productNameLabel.setText (UpdateCheck::productName, juce::dontSendNotification);
    about.addAndMakeVisible (productNameLabel);

    logoButton.setShape (makeLogoPath(), true, true, false);
    about.addAndMakeVisible (logoButton);

    for (auto [button, code, tip] : { std::tuple { &websiteButton, 0xf0ac, "Vantrell Labs website" },
                                      std::tuple { &facebookButton, 0xf09a, "Vantrell Labs Facebook page" },
                                      std::tuple { &twitterButton, 0xf099, "Vantrell Labs @ Twitter" } })
    {
        button->setLookAndFeel (&symbolLookAndFeel);
        button->setButtonText (glyph ((juce::juce_wchar) code));
        button->setTooltip (tip);
        button->addListener (this);
        about.addAndMakeVisible (*button);
    }

    makeTextBlock (aboutTextEditor, textEditorLookAndFeel);
    aboutTextEditor.setScrollbarsShown (true);
    // Set while the scale is still 1.0: 2 pixels at every scale.
    aboutTextEditor.setBorder (juce::BorderSize<int> ((int) (scale * 2.5f)));
    about.addAndMakeVisible (aboutTextEditor);

    // Tabs, marker and page area
    for (int k = 0; k < numPages; ++k)
    {
        auto& tab = tabButtons[(size_t) k];
        tab.setLookAndFeel (&buttonLookAndFeel);
        tab.setButtonText (SettingsPageNames[(size_t) k]);
        tab.setRepaintsOnMouseActivity (true);
        tab.addListener (this);
        addAndMakeVisible (tab);
    }

    addChildComponent (updateMarker);

    if (editor != nullptr)
    {
        editor->evaluateUpdate();
        updateMarker.setVisible (editor->updateAvailable);
    }

    addAndMakeVisible (pageContainer);
    setScaledSize (460.5f, 360.5f);
    selectPage (lastSettingsPage);

    // The opener shows the dialog before this runs.
    DataFolderAccessCheck::post (*this);
}

SettingsOverlay::~SettingsOverlay()
{
    for (auto& page : pageComponents)
        for (auto* child : page.getChildren())
            child->setLookAndFeel (nullptr);

    for (auto& tab : tabButtons)
        tab.setLookAndFeel (nullptr);
}

//==============================================================================
void SettingsOverlay::selectPage (int index)
{
    if (index < 0 || index >= numPages)
        return;

    for (int k = 0; k < numPages; ++k)
        tabButtons[(size_t) k].setToggleState (k == index, juce::dontSendNotification);

    pageContainer.removeAllChildren();
    pageContainer.addAndMakeVisible (pageComponents[(size_t) index]);
    lastSettingsPage = index;
}

int SettingsOverlay::getSelectedPage() const
{
    for (int k = 0; k < numPages; ++k)
        if (pageComponents[(size_t) k].getParentComponent() == &pageContainer)
            return k;

    return -1;
}

void SettingsOverlay::paint (juce::Graphics& g) { paintWindow (g, title); }

void SettingsOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);

    for (auto* look : std::initializer_list<juce::ScalableLookAndFeel*> {
             &overlayLookAndFeel, &buttonLookAndFeel, &bigLabelLookAndFeel, &checkboxLookAndFeel, &symbolLookAndFeel })
        look->scale = newScale;

    setScaledSize (460.5f, 360.5f);
}

void SettingsOverlay::resized()
{
    WindowOverlay::resized();

    // Tab column: the AAX tab takes a slot only under the AAX wrapper.
    int slot = 0;

    for (int k = 0; k < numPages; ++k)
    {
        if (k == aaxConfigPage && wrapperType != juce::AudioProcessor::wrapperType_AAX)
            continue;

        tabButtons[(size_t) k].setBounds (
            scaled (15.5f), scaled (15.5f) + slot * scaled (23.5f), scaled (100.5f), scaled (22.5f));
        ++slot;
    }

    updateMarker.setBounds (
        scaled (66.5f), tabButtons[updatesPage].getY() + scaled (6.5f), scaled (10.5f), scaled (10.5f));

    pageContainer.setBounds (
        scaled (120.5f), scaled (15.5f), getWidth() - scaled (135.5f), getHeight() - scaled (20.5f));

    const int w = pageContainer.getWidth();
    const int h = pageContainer.getHeight();

    layOutSlidersPage (w);
    layOutGraphicsPage (w);
    layOutProcessingPage (w);
    layOutUpdatesPage (w);
    layOutLocalDataPage (w);

    if (wrapperType == juce::AudioProcessor::wrapperType_AAX)
        layOutAaxConfigPage (w);

    layOutHelpPage (w);
    layOutAboutPage (w, h);

    for (auto& page : pageComponents)
        page.setBounds (0, 0, w, h);
}

void SettingsOverlay::layOutSlidersPage (int w)
{
    const int r = scaled (34.5f);
    const int h = scaled (22.5f);

    sliderModeLabel.setBounds (0, 0, w, h);
    velocityToggle.setBounds (0, r, scaled (110.5f), h);
    linearToggle.setBounds (velocityToggle.getRight(), r, scaled (64.5f), h);
    sensitivityLabel.setBounds (0, 2 * r, w, h);
    sensitivitySlider.setBounds (0, 3 * r, scaled (60.5f), scaled (18.5f));
    sensitivitySlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, scaled (50.5f), scaled (18.5f));
    mouseConfigLabel.setBounds (0, 4 * r, w, h);
    invertToggle.setBounds (0, 5 * r, w, h);
    mousePicture.setBounds (0, 6 * r, w / 2 + scaled (30.5f), scaled (56.5f));
}

void SettingsOverlay::layOutGraphicsPage (int w)
{
    const int r = scaled (34.5f);
    const int h = scaled (22.5f);

    scaleLabel.setBounds (0, 0, w, h);
    scale100Toggle.setBounds (0, r, w, h);
    scale125Toggle.setBounds (0, r + scaled (28.5f), w, h);
    scale150Toggle.setBounds (0, r + 2 * scaled (28.5f), w, h);
    frameRateLabel.setBounds (0, scale150Toggle.getY() + r + scaled (10.5f), w, h);
    frameRateSlider.setBounds (0, frameRateLabel.getY() + r, scaled (60.5f), h);
}

void SettingsOverlay::layOutProcessingPage (int w)
{
    const int r = scaled (34.5f);
    const int h = scaled (22.5f);

    processingLabel.setBounds (0, 0, w, h);
    processingInfo.setBounds (0, r, w, scaled (45.5f));
    processingInfo.setFont (makeRegularFont (14.0f * scale));
    processingInfo.applyFontToAllText (makeRegularFont (14.0f * scale));
    highestQualityToggle.setBounds (0, r + scaled (55.5f), w, h);
}

void SettingsOverlay::layOutUpdatesPage (int w)
{
    const int a = scaled (34.5f);
    const int b = scaled (24.5f);
    const int c = a + scaled (45.5f);
    const int h = scaled (22.5f);

    updatesTitleLabel.setBounds (0, 0, w, h);
    updateStatusBox.setBounds (0, a, w, scaled (35.5f));
    checkUpdateButton.setBounds (0, c, w, h);
    downloadUpdateButton.setBounds (0, c + b, w, h);
    automaticLookupsLabel.setBounds (0, c + b + a, w, h);
    dailyCheckToggle.setBounds (0, c + 2 * b + a, w, h);

    updateStatusBox.setFont (makeRegularFont (14.0f * scale));
    updateStatusBox.applyFontToAllText (makeRegularFont (14.0f * scale));
}

void SettingsOverlay::layOutLocalDataPage (int w)
{
    const int h = scaled (22.5f);
    const int glyphWidth = scaled (26.5f);

    deleteLocalDataButton.setBounds (w - scaled (56.5f), 0, glyphWidth, h);
    revealLocalDataButton.setBounds (w - scaled (28.5f), 0, glyphWidth, h);
    localDataTitleLabel.setBounds (0, 0, w, h);
    localDataIntroText.setBounds (0, scaled (34.5f), w, scaled (85.5f));

    // Export above import.
    const int y1 = scaled (34.5f) + scaled (98.5f);
    const int y2 = y1 + scaled (24.5f);
    const int y3 = y2 + scaled (35.5f);
    const int y4 = y3 + scaled (34.5f);
    const int y5 = y4 + scaled (24.5f);

    exportTitleLabel.setBounds (0, y1, scaled (240.5f), h);
    exportDescriptionText.setBounds (0, y2, w, scaled (30.5f));
    exportButton.setBounds (0, y3, w - scaled (100.5f), h);
    importTitleLabel.setBounds (0, y4, w, h);
    importDescriptionText.setBounds (0, y5, w, scaled (30.5f));
    importButton.setBounds (0, y5 + scaled (35.5f), w, h);

    for (auto* text : { &localDataIntroText, &exportDescriptionText, &importDescriptionText })
    {
        text->setFont (makeRegularFont (14.0f * scale));
        text->applyFontToAllText (makeRegularFont (14.0f * scale));
    }
}

void SettingsOverlay::layOutAaxConfigPage (int w)
{
    const int r = scaled (34.5f);
    const int h = scaled (22.5f);

    aaxTitleLabel.setBounds (0, 0, w, h);
    aaxNoteText.setBounds (0, r, w, scaled (35.5f));
    legacyPluginIdText.setBounds (0, 2 * r + scaled (24.5f), w, scaled (35.5f));
    legacyPluginIdToggle.setBounds (0, 3 * r + scaled (24.5f), w, h);

    // The old step mode switch has no place yet; its text gets its font all the same.
    for (auto* text : { &aaxNoteText, &legacyPluginIdText, &oldStepModeText })
    {
        text->setFont (makeRegularFont (14.0f * scale));
        text->applyFontToAllText (makeRegularFont (14.0f * scale));
    }
}

void SettingsOverlay::layOutHelpPage (int w)
{
    const int a = scaled (34.5f);
    const int b = scaled (24.5f);
    const int h = scaled (22.5f);

    helpTitleLabel.setBounds (0, 0, w, h);
    manualButton.setBounds (0, a, w, h);
    videoTutorialButton.setBounds (0, a + b, w, h);
    bugReportButton.setBounds (0, 2 * a + b, w, h);
    supportButton.setBounds (0, 2 * a + 2 * b, w, h);
}

void SettingsOverlay::layOutAboutPage (int w, int pageHeight)
{
    const int d = scaled (10.5f) + scaled (24.5f);
    const int h = scaled (22.5f);

    productNameLabel.setBounds (scaled (32.5f), 1, w - scaled (84.5f), h);
    logoButton.setBounds (0, 0, scaled (26.5f), scaled (25.5f));
    aboutTextEditor.setBounds (0, d, w, pageHeight - d + 5);
    websiteButton.setBounds (w - scaled (84.5f), 0, scaled (26.5f), h);
    facebookButton.setBounds (w - scaled (56.5f), 0, scaled (26.5f), h);
    twitterButton.setBounds (w - scaled (28.5f), 0, scaled (26.5f), h);

    aboutTextEditor.setFont (makeRegularFont (14.0f * scale));
    aboutTextEditor.applyFontToAllText (makeRegularFont (14.0f * scale));
    aboutTextEditor.setScrollBarThickness (scaled (8.5f));
}

//==============================================================================
void SettingsOverlay::buttonClicked (juce::Button* button)
{
    for (int k = 0; k < numPages; ++k)
    {
        if (button == &tabButtons[(size_t) k])
        {
            selectPage (k);
            return;
        }
    }

    // Switching a radio toggle on switches the other one off with a click of its
    // own; only the one switched on is the user's choice.
    if (button->getRadioGroupId() != 0 && ! button->getToggleState())
        return;

    auto open = [this] (const juce::String& target) { ExternalLauncher::get().open (target, *this); };

    if (button == &linearToggle || button == &velocityToggle)
    {
        sendActionMessage ("changeSettings_sliderMode");
        repaint();
    }
    else if (button == &mousePicture)
    {
        invertToggle.setToggleState (! mousePicture.getToggleState(), juce::dontSendNotification);
        sendActionMessage ("changeSettings_sliderIncrementMode");
        repaint();
    }
    else if (button == &invertToggle)
    {
        mousePicture.setToggleState (! invertToggle.getToggleState(), juce::dontSendNotification);
        sendActionMessage ("changeSettings_sliderIncrementMode");
        repaint();
    }
    else if (button == &highestQualityToggle)
    {
        sendActionMessage ("changeSettings_useHighestQualityRendering");
    }
    else if (button == &scale100Toggle || button == &scale125Toggle || button == &scale150Toggle)
    {
        sendActionMessage ("changeSettings_scale");
    }
    else if (button == &dailyCheckToggle)
    {
        sendActionMessage ("changeSettings_checkForUpdate");
        repaint();
    }
    else if (button == &checkUpdateButton)
    {
        updateStatusBox.setText ("Searching...", false);
        sendActionMessage ("infoOverlay_checkForUpdate");
    }
    else if (button == &downloadUpdateButton || button == &websiteButton)
    {
        open (WebAddresses::productPage);
    }
    else if (button == &manualButton)
    {
        open (WebAddresses::userManual);
    }
    else if (button == &videoTutorialButton)
    {
        open (WebAddresses::videoTutorial);
    }
    else if (button == &bugReportButton)
    {
        open (WebAddresses::bugReport);
    }
    else if (button == &supportButton)
    {
        open (ExternalLauncher::supportMailLink());
    }
    else if (button == &facebookButton)
    {
        open (WebAddresses::facebookPage);
    }
    else if (button == &twitterButton)
    {
        open (WebAddresses::twitterPage);
    }
    else if (button == &importButton)
    {
        importLocalData();
    }
    else if (button == &exportButton)
    {
        exportLocalData();
    }
    else if (button == &deleteLocalDataButton)
    {
        deleteLocalData();
    }
    else if (button == &revealLocalDataButton)
    {
        revealLocalData();
    }
    else if (button == &legacyPluginIdToggle)
    {
        setOnLoadFlag (legacyPluginIdToggle,
                       "AAX_useLegacyPluginID",
                       true,
                       "Legacy Plugin ID support",
                       "Please restart Pro Tools and reload the affected session.");
    }
    else if (button == &forceOldStepModeToggle)
    {
        setOnLoadFlag (forceOldStepModeToggle,
                       "AAX_stepped_force_old_behavior",
                       false,
                       "Old step mode",
                       "Please reload the affected session.");
    }
}

void SettingsOverlay::importLocalData() { localData.importData (*this); }

void SettingsOverlay::exportLocalData() { localData.exportData (*this); }

void SettingsOverlay::deleteLocalData() { localData.deleteData (*this); }

void SettingsOverlay::revealLocalData() { localData.showFolder (*this); }

void SettingsOverlay::setOnLoadFlag (juce::ToggleButton& toggle,
                                     const char* key,
                                     bool clearCache,
                                     const juce::String& subject,
                                     const juce::String& advice)
{
    const bool on = toggle.getToggleState();

    if (presetManager == nullptr || ! presetManager->setConfigValue ("on_load", key, on ? "1" : "0"))
    {
        // The file keeps the old value: so does the toggle.
        toggle.setToggleState (! on, juce::dontSendNotification);
        UserPrompts::get().showMessage (*this,
                                        "Flag not updated",
                                        subject + " could not be changed: the settings file could not be written.",
                                        "OK",
                                        nullptr);
        return;
    }

    const auto text = subject + " is now " + (on ? "active" : "inactive") + ". " + advice;
    juce::Component::SafePointer<juce::Component> safe (this);
    const auto tell = [safe, text]
    {
        if (safe != nullptr)
            UserPrompts::get().showMessage (*safe, "Flag updated", text, "OK", nullptr);
    };

    if (clearCache)
        HostCacheCleaner::get().clean (*this, [tell] (bool) { tell(); });
    else
        tell();
}

void SettingsOverlay::sliderDragStarted (juce::Slider* slider)
{
    draggedSlider = slider;
    dragStartValue = (int) slider->getValue();
}

void SettingsOverlay::sliderDragEnded (juce::Slider* slider)
{
    if (slider != draggedSlider)
        return;

    draggedSlider = nullptr;

    if ((int) slider->getValue() != dragStartValue)
        reportSlider (*slider);
}

void SettingsOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (slider != draggedSlider)
        reportSlider (*slider);
}

void SettingsOverlay::reportSlider (juce::Slider& slider)
{
    if (&slider == &sensitivitySlider)
    {
        sendActionMessage ("changeSettings_mouseSensitivity");
    }
    else if (&slider == &frameRateSlider)
    {
        if (presetManager != nullptr)
            presetManager->setConfigValue ("refreshRate", "fps", juce::String ((int) slider.getValue()));

        sendActionMessage ("changeSettings_framerate");
    }
}

//==============================================================================
void SettingsOverlay::updateStatusText (const juce::String& error)
{
    juce::String version, time;

    if (presetManager != nullptr)
    {
        presetManager->getConfigValue ("last_update_check", "version", {}, version);
        presetManager->getConfigValue ("last_update_check", "time", {}, time);
    }

    const auto status = UpdateCheck::statusFor (
        error, version, time, editor != nullptr && editor->updateAvailable, EditorClock::currentTimeMillis());
    updateStatusBox.setText (status.text, false);

    if (status.buttonsChange)
    {
        checkUpdateButton.setEnabled (status.checkEnabled);
        downloadUpdateButton.setEnabled (status.downloadEnabled);
    }
}
