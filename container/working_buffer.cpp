// Blanking the working buffer.
#include "container/working_buffer.h"

#include <algorithm>

namespace vrx {

// Fills the slot image in two parts that meet at kHeaderSize, then the probe area, so no earlier
// disk shows through.
void ClearBuffer(BufferSpan buffer) {
  auto slot = SlotImage(buffer);
  std::fill_n(slot.begin(), kHeaderSize, std::uint8_t{0});
  std::fill(slot.begin() + kHeaderSize, slot.end(), kBlankDataByte);
  auto probe = ProbeArea(buffer);
  std::fill(probe.begin(), probe.end(), std::uint8_t{0});
}

}  // namespace vrx
