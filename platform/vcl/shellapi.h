// The shell's drag and drop: a form registered with DragAcceptFiles gets WM_DROPFILES with a drop
// handle when local files are dropped on it.
//
// The message is posted, as the shell posts it: Dispatch runs just after the drop, once the drag
// has ended, through Application->HandleMessage (so not while a command runs). The handle is
// valid during Dispatch; the layer frees it afterwards unless DragFinish already did.
#pragma once

#include "platform/vcl/forms.h"

namespace vcl {

struct DropFiles;  // the dropped paths behind a drop handle
using HDROP = DropFiles*;

// Lets the form accept (or refuse) dropped files.
void DragAcceptFiles(HWND window, bool accept);
// Whether it does.
bool AcceptsDroppedFiles(HWND window);

// With index 0xFFFFFFFF: the number of dropped files. With an index and no buffer: the length of
// that name in characters, without the terminating zero. With a buffer of `size` characters:
// copies at most size - 1 characters of the name and a zero, and returns the number copied.
// Ask for the length first to get the whole name.
//
// DragQueryFileA gives the names in Windows-1250; one that Windows-1250 cannot represent has
// none: its length is 0. DragQueryFileW gives every name as it is, in UTF-16.
unsigned int DragQueryFileA(HDROP drop, unsigned int index, char* buffer, unsigned int size);
unsigned int DragQueryFileW(HDROP drop, unsigned int index, char16_t* buffer, unsigned int size);

// Releases the drop handle.
void DragFinish(HDROP drop);

}  // namespace vcl
