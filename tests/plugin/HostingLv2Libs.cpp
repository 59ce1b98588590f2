// lilv, serd, sord and sratom for JUCE's LV2 hosting (test host only).
#include <juce_audio_processors/juce_audio_processors_lv2_libs.cpp>
