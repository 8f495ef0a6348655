// For window tests: the test program's main, with the window system as tests need it (no
// display of its own unless one is asked for; Qt's offscreen platform on Linux).
#pragma once

namespace vcl::testing {

// Starts the window system, runs every GoogleTest test, and returns RUN_ALL_TESTS's result.
int RunWindowTests(int argc, char** argv);

}  // namespace vcl::testing
