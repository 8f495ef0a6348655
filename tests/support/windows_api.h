// <windows.h> for the tests, less its macros that rename functions of ours: several test files
// are compiled as one unit, and a macro defined by one would reach the next.
#pragma once

#include <windows.h>

// winuser.h maps LoadImage to LoadImageA; diskimage::LoadImage is the image reader.
#undef LoadImage
