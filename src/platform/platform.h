#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/api.h"

// The machine the console runs on: display, keyboard, clock, printer and files.
// Everything above this layer speaks only through these interfaces. A program
// that runs elsewhere implements the five and hands a Platform to the console;
// here the terminal, the POSIX clock and files and a printer of the factory do.
IRA60_API_BEGIN
namespace ira::platform {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;
inline constexpr std::size_t kCellBytes = std::size_t{2} * kRows * kCols;  // 4000

// Every row of the screen, as a set of rows (bit r for row r).
inline constexpr std::uint32_t kAllRows = (std::uint32_t{1} << kRows) - 1;

// What the console hands the display each time the program waits.
struct Snapshot {
  std::span<const std::uint8_t, kCellBytes> cells;  // character byte, attribute byte per cell
  int cursor_row = 0;
  int cursor_col = 0;
  bool cursor_visible = true;
  std::uint8_t border = 0;  // display border colour, 0 to 15
  // The rows written since the previous snapshot (bit r for row r): the other rows
  // hold what that snapshot held.
  std::uint32_t changed_rows = kAllRows;
};

// The text display. Nothing is shown until present() is called.
class Display {
 public:
  virtual ~Display() = default;
  // True for a colour display, false for a monochrome one; fixed at start.
  virtual bool is_colour() const = 0;
  // Shows the snapshot; implementations send only what changed since the last one.
  virtual void present(const Snapshot& snapshot) = 0;
};

// Monotonic time in hundredths of a second, and the idle waits of animations.
class Clock {
 public:
  virtual ~Clock() = default;
  // Hundredths of a second since an arbitrary start; never goes backwards.
  virtual std::int64_t now_cs() = 0;
  // Lets the given time pass (an animation pause).
  virtual void idle(std::chrono::nanoseconds duration) = 0;
};

// Key codes as the console sees them (the PC codes: Enter 13, Escape 27, Up 5, ...).
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Returns the next keystroke, waiting until the clock reaches deadline_cs at most;
  // std::nullopt deadline waits without limit, a deadline already passed only polls.
  // Returns std::nullopt when no key came in time.
  virtual std::optional<int> next_key(std::optional<std::int64_t> deadline_cs) = 0;
};

// Result of handing bytes to the printer.
struct PrinterWrite {
  enum class Status { kOk, kAgain, kFailed };
  std::size_t written = 0;      // bytes accepted, from the start of the span
  Status status = Status::kOk;  // kAgain: try the rest later; kFailed: the printer failed
};

// How far ending a job has come.
enum class JobEnd { kDone, kFailed, kWorking };

// The first parallel printer: a status byte and a byte stream, grouped in jobs.
class Printer {
 public:
  virtual ~Printer() = default;
  // The PC printer status byte; exactly 0x90 means ready. Never blocks for long.
  virtual std::uint8_t status() = 0;
  // Starts a job: the bytes written until end_job() belong together.
  virtual void begin_job() {}
  // Hands bytes to the printer. May accept fewer than given.
  virtual PrinterWrite write(std::span<const std::uint8_t> bytes) = 0;
  // Ends the job (a spooler submits it here). False when that failed; calling
  // it again retries the whole job.
  virtual bool end_job() { return true; }
  // The user gave up the job after a failure: a printer that can takes back
  // what the job wrote, and its reason then tells what became of it.
  virtual void abandon_job() {}
  // Ends the job as end_job() does, waiting for the printer `wait` at most:
  // kWorking while it is still at the job (calling again goes on waiting for the
  // same job), then kDone or kFailed. A printer that ends a job at once keeps this.
  virtual JobEnd end_job_within(std::chrono::milliseconds wait) {
    static_cast<void>(wait);
    return end_job() ? JobEnd::kDone : JobEnd::kFailed;
  }
  // Why the last status() was not ready, or why a write or end_job() since then
  // failed, in plain words; empty when all was well or the printer cannot tell.
  virtual std::string not_ready_reason() { return {}; }
  // A remark on how the printer will print (a substitute font), in plain words;
  // empty when there is none.
  virtual std::string note() { return {}; }
};

// Outcome of reading a file: its bytes, or the operating system's error code.
using ReadResult = std::variant<std::vector<std::uint8_t>, int>;

// Files of the current directory.
class Files {
 public:
  virtual ~Files() = default;
  // True when something of that name exists.
  virtual bool exists(const std::string& name) = 0;
  // Opens the file for reading, reads it to its end or to `limit` bytes,
  // whichever comes first (the rest is left unread), and closes it.
  virtual ReadResult read_all(const std::string& name, std::size_t limit) = 0;
};

// The five services, owned elsewhere.
struct Platform {
  Display& display;
  Keyboard& keyboard;
  Clock& clock;
  Printer& printer;
  Files& files;
};

}  // namespace ira::platform
IRA60_API_END
