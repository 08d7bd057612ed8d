#pragma once

// Every test starts from the same process state, whatever ran before it in the same
// process: empty settings with no failed write, an empty secret store and cookie jar, no session copy of the
// token, the desktop's own notifier, nothing published to the views, no stand-in tools or
// installer seams, the client pointed at a closed loopback port, and no files left in the
// test home's download folders or Trash. Installed by the test main for every executable.

#include <gtest/gtest.h>

namespace cleanstate {

// Puts the process back into its starting state.
void reset();

// Calls reset() before each test.
class Listener final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { reset(); }
};

} // namespace cleanstate
