// The program's side of the printer interface: a Printer over a module's C
// functions.
#include <chrono>
#include <string>

#include "platform/printers/module/printer_abi.h"

namespace ira::platform::printers {
namespace {

class ModulePrinter final : public Printer {
 public:
  ModulePrinter(const ira60_printer_ops* ops, ira60_printer* printer)
      : ops_(ops), printer_(printer) {}
  ~ModulePrinter() override { ops_->destroy(printer_); }
  // A copy would hold the same handle and destroy it a second time.
  ModulePrinter(const ModulePrinter&) = delete;
  ModulePrinter& operator=(const ModulePrinter&) = delete;

  std::uint8_t status() override { return ops_->status(printer_); }
  void begin_job() override { ops_->begin_job(printer_); }
  PrinterWrite write(std::span<const std::uint8_t> bytes) override {
    int result = kAbiWriteFailed;
    const std::size_t written = ops_->write(printer_, bytes.data(), bytes.size(), &result);
    return {written, result == kAbiWriteOk      ? PrinterWrite::Status::kOk
                     : result == kAbiWriteAgain ? PrinterWrite::Status::kAgain
                                                : PrinterWrite::Status::kFailed};
  }
  bool end_job() override { return ops_->end_job(printer_) != 0; }
  // abandon_job() is not part of the interface: neither module printer has
  // anything to take back. A spooler job that failed is cancelled when it fails,
  // and a PDF document is left unchanged by a job that failed.
  JobEnd end_job_within(std::chrono::milliseconds wait) override {
    const int result = ops_->end_job_within(printer_, static_cast<int>(wait.count()));
    return result == kAbiJobDone      ? JobEnd::kDone
           : result == kAbiJobWorking ? JobEnd::kWorking
                                      : JobEnd::kFailed;
  }
  std::string not_ready_reason() override { return text(ops_->not_ready_reason); }
  std::string note() override { return text(ops_->note); }

 private:
  // A text the module copies out: its length first, then the text.
  std::string text(std::size_t (*copy)(ira60_printer*, char*, std::size_t)) {
    const std::size_t length = copy(printer_, nullptr, 0);
    std::string whole(length, '\0');
    // The size counts the closing NUL: for "busy" the length is 4 and 5 bytes are offered, the NUL
    // landing on the string's own terminator.
    copy(printer_, whole.data(), length + 1);
    return whole;
  }

  // Not owned; must stay valid until the destructor has called destroy through it.
  const ira60_printer_ops* ops_;
  ira60_printer* printer_;
};

}  // namespace

std::unique_ptr<Printer> adopt_module_printer(const ira60_printer_ops* ops,
                                              ira60_printer* printer) {
  // The class calls through both pointers unchecked, so null stops here.
  if (ops == nullptr || printer == nullptr) return nullptr;
  return std::make_unique<ModulePrinter>(ops, printer);
}

}  // namespace ira::platform::printers
