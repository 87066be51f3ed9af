// Reading the command line.
#include "main/command_line.h"

#include <getopt.h>

#include "main/texts.h"

namespace ira::main {

const std::string_view kUsage =
    "Usage: ira60 [--printer PRINTER]\n"
    "       ira60 --check-printer [--printer PRINTER]\n"
    "       ira60 --rate R --age A [--contribution C] [--single-deposit]\n"
    "             [--report | --table csv|json] [--chart FILE]\n"
    "       ira60 --rate R --age A [--contribution C] [--single-deposit] --print\n"
    "             [--printer PRINTER] [--chart FILE]\n"
    "       ira60 --help | --version\n";

const std::string_view kHelp =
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
    "Options:\n"
    "  --printer PRINTER   print to PRINTER, over IRA60_PRINTER: a file or device path,\n"
    "                      cups, cups:QUEUE, cups-raw, cups-raw:QUEUE, pdf or pdf:PATH\n"
    "                      (keywords in any case; another name without a \"/\" is a\n"
    "                      file in the current directory)\n"
    "  --check-printer     tell which printer is chosen and why, and whether it is\n"
    "                      ready (and if not, why not); exit status 0 when ready\n"
    "  --rate R            yearly interest rate in per cent, as the rate field holds\n"
    "                      it (up to 2 digits, 1 decimal: 8.0, 10, -0.5)\n"
    "  --age A             starting age in whole years (up to 2 digits)\n"
    "  --contribution C    yearly contribution in dollars (up to 5 digits; 2000 when\n"
    "                      left out; 0 switches to --single-deposit, as on the screen)\n"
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
    "decimals, and the screen is not used.\n"
    "\n"
    "Exit status: 0 success (for --check-printer: ready), 1 printer not ready or\n"
    "output failed, 2 wrong command line; 141 (as by SIGPIPE) when the reader of\n"
    "standard output has gone.\n";

namespace {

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
  if (arg.starts_with("--") && equals != std::string::npos) arg.resize(equals);
  return arg;
}

// The value of an entry field, or the problem with it.
std::string read_field(const char* option, const char* text, std::string_view picture,
                       std::string_view field, double* value) {
  const std::optional<double> read = field_value(text, picture);
  if (read) {
    *value = *read;
    return {};
  }
  return std::string(option) + " \"" + text + "\" does not fit the " + std::string(field) +
         " field (" + std::string(picture) + ")";
}

}  // namespace

ParsedCommandLine parse_command_line(int argc, char** argv) {
  ParsedCommandLine parsed;
  CommandLine& line = parsed.line;
  std::string& problem = parsed.problem;
  bool help = false, version = false, check = false, report = false, single = false;
  bool print = false;
  bool rate = false, age = false, contribution = false, table = false;

  opterr = 0;  // the messages are ours
  optind = 1;
  for (;;) {
    const int previous = optind;
    const int id = getopt_long(argc, argv, "+:hV", kOptions, nullptr);
    if (id == -1) break;
    std::string field_problem;
    switch (id) {
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case kPrinter:
        line.printer = optarg;
        break;
      case kCheckPrinter:
        check = true;
        break;
      case kSingleDeposit:
        single = true;
        break;
      case kReport:
        report = true;
        break;
      case kPrint:
        print = true;
        break;
      case kRate:
        rate = true;
        field_problem = read_field("--rate", optarg, kRatePicture, "rate", &line.inputs.rate);
        break;
      case kAge:
        age = true;
        field_problem = read_field("--age", optarg, kAgePicture, "age", &line.inputs.age);
        break;
      case kContribution:
        contribution = true;
        field_problem = read_field("--contribution", optarg, kContributionPicture, "contribution",
                                   &line.inputs.contribution);
        break;
      case kTable:
        table = true;
        field_problem = read_table(optarg, &line.table);
        break;
      case kChart:
        line.chart = optarg;
        field_problem = chart_problem(optarg);
        break;
      case ':':
        problem = "option " + written(argv, optind - 1) + " needs a value";
        break;
      default: {  // '?': unknown, ambiguous, or a value given to a switch
        const std::string arg = written(argv, optind > previous ? optind - 1 : previous);
        if (!arg.starts_with("--"))
          problem = std::string("unknown option -") + static_cast<char>(optopt);
        else if (optopt != 0)
          problem = "option " + arg + " takes no value";
        else
          problem = "unknown option " + arg;
      }
    }
    if (problem.empty()) problem = field_problem;
    if (!problem.empty()) return parsed;
  }
  if (optind < argc) {
    problem = std::string("unexpected argument \"") + argv[optind] + "\"";
    return parsed;
  }

  line.inputs.single_deposit = single;
  const bool calculation =
      rate || age || contribution || single || report || print || table || line.chart;
  if (help) {
    line.mode = CommandLine::Mode::kHelp;
  } else if (version) {
    line.mode = CommandLine::Mode::kVersion;
  } else if (check && calculation) {
    problem =
        "--check-printer cannot be combined with --rate, --age, --contribution, "
        "--single-deposit, --report, --print, --table or --chart";
  } else if (check) {
    line.mode = CommandLine::Mode::kCheckPrinter;
  } else if (calculation && !(rate && age)) {
    problem = !rate && !age ? "--rate and --age are needed"
              : !rate       ? "--rate is needed"
                            : "--age is needed";
  } else if (print && (report || table)) {
    problem = std::string("--print cannot be combined with ") + (report ? "--report" : "--table") +
              ": the report goes to one place";
  } else if (report && table) {
    problem = "--report cannot be combined with --table: both write to standard output";
  } else if (calculation && line.printer && !print) {
    problem = "--printer needs --print with --rate or --report: they write to standard output";
  } else if (calculation) {
    line.mode = print    ? CommandLine::Mode::kPrint
                : report ? CommandLine::Mode::kReport
                : table  ? CommandLine::Mode::kTable
                         : CommandLine::Mode::kTotal;
  }
  return parsed;
}

}  // namespace ira::main
