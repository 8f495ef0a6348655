// Blanking the working buffer.
#pragma once

#include "container/layout.h"

namespace vrx {

// Leaves a blank virtual disk in the slot image (header zero, disk area 0xE5) and a zero probe
// area; the spare bytes are not touched.
void ClearBuffer(BufferSpan buffer);

}  // namespace vrx
