// windows.h for a file that sees the window's WinMain too (Unit1.h): the system's headers declare
// an entry point of that name with the arguments of a program's start, renamed here. Include it
// after the window's headers, whose names (MB_OK, VK_RETURN) the system's macros would take.
#pragma once

#define WinMain SystemWinMain
#include <windows.h>
#undef WinMain
