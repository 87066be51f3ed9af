// The Linux parallel-port status turned into the PC printer status byte.
#include "platform/printers/file/lp_status.h"

#include <linux/lp.h>

#include "platform/pc_status.h"

namespace ira::platform::printers {

// LPGETSTATUS returns the port's status register as read, so the LP_P* bits sit
// where the PC byte has its bits; only the polarity of two of them differs:
//
//   LP_PBUSY   0x80  the port inverts the BUSY line: 1 = not busy  -> bit 7 copied (not busy)
//   LP_PACK    0x40  the nACK line, active low: 0 = acknowledge   -> bit 6 inverted (acknowledge)
//   LP_POUTPA  0x20  paper out, active high                       -> bit 5 copied (out of paper)
//   LP_PSELECD 0x10  selected, active high                        -> bit 4 copied (selected)
//   LP_PERRORP 0x08  the nERROR line, active low: 0 = error        -> bit 3 inverted (I/O error)
//   bits 2..0        not status lines                             -> cleared (the time-out bit
//                                                                    belongs to the PC firmware)
//
// "Busy" is thus inverted twice over: the BUSY line is high when the printer is
// busy, and both the register and the PC byte carry its inverse in bit 7. An idle,
// selected printer without error reads 0xD8 and gives 0x90.
std::uint8_t pc_status_from_lp(int lp_status) {
  constexpr int kLines = LP_PBUSY | LP_PACK | LP_POUTPA | LP_PSELECD | LP_PERRORP;
  constexpr int kActiveLow = LP_PACK | LP_PERRORP;
  static_assert(kLines == 0xF8 && kActiveLow == 0x48);
  static_assert(LP_PBUSY == kPcNotBusy && LP_PACK == kPcAcknowledge && LP_POUTPA == kPcPaperOut &&
                LP_PSELECD == kPcSelected && LP_PERRORP == kPcIoError);
  return static_cast<std::uint8_t>((lp_status & kLines) ^ kActiveLow);
}

std::string pc_status_words(std::uint8_t status) {
  if (status == kPcReady) return {};
  std::string words;
  const auto add = [&words](const char* word) {
    words += (words.empty() ? "" : ", ") + std::string(word);
  };
  if ((status & kPcNotBusy) == 0) add("busy");
  if ((status & kPcPaperOut) != 0) add("out of paper");
  if ((status & kPcSelected) == 0) add("off line (not selected)");
  if ((status & kPcIoError) != 0) add("reporting an error");
  if ((status & kPcAcknowledge) != 0) add("still acknowledging a byte");
  if ((status & kPcTimeOut) != 0) add("timed out");
  return words;
}

}  // namespace ira::platform::printers
