#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace ira::platform::printers {

// A printer chosen on first use, so that nothing is asked of a spooler (and its
// library is not even loaded) unless the user prints. Every call goes to the
// printer chosen.
class LazyPrinter final : public Printer {
 public:
  explicit LazyPrinter(std::function<std::unique_ptr<Printer>()> choose)
      : choose_(std::move(choose)) {}
  std::uint8_t status() override { return get().status(); }
  void begin_job() override { get().begin_job(); }
  PrinterWrite write(std::span<const std::uint8_t> bytes) override { return get().write(bytes); }
  bool end_job() override { return get().end_job(); }
  void abandon_job() override { get().abandon_job(); }
  JobEnd end_job_within(std::chrono::milliseconds wait) override {
    return get().end_job_within(wait);
  }
  std::string not_ready_reason() override { return get().not_ready_reason(); }
  std::string note() override { return get().note(); }

 private:
  Printer& get() {
    if (!printer_) printer_ = choose_();
    return *printer_;
  }
  std::function<std::unique_ptr<Printer>()> choose_;
  std::unique_ptr<Printer> printer_;
};

}  // namespace ira::platform::printers
