// The table of printer kinds: every kind is reached by its forms, its typos are
// caught, and the manual page lists what the table holds.
#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/printers/lazy_printer.h"
#include "platform/printers/printer_factory.h"

namespace ira::platform::printers {
namespace {

// A value of each form of `kind`, its placeholder ("QUEUE") filled in.
std::vector<std::string> values_of(const PrinterKind& kind) {
  std::vector<std::string> values;
  for (const std::string_view form : kind.forms) {
    // An empty form gives no value to try, so it is passed over here as in the manual page test.
    if (form.empty()) continue;
    const std::size_t colon = form.find(':');
    // "cups-raw:QUEUE" becomes "cups-raw:Q", while a form without a colon, such as "cups", is
    // already a value.
    values.push_back(colon == std::string_view::npos ? std::string(form)
                                                     : std::string(form.substr(0, colon)) + ":Q");
  }
  return values;
}

std::string upper(std::string text) {
  // The cast to unsigned char matters because toupper() is undefined for a negative char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(PrinterKinds, EveryFormInAnyCaseNamesItsKindAndAOneLetterTypoNamesTheKeyword) {
  int keywords = 0;
  for (const PrinterKind& kind : printer_kinds()) {
    // The kind without a keyword is the one that plain paths fall to, as the last check shows; it
    // has no keyword to misspell.
    if (kind.keyword.empty()) continue;
    ++keywords;
    SCOPED_TRACE(std::string(kind.keyword));
    for (const std::string& value : values_of(kind)) {
      // Addresses are compared, so printer_kind() has to return the table's own entry and not an
      // equal copy.
      EXPECT_EQ(&printer_kind(value), &kind) << value;
      EXPECT_EQ(&printer_kind(upper(value)), &kind) << upper(value);
    }
    // The keyword less its last letter: one typo away from it alone.
    const std::string typo(kind.keyword.substr(0, kind.keyword.size() - 1));
    // "cups-raw" gives "cups-ra", "cups" gives "cup" and "pdf" gives "pd". The lookup itself knows
    // no typos and answers with the keywordless kind; it is choose_printer() that refuses the
    // value, and its hint keeps what follows the colon.
    EXPECT_TRUE(printer_kind(typo).keyword.empty()) << typo;
    const PrinterChoice choice = choose_printer(typo + ":x");
    EXPECT_EQ(choice.printer->not_ready_reason(),
              "\"" + typo + ":x\" is no printer: did you mean " + std::string(kind.keyword) +
                  ":x? (./" + typo + ":x for a file of that name)");
  }
  // The count shows that the loop above did not pass by skipping entries; a new keyword has to be
  // added here too.
  EXPECT_EQ(keywords, 3) << "cups, cups-raw and pdf";
  EXPECT_TRUE(printer_kind("report.txt").keyword.empty());
}

TEST(PrinterKinds, TheHelpListJoinsEveryFormOfEveryKindInTheTablesOrder) {
  EXPECT_EQ(printer_forms_text(),
            "a file or device path, cups, cups:QUEUE, cups-raw, cups-raw:QUEUE, pdf or pdf:PATH");
}

// The manual page's entry for IRA60_PRINTER: from its tag to the next one.
std::string manual_entry() {
  std::ifstream in(IRA60_MAN_PAGE);
  std::stringstream page;
  page << in.rdbuf();
  const std::string text = page.str();
  const std::size_t start = text.find("\n.TP\n.B IRA60_PRINTER\n");
  if (start == std::string::npos) return {};
  // Searching from start + 1 steps over the .TP that opens this entry. The final + 1 keeps the
  // newline before the next .TP, so that the entry's last line still ends in one, as the search
  // for whole lines needs.
  return text.substr(start, text.find("\n.TP\n", start + 1) - start + 1);
}

// A form as the manual page sets it: the keyword bold, a placeholder italic in
// lower case ("cups-raw:QUEUE" is ".BI cups\-raw: queue").
std::string troff_form(std::string_view form) {
  std::string set;
  const std::size_t colon = form.find(':');
  // The colon stays with the bold keyword, and without one the whole form is taken. Each hyphen
  // gets a backslash, as the page writes it.
  for (const char c : form.substr(0, colon == std::string_view::npos ? form.size() : colon + 1)) {
    if (c == '-') set += '\\';
    set += c;
  }
  if (colon == std::string_view::npos) return ".B " + set;
  std::string placeholder(form.substr(colon + 1));
  for (char& c : placeholder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ".BI " + set + " " + placeholder;
}

TEST(PrinterKinds, TheManualPageListsEveryFormOfEveryKeyword) {
  const std::string entry = manual_entry();
  ASSERT_FALSE(entry.empty()) << "no IRA60_PRINTER entry in " << IRA60_MAN_PAGE;
  for (const PrinterKind& kind : printer_kinds()) {
    if (kind.keyword.empty()) continue;
    for (const std::string_view form : kind.forms) {
      if (form.empty()) continue;
      // The newlines on both sides make this a match of a whole line: without them ".B cups" would
      // be found inside ".B cups\-raw" and a missing entry would go unnoticed.
      EXPECT_NE(entry.find("\n" + troff_form(form) + "\n"), std::string::npos)
          << IRA60_MAN_PAGE << " lacks " << troff_form(form);
    }
  }
}

// Answers every call with its name, so that each forwarded call shows.
class NamedCallsPrinter final : public Printer {
 public:
  // The list belongs to the caller and must outlive the printer; that lets the test read it while
  // LazyPrinter owns the printer.
  explicit NamedCallsPrinter(std::vector<std::string>& calls) : calls_(calls) {}
  std::uint8_t status() override { return called("status", 0x18); }
  void begin_job() override { calls_.emplace_back("begin_job"); }
  PrinterWrite write(std::span<const std::uint8_t> bytes) override {
    // One byte fewer than offered, so a partial write must come back unaltered: two bytes give 1
    // and kAgain. The span must not be empty, since the size is unsigned.
    return called("write", PrinterWrite{bytes.size() - 1, PrinterWrite::Status::kAgain});
  }
  bool end_job() override { return called("end_job", false); }
  void abandon_job() override { calls_.emplace_back("abandon_job"); }
  JobEnd end_job_within(std::chrono::milliseconds) override {
    return called("end_job_within", JobEnd::kWorking);
  }
  std::string not_ready_reason() override { return called("not_ready_reason", std::string("r")); }
  std::string note() override { return called("note", std::string("n")); }

 private:
  // Notes the name before handing back the answer; the methods that return nothing add their names
  // directly.
  template <typename T>
  T called(const char* name, T answer) {
    calls_.emplace_back(name);
    return answer;
  }
  std::vector<std::string>& calls_;
};

TEST(LazyPrinter, ChoosesOnFirstUseAndForwardsEveryCall) {
  std::vector<std::string> calls;
  int chosen = 0;
  LazyPrinter printer([&] {
    ++chosen;
    return std::make_unique<NamedCallsPrinter>(calls);
  });
  // Building the LazyPrinter must not run the function yet; the note() call below is the first
  // use, and even that has to choose the printer.
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(printer.note(), "n");
  EXPECT_EQ(printer.status(), 0x18);
  printer.begin_job();
  const std::uint8_t two[] = {'a', 'b'};
  const PrinterWrite written = printer.write(two);
  EXPECT_EQ(written.written, 1u);
  EXPECT_EQ(written.status, PrinterWrite::Status::kAgain);
  EXPECT_FALSE(printer.end_job());
  printer.abandon_job();
  EXPECT_EQ(printer.end_job_within(std::chrono::milliseconds(1)), JobEnd::kWorking);
  EXPECT_EQ(printer.not_ready_reason(), "r");
  // Eight calls were made by now, and all of them went to the one printer chosen at the first.
  EXPECT_EQ(chosen, 1);
  // Comparing the whole list catches a call that was dropped, doubled or passed to the wrong
  // method, such as end_job_within() going through end_job().
  EXPECT_EQ(calls, (std::vector<std::string>{"note", "status", "begin_job", "write", "end_job",
                                             "abandon_job", "end_job_within", "not_ready_reason"}));
}

}  // namespace
}  // namespace ira::platform::printers
