// The values of --table and --chart, and the chart's texts.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "main/chart.h"
#include "main/table_options.h"

namespace ira::main {
namespace {

// One path and the outcome expected for it. `name` becomes the end of the test's name, so it must
// be unique and made of letters, digits or underscores.
struct ExtensionCase {
  const char* name;
  const char* path;
  // Empty when the path is to be refused.
  std::optional<ChartFormat> format;
};

// Makes GoogleTest show the path in its messages; without it the struct would be printed as raw
// bytes.
void PrintTo(const ExtensionCase& c, std::ostream* os) {
  *os << c.path;
}

class ChartFormatTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ChartFormatTest, TheExtensionChoosesTheKind) {
  EXPECT_EQ(chart_format(GetParam().path), GetParam().format);
  // Ties the two functions together: there is a problem text exactly when no format was found.
  EXPECT_EQ(chart_problem(GetParam().path).empty(), GetParam().format.has_value());
}

// Only the end of the last path component counts, and in either case of letters. "a.b.pdf" goes by
// its last dot, a name that merely starts with a dot has no extension, and the dot in
// "dir.png/chart" belongs to the directory.
INSTANTIATE_TEST_SUITE_P(
    Paths, ChartFormatTest,
    ::testing::Values(ExtensionCase{"Png", "out/chart.png", ChartFormat::kPng},
                      ExtensionCase{"UpperCaseSvg", "CHART.SVG", ChartFormat::kSvg},
                      ExtensionCase{"Pdf", "a.b.pdf", ChartFormat::kPdf},
                      ExtensionCase{"Gif", "chart.gif", std::nullopt},
                      ExtensionCase{"NoExtension", "png", std::nullopt},
                      ExtensionCase{"DotFileOnly", "dir/.png", std::nullopt},
                      ExtensionCase{"ExtensionOfTheDirectory", "dir.png/chart", std::nullopt}),
    [](const ::testing::TestParamInfo<ExtensionCase>& info) { return info.param.name; });

TEST(ChartTextTest, TitleShowsTheTotalInFullWithThousandsSeparators) {
  // The braces hold the rate, the starting age, the contribution and a flag.
  EXPECT_EQ(chart_title({8.0, 30, 2000, false}), "Total Value of IRA at Age 60: $259,288.05");
  EXPECT_EQ(chart_title({8.0, 60, 2000, false}), "Total Value of IRA at Age 60: $0.00");
  EXPECT_EQ(chart_title({8.0, 59, 2000, false}), "Total Value of IRA at Age 60: $2,166.00");
  // The minus sign stands after the dollar sign, and the separators count digits only.
  EXPECT_EQ(chart_title({8.0, 30, -9999, false}), "Total Value of IRA at Age 60: $-1,296,310.63");
  // Too large for the screen's field, which fills with asterisks: in full here.
  EXPECT_EQ(chart_title({12.0, 0, 99999, false}),
            "Total Value of IRA at Age 60: $1,147,361,091.80");
  // Sixteen significant digits are shown, about what a double can hold, and zeros fill the
  // remaining places.
  EXPECT_EQ(chart_title({99.9, 0, 99999, false}),
            "Total Value of IRA at Age 60: $1,638,355,475,609,163,000,000,000,000,000.00");
}

TEST(ChartTextTest, SubtitleNamesTheInputs) {
  EXPECT_EQ(chart_subtitle({8.0, 30, 2000, false}),
            "8.0% yearly interest from age 30, $2,000 added at the first of each year, "
            "compounded monthly");
  // A contribution of 0 means one deposit of 2,000, even with the flag left false.
  EXPECT_EQ(chart_subtitle({5.5, 40, 0, false}),
            "5.5% yearly interest from age 40, a single deposit of $2,000, compounded monthly");
}

}  // namespace
}  // namespace ira::main
