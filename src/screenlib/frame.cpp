/*
 * Copies a frame string into nine bytes, so that character codes above 127 stay positive.
 */
#include "screenlib/frame.h"

namespace ira::screenlib {

FrameChars::FrameChars(std::string_view frame) {
  if (frame.empty()) frame = kDefaultFrame;
  for (std::size_t i = 0; i < chars_.size() && i < frame.size(); ++i)
    chars_[i] = static_cast<std::uint8_t>(frame[i]);
}

}  // namespace ira::screenlib
