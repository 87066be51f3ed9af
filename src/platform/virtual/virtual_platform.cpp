/*
 * Stands in for the display, keyboard, printer and files without touching a device. The key script
 * is a queue consumed from the front, and waiting on it moves the shared clock forward instead of
 * taking real time. The printer and the files answer from settings made beforehand, so partial
 * writes, stalls, failures and changing file contents can be repeated exactly.
 */
#include "platform/virtual/virtual_platform.h"

#include <algorithm>

namespace ira::platform::virt {

void VirtualDisplay::present(const Snapshot& snapshot) {
  ++presents_;
  PresentedSnapshot f{};
  std::copy(snapshot.cells.begin(), snapshot.cells.end(), f.cells.begin());
  f.cursor_row = snapshot.cursor_row;
  f.cursor_col = snapshot.cursor_col;
  f.cursor_visible = snapshot.cursor_visible;
  f.border = snapshot.border;
  f.changed_rows = snapshot.changed_rows;
  if (recording_) snapshots_.push_back(f);
  last_ = f;
}

std::optional<int> VirtualKeyboard::poll_key() {
  ++polls_;
  if (script_.empty()) return std::nullopt;
  const auto* k = std::get_if<KeyStep>(&script_.front());
  // An idle step, an action or a key not marked while_busy stays at the front and hides the keys
  // behind it from polls.
  if (k == nullptr || !k->while_busy) return std::nullopt;
  const int code = k->code;
  script_.pop_front();
  return code;
}

std::optional<int> VirtualKeyboard::next_key(std::optional<std::int64_t> deadline_cs) {
  if (deadline_cs && *deadline_cs <= clock_.now_cs()) return poll_key();
  ++waits_;
  for (;;) {
    if (script_.empty()) {
      // With no deadline and no steps left the wait could never end, so it throws.
      if (!deadline_cs) throw ScriptEnd();
      clock_.set_cs(*deadline_cs);
      return std::nullopt;
    }
    ScriptStep& step = script_.front();
    if (auto* k = std::get_if<KeyStep>(&step)) {
      const int code = k->code;
      script_.pop_front();
      return code;
    }
    if (auto* i = std::get_if<IdleStep>(&step)) {
      const std::int64_t now = clock_.now_cs();
      // At time 100 with a deadline of 105, an idle step of 20 moves the clock to 105 and keeps 15
      // for the next call; one of 5 is used up, and the call still times out.
      if (deadline_cs && now + i->cs >= *deadline_cs) {
        i->cs -= *deadline_cs - now;
        clock_.set_cs(*deadline_cs);
        if (i->cs <= 0) script_.pop_front();
        return std::nullopt;
      }
      clock_.advance_cs(i->cs);
      script_.pop_front();
      continue;
    }
    // The action is moved out and its step removed before it runs, so it may add steps to the
    // script itself.
    ActionStep action = std::move(std::get<ActionStep>(step));
    script_.pop_front();
    action();
  }
}

VirtualKeyboard& VirtualKeyboard::type(std::string_view text, bool while_busy) {
  // Going through unsigned char keeps characters above 127 as positive codes.
  for (unsigned char c : text) script_.push_back(KeyStep{c, while_busy});
  return *this;
}

VirtualKeyboard& VirtualKeyboard::key(int code, bool while_busy) {
  script_.push_back(KeyStep{code, while_busy});
  return *this;
}

VirtualKeyboard& VirtualKeyboard::idle(std::int64_t cs) {
  script_.push_back(IdleStep{cs});
  return *this;
}

VirtualKeyboard& VirtualKeyboard::then(ActionStep action) {
  script_.push_back(std::move(action));
  return *this;
}

PrinterWrite FakePrinter::write(std::span<const std::uint8_t> bytes) {
  ++writes_;
  std::size_t n = bytes.size();
  if (chunk_ != 0) n = std::min(n, chunk_);
  PrinterWrite result;
  result.status = n < bytes.size() ? PrinterWrite::Status::kAgain : PrinterWrite::Status::kOk;
  // With 8 bytes accepted, 5 offered and a stall at 10, this call takes 2. Later calls take none,
  // and only those count down stall_calls_.
  if (stall_index_ && *stall_index_ < bytes_.size() + n) {
    n = *stall_index_ > bytes_.size() ? *stall_index_ - bytes_.size() : 0;
    result.status = PrinterWrite::Status::kAgain;
    if (n == 0 && stall_calls_ > 0 && --stall_calls_ == 0) stall_index_.reset();
  }
  // Tested after the stall with n already cut, so a failure point beyond the stall is not reached
  // yet. Bytes before the failure point are still accepted and reported in written.
  if (fail_index_ && fail_times_ > 0 && *fail_index_ < bytes_.size() + n) {
    n = *fail_index_ > bytes_.size() ? *fail_index_ - bytes_.size() : 0;
    --fail_times_;
    ++failures_;
    result.status = PrinterWrite::Status::kFailed;
  }
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  result.written = n;
  return result;
}

ReadResult MemoryFiles::read_all(const std::string& name, std::size_t limit) {
  ++reads_;
  auto it = files_.find(name);
  if (it == files_.end() || it->second.empty()) return ReadResult{2};  // no such file
  std::size_t& i = next_[name];
  ReadResult r = it->second[std::min(i, it->second.size() - 1)];
  ++i;
  // Only the copy is cut to the limit; the stored result stays whole for later reads.
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&r); bytes && bytes->size() > limit) {
    bytes->resize(limit);
  }
  return r;
}

}  // namespace ira::platform::virt
