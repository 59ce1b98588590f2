/*
 * Builds the seven-parameter manager and the XML helper that the state tests share.
 * makeSmallManager fills every index, then gives a default snap list to each parameter that has no
 * steps, and lets the manager name and fill its records last. Tests address parameters and record
 * values by these index numbers, so changing the order here changes what they check.
 */
#pragma once

#include "TestSupport.h"
#include "params/ParamManager.h"

#include <memory>

// A small product-like list: one parameter of each kind that matters to state
// elements (inverted, special texts, choices, log law, alternative id, notStored,
// notRecalled).
inline std::unique_ptr<ParamManager> makeSmallManager()
{
    auto m = std::make_unique<ParamManager> (7);
    m->setParam (0,
                 std::make_unique<Parameter> ("gainParam", "Gain", "dB", 1, "", Parameter::inverted, -50.0, 0.0, 0.0));
    m->setParam (1, std::make_unique<Parameter> ("crestParam", "Crest", "dB", 1, "Peak|RMS", 0, -6.0, 16.0, 3.0));
    m->setParam (2,
                 std::make_unique<DiscreteParameter> (
                     "typeParam", "Type", "", 0, 4, 2, "Shelf A|Shelf B|Bell A|Bell B|EL Curve", 0));
    m->setParam (3, std::make_unique<FrequencyParameter> ("freqParam", "Freq", "", 50.0, 10000.0, 1000.0));
    // The bar separates the id that is written from an alternative one that is still read.
    m->setParam (4, std::make_unique<BooleanParameter> ("yinParam|oldYin", "Yin", "", 0, "Off|On", 0, 0.0, 1.0, 0.0));
    m->setParam (5,
                 std::make_unique<BooleanParameter> (
                     "hiddenParam", "Hidden", "", 0, "Off|On", Parameter::notStored, 0.0, 1.0, 0.0));
    m->setParam (6,
                 std::make_unique<DiscreteParameter> (
                     "qualityParam", "Quality", "", 0, 3, 1, "Eco|Precise|Insane|Live", Parameter::notRecalled));

    for (int i = 0; i < m->size(); ++i)
        if (m->getParam (i).getNumSteps() == 0)
            m->getParam (i).buildDefaultSnapList();

    m->nameAndFillRecords();
    return m;
}

// Gives null for text that is not well-formed XML.
inline std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text) { return juce::XmlDocument::parse (text); }
