// A program whose audio library cannot be opened: built with the binding
// pointed at a file that is not there.

#include "platform/bass/bass.h"

#include <gtest/gtest.h>

using namespace bass;

namespace {

// The first call ends the program with the runtime's fatal error, which names
// the library's file and the call, as for any library bound by name.
TEST(BassBinding, MissingLibraryIsTheRuntimesFatalErrorAtTheFirstCall)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    prepare_in_background();
    EXPECT_EXIT(BASS_GetVersion(), testing::ExitedWithCode(255), "liblantong_bass\\.so.*BASS_GetVersion");
    EXPECT_EXIT(BASS_Init(-1, 44100, 0, 0, nullptr), testing::ExitedWithCode(255), "liblantong_bass\\.so.*BASS_Init");
}

}
