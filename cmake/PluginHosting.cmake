# JUCE's VST3 and LV2 hosting for the test host and the peer benchmark, compiled
# once (the project's JUCE library is built without plug-in hosting).
include_guard(GLOBAL)

add_library(vnx_plugin_hosting STATIC
    ${CMAKE_SOURCE_DIR}/tests/plugin/HostingFormats.cpp
    ${CMAKE_SOURCE_DIR}/tests/plugin/HostingLv2Libs.cpp)
target_link_libraries(vnx_plugin_hosting PUBLIC vnx_juce)
target_compile_definitions(vnx_plugin_hosting PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
target_include_directories(vnx_plugin_hosting SYSTEM PRIVATE
    ${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK)
target_compile_options(vnx_plugin_hosting PRIVATE -w)
