// Built with the editor tests, which the ThreadSanitizer run already covers.
#include "platform/GuiTestSupport.h"
#include "controls/SharedFonts.h"

#include <atomic>
#include <thread>

namespace
{
class SharedFontsTest : public guitest::GuiTest
{
};
} // namespace

TEST_F (SharedFontsTest, ManyThreadsGetOneInstance)
{
    // Drops an instance left by an earlier test, so that the threads really compete to create it.
    SharedFonts::deleteInstance();

    std::atomic<bool> go { false };
    // Sized before the threads start, and each thread writes only its own slot, so no lock is
    // needed; the slots are read after the joins.
    std::vector<SharedFonts*> seen (4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back (
            [&, i]
            {
                while (! go.load())
                    std::this_thread::yield();
                seen[i] = SharedFonts::getInstance();
            });

    go = true;
    for (auto& t : threads)
        t.join();

    for (auto* instance : seen)
        EXPECT_EQ (instance, seen.front());
    EXPECT_NE (seen.front(), nullptr);
}
