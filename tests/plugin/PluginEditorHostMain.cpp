// The editor host test's main: a data folder of its own for the plug-in's
// settings (HOME and XDG_CONFIG_HOME), and X errors that do not end the process.
#include "platform/XErrorHandler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

bool editorHostHasDisplay = false;

int main (int argc, char** argv)
{
    std::signal (SIGPIPE, SIG_IGN);

    char pattern[] = "/tmp/vnx-editor-host-XXXXXX";
    const char* folder = mkdtemp (pattern);
    if (folder != nullptr)
    {
        const std::string config = std::string (folder) + "/.config";
        std::filesystem::create_directories (config);
        setenv ("HOME", folder, 1);
        setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    }

    editorHostHasDisplay = guitest::prepareXServer();
    testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();

    if (folder != nullptr)
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    return result;
}
