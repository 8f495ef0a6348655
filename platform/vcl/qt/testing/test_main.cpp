// For window tests: Qt's offscreen platform unless QT_QPA_PLATFORM names another, one
// QApplication for the whole run.
#include "platform/vcl/testing/test_main.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/vcl/forms.h"

namespace vcl::testing {

int RunWindowTests(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TWindowSystem windowSystem(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace vcl::testing
