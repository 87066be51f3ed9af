#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/pc_status.h"
#include "platform/platform.h"

// An in-memory machine for tests: a display that records what it was shown, a
// keyboard fed from a script, a clock that moves only when the program waits, a
// printer with a settable status and failure point, and files held in memory.
namespace ira::platform::virt {

// Thrown by the keyboard when the program waits for a key and the script is over.
class ScriptEnd : public std::runtime_error {
 public:
  ScriptEnd() : std::runtime_error("the key script ran out") {}
};

class VirtualClock final : public Clock {
 public:
  std::int64_t now_cs() override { return elapsed_.count() / 10'000'000; }
  void idle(std::chrono::nanoseconds duration) override {
    elapsed_ += duration;
    ++idle_calls_;
  }
  void advance_cs(std::int64_t cs) { elapsed_ += std::chrono::milliseconds(10 * cs); }
  void set_cs(std::int64_t cs) { elapsed_ = std::chrono::milliseconds(10 * cs); }
  int idle_calls() const { return idle_calls_; }
  // The time since the start: idle waits, advances and key-script idle steps.
  std::chrono::nanoseconds elapsed() const { return elapsed_; }

 private:
  std::chrono::nanoseconds elapsed_{0};
  int idle_calls_ = 0;
};

struct PresentedSnapshot {
  std::array<std::uint8_t, kCellBytes> cells;
  int cursor_row, cursor_col;
  bool cursor_visible;
  std::uint8_t border;
  std::uint32_t changed_rows;  // as the console named them
};

class VirtualDisplay final : public Display {
 public:
  explicit VirtualDisplay(bool colour = true) : colour_(colour) {}
  bool is_colour() const override { return colour_; }
  void present(const Snapshot& snapshot) override;

  int presents() const { return presents_; }
  // The snapshots shown, when recording is on (it is off by default).
  void set_recording(bool on) { recording_ = on; }
  const std::vector<PresentedSnapshot>& snapshots() const { return snapshots_; }
  const std::optional<PresentedSnapshot>& last() const { return last_; }

 private:
  bool colour_;
  bool recording_ = false;
  int presents_ = 0;
  std::vector<PresentedSnapshot> snapshots_;
  std::optional<PresentedSnapshot> last_;
};

// One step of a key script.
struct KeyStep {
  int code;
  bool while_busy = false;  // typed while the program computes: polls take it too
};
struct IdleStep {
  std::int64_t cs;  // hundredths of a second in which nothing is typed
};
using ActionStep = std::function<void()>;  // runs when the program waits and reaches it
using ScriptStep = std::variant<KeyStep, IdleStep, ActionStep>;

class VirtualKeyboard final : public Keyboard {
 public:
  explicit VirtualKeyboard(VirtualClock& clock) : clock_(clock) {}
  std::optional<int> next_key(std::optional<std::int64_t> deadline_cs) override;

  // Adds keys; plain characters of the text, or codes.
  VirtualKeyboard& type(std::string_view text, bool while_busy = false);
  VirtualKeyboard& key(int code, bool while_busy = false);
  VirtualKeyboard& idle(std::int64_t cs);
  VirtualKeyboard& then(ActionStep action);

  bool script_done() const { return script_.empty(); }
  // Waits (calls that could block) since the start; fuzzing bounds runs with it.
  std::int64_t waits() const { return waits_; }
  // Looks at the keyboard that could not block (a deadline already passed).
  std::int64_t polls() const { return polls_; }

 private:
  // A look that may not wait: only a key typed while the program computes.
  std::optional<int> poll_key();

  VirtualClock& clock_;
  std::deque<ScriptStep> script_;
  std::int64_t waits_ = 0;
  std::int64_t polls_ = 0;
};

class FakePrinter final : public Printer {
 public:
  std::uint8_t status() override {
    ++status_queries_;
    return status_;
  }
  void begin_job() override { ++jobs_begun_; }
  PrinterWrite write(std::span<const std::uint8_t> bytes) override;
  bool end_job() override {
    ++jobs_ended_;
    return true;
  }

  void set_status(std::uint8_t s) { status_ = s; }
  // The next `times` writes that reach byte number `index` (counted over all bytes
  // accepted) fail there.
  void fail_at(std::size_t index, int times = 1) {
    fail_index_ = index;
    fail_times_ = times;
  }
  // Accept at most n bytes a call (0: no limit), answering "again" for the rest.
  void set_chunk(std::size_t n) { chunk_ = n; }
  // Once byte number `index` is reached, the next `calls` writes take nothing and
  // answer "again"; a negative count stalls until resume().
  void stall_at(std::size_t index, int calls = -1) {
    stall_index_ = index;
    stall_calls_ = calls;
  }
  // Ends a stall: the printer takes bytes again.
  void resume() { stall_index_.reset(); }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::string text() const { return {bytes_.begin(), bytes_.end()}; }
  int failures() const { return failures_; }
  int jobs_begun() const { return jobs_begun_; }
  int jobs_ended() const { return jobs_ended_; }
  int status_queries() const { return status_queries_; }
  // Calls of write() since the start.
  int writes() const { return writes_; }

 private:
  std::uint8_t status_ = kPcReady;
  std::vector<std::uint8_t> bytes_;
  std::optional<std::size_t> fail_index_;
  int fail_times_ = 0;
  int failures_ = 0;
  std::size_t chunk_ = 0;
  std::optional<std::size_t> stall_index_;
  int stall_calls_ = 0;
  int jobs_begun_ = 0, jobs_ended_ = 0, status_queries_ = 0, writes_ = 0;
};

class MemoryFiles final : public Files {
 public:
  bool exists(const std::string& name) override { return files_.count(name) != 0; }
  ReadResult read_all(const std::string& name, std::size_t limit) override;

  // A file with these bytes.
  void put(const std::string& name, std::vector<std::uint8_t> bytes) {
    files_[name] = {ReadResult{std::move(bytes)}};
  }
  // A file that exists; each read gives the next result, the last one repeating.
  void put_results(const std::string& name, std::vector<ReadResult> results) {
    files_[name] = std::move(results);
  }
  // The file is gone.
  void remove(const std::string& name) { files_.erase(name); }
  int reads() const { return reads_; }

 private:
  std::map<std::string, std::vector<ReadResult>> files_;
  std::map<std::string, std::size_t> next_;
  int reads_ = 0;
};

// All five, wired together.
class VirtualPlatform {
 public:
  explicit VirtualPlatform(bool colour = true)
      : display(colour), keyboard(clock), services{display, keyboard, clock, printer, files} {}
  VirtualPlatform(const VirtualPlatform&) = delete;
  VirtualPlatform& operator=(const VirtualPlatform&) = delete;

  VirtualClock clock;
  VirtualDisplay display;
  VirtualKeyboard keyboard;
  FakePrinter printer;
  MemoryFiles files;
  Platform services;
};

}  // namespace ira::platform::virt
