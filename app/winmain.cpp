// The program's entry: one window, the message loop, and the last catch for start-up failures.
#include "app/Unit1.h"

using namespace vcl;

int WinMain() {
  try {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const Exception& e) {
    Application->ShowException(e);
  } catch (...) {
    Application->ShowException(Exception(""));
  }
  return 0;
}
