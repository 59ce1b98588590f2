// JUCE's VST3 and LV2 hosting, compiled for the test host alone: the project's
// JUCE library is built without plug-in hosting, so this unit brings the two
// format implementations (and the LV2 support libraries' unit brings lilv).
#define JUCE_CORE_INCLUDE_OBJC_HELPERS 1
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#define JUCE_GUI_BASICS_INCLUDE_SCOPED_THREAD_DPI_AWARENESS_SETTER 1
#define JUCE_GRAPHICS_INCLUDE_COREGRAPHICS_HELPERS 1

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>
#undef KeyPress

#include <juce_audio_processors/utilities/juce_FlagCache.h>

namespace juce
{
// As in the module's own unit: runs the callback on the message thread and waits.
template <typename Callback>
void callOnMessageThread (Callback&& callback)
{
    if (MessageManager::getInstance()->existsAndIsLockedByCurrentThread())
    {
        callback();
        return;
    }

    WaitableEvent completionEvent;
    MessageManager::callAsync (
        [&callback, &completionEvent]
        {
            callback();
            completionEvent.signal();
        });
    completionEvent.wait();
}
} // namespace juce

#include <juce_audio_processors/format_types/juce_VST3PluginFormat.cpp>
#include <juce_audio_processors/format_types/juce_LV2PluginFormat.cpp>
