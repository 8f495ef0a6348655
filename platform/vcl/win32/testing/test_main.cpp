// For window tests: the window system for the whole run, and no box of the system's own when a
// test crashes (it would wait for a click that never comes).
#include "platform/vcl/testing/test_main.h"

#include <gtest/gtest.h>

#include "platform/vcl/forms.h"

#include <windows.h>

namespace vcl::testing {

int RunWindowTests(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  TWindowSystem windowSystem(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace vcl::testing
