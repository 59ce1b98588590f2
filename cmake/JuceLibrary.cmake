# The JUCE modules compiled once into one static library that every library,
# test and benchmark of the project links (an INTERFACE module target would
# recompile them for each consumer).
add_library(vnx_juce STATIC)

target_link_libraries(vnx_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_audio_basics
        juce::juce_audio_processors
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions(vnx_juce
    PUBLIC
        JUCE_USE_CURL=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_STANDALONE_APPLICATION=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)

# Consumers see the modules' include paths and definitions, but not their sources.
target_include_directories(vnx_juce
    INTERFACE $<TARGET_PROPERTY:vnx_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(vnx_juce
    INTERFACE $<TARGET_PROPERTY:vnx_juce,COMPILE_DEFINITIONS>)

# juce_core's URL code needs curl; Debian's JUCE uses the system png, jpeg and zlib.
target_link_libraries(vnx_juce
    PUBLIC
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        z)

set_target_properties(vnx_juce PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

# JUCE's own sources are not ours to fix: keep their warnings out of the build log.
target_compile_options(vnx_juce PRIVATE -w)
