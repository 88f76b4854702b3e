// A call run in a forked copy of the test process, for calls that might
// block for ever: the test gets an answer within a deadline either way.
#pragma once

#include <chrono>
#include <functional>

namespace veldrask::testing {

// Runs `body` in a child and returns the value it returned (as an exit
// status, 0 to 255), 128 + n when signal n ended the child, or -1 when it had
// not ended within `limit` (it is then killed).
int run_in_child(const std::function<int()>& body, std::chrono::milliseconds limit);

}  // namespace veldrask::testing
