// Reading the command line.
#include "main/command_line.h"

#include <getopt.h>

#include <set>

#include "main/field_value.h"
#include "main/texts.h"
#include "platform/printers/printer_factory.h"

namespace ira::main {

// kHelp repeats these lines at its start, so a change to the options belongs in both texts.
const std::string_view kUsage =
    "Usage: ira60 [--printer PRINTER]\n"
    "       ira60 --check-printer [--printer PRINTER]\n"
    "       ira60 --rate R --age A [--contribution C] [--single-deposit]\n"
    "             [--report | --table csv|json] [--chart FILE]\n"
    "       ira60 --rate R --age A [--contribution C] [--single-deposit] --print\n"
    "             [--printer PRINTER] [--chart FILE]\n"
    "       ira60 --help | --version\n";

namespace {

// The help up to the --printer option, whose list of printers comes from the
// printer kinds, and from the list's remark on.
constexpr std::string_view kHelpHead =
    "Usage: ira60 [--printer PRINTER]\n"
    "       ira60 --check-printer [--printer PRINTER]\n"
    "       ira60 --rate R --age A [--contribution C] [--single-deposit]\n"
    "             [--report | --table csv|json] [--chart FILE]\n"
    "       ira60 --rate R --age A [--contribution C] [--single-deposit] --print\n"
    "             [--printer PRINTER] [--chart FILE]\n"
    "       ira60 --help | --version\n"
    "\n"
    "Projects a retirement account to age 60: a deposit on the first day of every\n"
    "year, interest compounded monthly. Without options the calculator runs on the\n"
    "terminal's 80 x 25 screen; P there prints the report.\n"
    "\n"
    "Options:\n";
constexpr std::string_view kHelpPrinterOption = "  --printer PRINTER   ";
constexpr std::string_view kHelpPrinterIntro = "print to PRINTER, over IRA60_PRINTER: ";
constexpr std::string_view kHelpTail =
    "                      (keywords in any case; another name without a \"/\" is a\n"
    "                      file in the current directory)\n"
    "  --check-printer     tell which printer is chosen and why, and whether it is\n"
    "                      ready (and if not, why not); exit status 0 when ready\n"
    "  --rate R            yearly interest rate in per cent, as the rate field holds\n"
    "                      it (up to 2 digits, 1 decimal: 8.0, 10, -0.5)\n"
    "  --age A             starting age in whole years (up to 2 digits)\n"
    "  --contribution C    yearly contribution in dollars (up to 5 digits, 2000 or\n"
    "                      2,000 as the screen shows it; 2000 when left out; 0\n"
    "                      switches to --single-deposit, as on the screen)\n"
    "  --single-deposit    deposit the contribution once, in the first year only\n"
    "  --report            write the printed report to standard output instead of\n"
    "                      the total\n"
    "  --print             print the report to the printer instead, without the\n"
    "                      screen; exit status 1 with the reason when it was not\n"
    "                      printed whole\n"
    "  --table csv|json    write the report's yearly rows instead of the total: CSV\n"
    "                      (age,invested,total; CR LF line ends) or a JSON object\n"
    "  --chart FILE        also draw the projection as a picture, by FILE's extension\n"
    "                      .png (800 x 500 pixels), .svg or .pdf\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "With --rate and --age the projected total is printed as a plain number with two\n"
    "decimals, and the screen is not used. Each option may be given once.\n"
    "\n"
    "Exit status: 0 success (for --check-printer: ready), 1 printer not ready or\n"
    "output failed, 2 wrong command line; 141 (as by SIGPIPE) when the reader of\n"
    "standard output has gone.\n";

// The widest line of the help, and where an option's text starts.
constexpr std::size_t kHelpWidth = 82;
constexpr std::size_t kHelpIndent = 22;

// `text` after `first` (the option's name), broken between words onto lines of
// at most kHelpWidth, the lines after the first indented to kHelpIndent.
std::string wrapped(std::string_view first, std::string_view text) {
  std::string out(first);
  std::size_t column = first.size();
  bool line_start = true;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    if (!line_start && column + 1 + word.size() > kHelpWidth) {
      out += "\n" + std::string(kHelpIndent, ' ');
      column = kHelpIndent;
      line_start = true;
    }
    if (!line_start) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_start = false;
  }
  return out + "\n";
}

// The ids start at 256, above every character code, so they cannot collide with 'h', 'V', or the
// ':' and '?' that getopt_long returns for errors.
enum OptionId {
  kPrinter = 256,
  kCheckPrinter,
  kRate,
  kAge,
  kContribution,
  kSingleDeposit,
  kReport,
  kPrint,
  kTable,
  kChart,
};

// With a null flag pointer getopt_long returns the last member, which take_option switches on. The
// entry of zeros ends the table and must stay last.
constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"printer", required_argument, nullptr, kPrinter},
    {"check-printer", no_argument, nullptr, kCheckPrinter},
    {"rate", required_argument, nullptr, kRate},
    {"age", required_argument, nullptr, kAge},
    {"contribution", required_argument, nullptr, kContribution},
    {"single-deposit", no_argument, nullptr, kSingleDeposit},
    {"report", no_argument, nullptr, kReport},
    {"print", no_argument, nullptr, kPrint},
    {"table", required_argument, nullptr, kTable},
    {"chart", required_argument, nullptr, kChart},
    {nullptr, 0, nullptr, 0},
};

// The option's name as the user wrote it, for messages.
std::string written(char** argv, int index) {
  std::string arg = argv[index] != nullptr ? argv[index] : "";
  const std::size_t equals = arg.find('=');
  // A long option may carry its value in the same argument: "--rate=5" is named as "--rate" in
  // messages.
  if (arg.starts_with("--") && equals != std::string::npos) arg.resize(equals);
  return arg;
}

// The value of an entry field, or the problem with it.
std::string read_field(const char* option, const char* text, std::string_view picture,
                       std::string_view field, double* value) {
  // The value is stored only when the text fits, so on a problem the caller's number keeps what it
  // held before.
  const std::optional<double> read = field_value(text, picture);
  if (read) {
    *value = *read;
    return {};
  }
  return std::string(option) + " \"" + text + "\" does not fit the " + std::string(field) +
         " field (" + std::string(picture) + ")";
}

// The options seen so far, for the checks of how they combine.
struct Seen {
  // Kept apart from the values, because a stored number cannot tell whether its option was given.
  // The printer and chart need no flag here: the checks test them in CommandLine itself.
  bool help = false, version = false, check = false, report = false, single = false;
  bool print = false, rate = false, age = false, contribution = false, table = false;
};

// The problem with an option getopt_long refused ('?'): unknown, ambiguous, or a
// value given to a switch; `previous` is optind before it was read.
std::string refused_option(char** argv, int previous) {
  // getopt_long moves optind on once it has finished an argument, so the refused one is then just
  // before it. Inside a group of short options optind has not moved: for "-xh" the refusal of x
  // still finds the argument at previous.
  const std::string arg = written(argv, optind > previous ? optind - 1 : previous);
  if (!arg.starts_with("--")) return std::string("unknown option -") + static_cast<char>(optopt);
  // For a long option, optopt is 0 when the name is unknown or ambiguous, and holds the option's
  // id when a switch was given a value. So "--report=x" is told that it takes no value.
  if (optopt != 0) return "option " + arg + " takes no value";
  return "unknown option " + arg;
}

// Takes the option `id` getopt_long just read into `line` and `seen`; the problem
// with it, or empty.
std::string take_option(int id, char** argv, int previous, CommandLine& line, Seen& seen) {
  // Options are taken in the order given, so a repeated one replaces the earlier value: "--age 30
  // --age 40" leaves 40. How options combine is judged later, in choose_mode, when all of them are
  // known.
  switch (id) {
    case 'h':
      seen.help = true;
      return {};
    case 'V':
      seen.version = true;
      return {};
    case kPrinter:
      line.printer = optarg;
      return {};
    case kCheckPrinter:
      seen.check = true;
      return {};
    case kSingleDeposit:
      seen.single = true;
      return {};
    case kReport:
      seen.report = true;
      return {};
    case kPrint:
      seen.print = true;
      return {};
    case kRate:
      seen.rate = true;
      return read_field("--rate", optarg, kRatePicture, "rate", &line.inputs.rate);
    case kAge:
      seen.age = true;
      return read_field("--age", optarg, kAgePicture, "age", &line.inputs.age);
    case kContribution:
      seen.contribution = true;
      return read_field("--contribution", optarg, kContributionPicture, "contribution",
                        &line.inputs.contribution);
    case kTable:
      seen.table = true;
      return read_table(optarg, &line.table);
    case kChart:
      line.chart = optarg;
      // The file name is checked while parsing, so one that cannot be used is reported before any
      // calculation starts.
      return chart_problem(optarg);
    case ':':
      // The option was the last argument and optind is already past it, so its name is one step
      // back. No short option takes a value, so this names a long one.
      return "option " + written(argv, optind - 1) + " needs a value";
    default:
      return refused_option(argv, previous);
  }
}

// Which of --rate and --age is missing; empty when both are given.
std::string missing_inputs(const Seen& seen) {
  if (seen.rate && seen.age) return {};
  return !seen.rate && !seen.age ? "--rate and --age are needed"
         : !seen.rate            ? "--rate is needed"
                                 : "--age is needed";
}

// The problem with the options that say where the result goes; empty when they
// go together.
std::string output_clash(const Seen& seen, const CommandLine& line) {
  if (seen.print && (seen.report || seen.table)) {
    return std::string("--print cannot be combined with ") +
           (seen.report ? "--report" : "--table") + ": the report goes to one place";
  }
  if (seen.report && seen.table)
    return "--report cannot be combined with --table: both write to standard output";
  if (line.printer && !seen.print) return "--printer chooses where --print prints; add --print";
  return {};
}

// For a total, a report, a print or a table: what is missing or does not go
// together; else empty, with the mode set.
std::string choose_calculation(const Seen& seen, CommandLine& line) {
  if (std::string missing = missing_inputs(seen); !missing.empty()) return missing;
  if (std::string clash = output_clash(seen, line); !clash.empty()) return clash;
  line.mode = seen.print    ? CommandLine::Mode::kPrint
              : seen.report ? CommandLine::Mode::kReport
              : seen.table  ? CommandLine::Mode::kTable
                            : CommandLine::Mode::kTotal;
  return {};
}

// Sets the mode the options ask for; the problem when they do not go together.
std::string choose_mode(const Seen& seen, CommandLine& line) {
  // --printer is left out on purpose of this test: it may stand alone or go with --check-printer,
  // and only choose_calculation limits it.
  const bool calculation = seen.rate || seen.age || seen.contribution || seen.single ||
                           seen.report || seen.print || seen.table || line.chart;
  // Help, then version, win over everything else, so "--help --rate 8" shows the help without
  // asking for --age. A refused option still comes first, because parsing stops there before a
  // mode is chosen.
  if (seen.help) {
    line.mode = CommandLine::Mode::kHelp;
  } else if (seen.version) {
    line.mode = CommandLine::Mode::kVersion;
  } else if (seen.check && calculation) {
    return "--check-printer cannot be combined with --rate, --age, --contribution, "
           "--single-deposit, --report, --print, --table or --chart";
  } else if (seen.check) {
    line.mode = CommandLine::Mode::kCheckPrinter;
  } else if (calculation) {
    return choose_calculation(seen, line);
  }
  // With no options, or --printer alone, no branch above applies and the mode keeps its initial
  // value.
  return {};
}

// The long name of the option `id`, for messages; empty for none.
std::string long_name(int id) {
  for (const option& o : kOptions)
    if (o.name != nullptr && o.val == id) return std::string("--") + o.name;
  return {};
}

}  // namespace

const std::string& help_text() {
  static const std::string help =
      std::string(kHelpHead) +
      wrapped(kHelpPrinterOption,
              std::string(kHelpPrinterIntro) + platform::printers::printer_forms_text()) +
      std::string(kHelpTail);
  return help;
}

ParsedCommandLine parse_command_line(int argc, char** argv) {
  ParsedCommandLine parsed;
  Seen seen;
  // Each option counts once: a second one (in whichever spelling) is refused, not
  // quietly taking the place of the first.
  std::set<int> given;
  opterr = 0;  // the messages are ours
  optind = 1;
  for (;;) {
    const int previous = optind;
    const int id = getopt_long(argc, argv, "+:hV", kOptions, nullptr);
    if (id == -1) break;
    if (!long_name(id).empty() && !given.insert(id).second) {
      parsed.problem = "option " + long_name(id) + " is given twice";
      return parsed;
    }
    parsed.problem = take_option(id, argv, previous, parsed.line, seen);
    if (!parsed.problem.empty()) return parsed;
  }
  if (optind < argc) {
    parsed.problem = std::string("unexpected argument \"") + argv[optind] + "\"";
    return parsed;
  }
  parsed.line.inputs.single_deposit = seen.single;
  parsed.problem = choose_mode(seen, parsed.line);
  return parsed;
}

}  // namespace ira::main
