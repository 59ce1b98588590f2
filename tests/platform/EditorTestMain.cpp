// The main of every GUI test program: X errors must not end the process (JUCE installs
// its own handler only inside a JUCEApplication).
#include "platform/XErrorHandler.h"

#include <gtest/gtest.h>

#include <csignal>

bool editorTestsHaveDisplay = false;

int main (int argc, char** argv)
{
    // The loopback server writes to clients that may have hung up.
    std::signal (SIGPIPE, SIG_IGN);
    editorTestsHaveDisplay = guitest::prepareXServer();
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
