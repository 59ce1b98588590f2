// Linked into JUCE's LV2 manifest helper: points HOME and XDG_CONFIG_HOME at a
// scratch folder before the helper loads the plug-in, so that the instance it
// makes writes its settings files there.
#include <cstdlib>

namespace
{
const bool scratchHomeSet = []
{
    ::setenv ("HOME", VNX_LV2_HELPER_HOME, 1);
    ::setenv ("XDG_CONFIG_HOME", VNX_LV2_HELPER_HOME "/.config", 1);
    return true;
}();
} // namespace
