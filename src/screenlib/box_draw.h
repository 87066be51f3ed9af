#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/value.h"
#include "platform/api.h"

// The box drawers: XBXX (exploding from the centre) and BXX (at once), with the
// rectangle fill, the explosion, its pause and the drop shadow they are made of.
// They write straight into the cell buffer and touch neither the colour string nor
// the cursor nor the output routing.
IRA60_API_BEGIN
namespace ira::screenlib {

// Length of one explosion pause pass. The printer message box (rows 8..14, columns
// 21..57) has half-height 3 and half-width 18: after widening it takes 3 rings,
// each followed by ceil(50 / 5) = 10 passes, 30 passes in all; 100 ms / 30 passes
// = 3.333 ms a pass, so the box opens in about 0.1 s.
inline constexpr std::chrono::nanoseconds kExplosionPass{3'333'333};

// A rectangle of rows top..bottom and columns left..right.
struct Rect {
  int top, left, bottom, right;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The box rectangle moved into the screen as XBXX corrects it: a top or left off
// the screen becomes 0, a bottom or right off the screen or before the top or left
// becomes the last row or column. A box within the screen is unchanged.
Rect within_screen(Rect box);

// Shadow positions, as on a numeric keypad; any other value means no shadow.
inline constexpr int kShadowLowerLeft = 1, kShadowLowerRight = 3, kShadowUpperLeft = 7,
                     kShadowUpperRight = 9;

// Sets the attribute of every on-screen cell of the rectangle, row by row, and its
// character too unless `ch` is code 0. An inverted rectangle paints nothing.
void fill_rectangle(console::Console& console, int top, int left, int bottom, int right,
                    std::uint8_t attribute, std::uint8_t ch);

// Paints the rectangle from its centre outward, pausing after each ring.
void explode(console::Console& console, int top, int left, int bottom, int right,
             std::uint8_t attribute, int delay, std::uint8_t fill);

// The explosion pause: ceil(delay / 5) passes, none for a delay of 0 or less.
void explosion_pause(console::Console& console, int delay);

// Gives the shadow cells of the box toward `position` the shadow attribute, keeping
// their characters; cells off the screen are left out.
void paint_shadow(console::Console& console, int top, int left, int bottom, int right, int position,
                  std::uint8_t shadow_attribute);

// Paints a framed box with the explosion, then its frame, then its shadow. The
// rectangle is corrected into the screen first.
void XBXX(console::Console& console, int top, int left, int bottom, int right, int attribute,
          int position, int shadow_attribute, std::string_view frame, int delay);
// XBXX with the system's values: numbers taken whole (a non-number counts as 0), a
// frame that is not a text draws the default frame.
void XBXX(console::Console& console, const console::Value& top, const console::Value& left,
          const console::Value& bottom, const console::Value& right,
          const console::Value& attribute, const console::Value& position,
          const console::Value& shadow_attribute, const console::Value& frame,
          const console::Value& delay);

// Paints a framed box at once, then its shadow. The rectangle is used as given;
// cells that fall outside the screen are not written (the box is clipped).
void BXX(console::Console& console, int top, int left, int bottom, int right, int attribute,
         int position, int shadow_attribute, std::string_view frame);
// BXX with the system's values, read as for XBXX.
void BXX(console::Console& console, const console::Value& top, const console::Value& left,
         const console::Value& bottom, const console::Value& right, const console::Value& attribute,
         const console::Value& position, const console::Value& shadow_attribute,
         const console::Value& frame);

}  // namespace ira::screenlib
IRA60_API_END
