// Test main of the window's tests: the window system as tests need it (see test_main.h).
#include "platform/vcl/testing/test_main.h"

int main(int argc, char** argv) {
  return vcl::testing::RunWindowTests(argc, argv);
}
