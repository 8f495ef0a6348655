// Inside the layer only: what the shared part asks of the window system's wing (qt/ on Linux,
// win32/ on Windows), and what a wing hands back to the shared part.
#pragma once

#include <functional>
#include <vector>

#include "platform/vcl/sysutils.h"

namespace vcl {

class TForm;

namespace wing {

// The program file's full path, then the words of the command line the toolkit left.
std::vector<WideString> CommandLine();

// Runs `call` on the window's thread from the message loop, in the order posted. Safe from any
// thread.
void PostToWindowThread(std::function<void()> call);

// Lets pending events through (repaints included).
void ProcessEvents();

// Set by the shared part: the files of a drop onto `form` (local paths, as the window system
// gave them), delivered as WM_DROPFILES through the application's handler.
void DeliverDrop(TForm& form, const std::vector<WideString>& paths);

}  // namespace wing
}  // namespace vcl
