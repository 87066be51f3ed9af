// The chart's layout over the extremes of what the calculator accepts, read from
// the boxes the chart module places as it draws: every box inside the picture, no
// two overlapping, the axis titles beside their axes and the legend apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "main/chart.h"

namespace ira::main {
namespace {

// The kind's number is the index into kNames, so the names have to stay in the order of the
// IRA60_CHART_ values. A new kind needs both a name here and a higher bound than 9; until then it
// reads as "unknown box".
const char* kind_name(int kind) {
  constexpr const char* kNames[] = {"title",        "subtitle",  "legend entry",
                                    "amount label", "age label", "amount title",
                                    "age title",    "plot",      "message"};
  return kind >= 0 && kind < 9 ? kNames[kind] : "unknown box";
}

std::string described(const ira60_chart_box& b) {
  return std::string(kind_name(b.kind)) + " \"" + b.text + "\" at x " + std::to_string(b.x) +
         ", y " + std::to_string(b.y) + ", " + std::to_string(b.width) + " x " +
         std::to_string(b.height);
}

std::string inputs_in_words(const Inputs& in) {
  char text[128];
  // %g drops trailing zeros, so a rate of 8.0 reads "rate 8"; text too long for the buffer would
  // be cut, still terminated.
  std::snprintf(text, sizeof text, "rate %g, age %g, contribution %g, %s", in.rate, in.age,
                in.contribution, in.single_deposit ? "single deposit" : "yearly");
  return text;
}

// Both comparisons are strict, so boxes that only touch do not overlap: with x 10 and width 5, a
// neighbour at x 15 fails 15 < 10 + 5.
bool overlap(const ira60_chart_box& a, const ira60_chart_box& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Returns copies in layout order, so the result outlives the vector it was picked from.
std::vector<ira60_chart_box> of_kind(const std::vector<ira60_chart_box>& boxes, int kind) {
  std::vector<ira60_chart_box> found;
  std::copy_if(boxes.begin(), boxes.end(), std::back_inserter(found),
               [kind](const ira60_chart_box& b) { return b.kind == kind; });
  return found;
}

// Inside the picture and clear of each other, whatever the chart shows.
void expect_apart_and_inside(const std::vector<ira60_chart_box>& boxes) {
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const ira60_chart_box& b = boxes[i];
    EXPECT_TRUE(b.width > 0 && b.height > 0) << described(b);
    // Keeps a margin of one unit on each side: x + width is the first position past the box, so at
    // most IRA60_CHART_WIDTH - 1 leaves the last column free.
    EXPECT_TRUE(b.x >= 1 && b.y >= 1 && b.x + b.width <= IRA60_CHART_WIDTH - 1 &&
                b.y + b.height <= IRA60_CHART_HEIGHT - 1)
        << described(b) << " leaves the picture";
    // Starting at i + 1 compares each pair once and never a box with itself.
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_FALSE(overlap(b, boxes[j])) << described(b) << " overlaps " << described(boxes[j]);
  }
}

// The inputs at the ends of what the entry fields take.
std::vector<Inputs> extremes() {
  // Gives 4 x 3 x 3 x 2 = 72 combinations. The ages stay below 60, because from 60 on the chart
  // has a message and no plot, which the size checks on this grid would reject.
  std::vector<Inputs> grid;
  for (const double age : {-9.0, 0.0, 30.0, 59.0})
    for (const double contribution : {1.0, 2000.0, 99999.0})
      for (const double rate : {0.0, 8.0, 99.9})
        for (const bool single : {false, true}) grid.push_back({rate, age, contribution, single});
  return grid;
}

class ChartLayoutTest : public ::testing::Test {
 protected:
  // A reported problem fails the test but does not stop it, and the boxes come back regardless, so
  // callers check how many they got before indexing.
  std::vector<ira60_chart_box> layout(const Inputs& inputs) {
    std::string problem;
    std::vector<ira60_chart_box> boxes = chart_layout(inputs, &problem);
    EXPECT_EQ(problem, "");
    return boxes;
  }
};

TEST_F(ChartLayoutTest, EveryBoxIsInsideAndApartAndTheAxisTitlesAreBesideTheirAxes) {
  for (const Inputs& inputs : extremes()) {
    SCOPED_TRACE(inputs_in_words(inputs));
    const std::vector<ira60_chart_box> boxes = layout(inputs);
    expect_apart_and_inside(boxes);
    const auto plots = of_kind(boxes, IRA60_CHART_PLOT);
    const auto amount_titles = of_kind(boxes, IRA60_CHART_AMOUNT_TITLE);
    const auto age_titles = of_kind(boxes, IRA60_CHART_AGE_TITLE);
    const auto legend = of_kind(boxes, IRA60_CHART_LEGEND);
    const auto amount_labels = of_kind(boxes, IRA60_CHART_AMOUNT_LABEL);
    // These are ASSERTs because element 0 is read below. A failure leaves the whole test body, so
    // the remaining inputs are not tried.
    ASSERT_EQ(plots.size(), 1u);
    ASSERT_EQ(amount_titles.size(), 1u);
    ASSERT_EQ(age_titles.size(), 1u);
    ASSERT_EQ(legend.size(), 2u);
    ASSERT_GE(amount_labels.size(), 2u);
    ASSERT_GE(of_kind(boxes, IRA60_CHART_AGE_LABEL).size(), 2u);
    const ira60_chart_box& plot = plots[0];
    // "Dollars" left of the plot, within its height; "Age" under it, within its width.
    const ira60_chart_box& amounts = amount_titles[0];
    // Strictly less, so at least one unit stays free between the title and the plot.
    EXPECT_LT(amounts.x + amounts.width, plot.x);
    EXPECT_TRUE(amounts.y > plot.y && amounts.y + amounts.height < plot.y + plot.height);
    const ira60_chart_box& ages = age_titles[0];
    // y grows downward, so a larger y than the plot's bottom edge means below it.
    EXPECT_GT(ages.y, plot.y + plot.height);
    EXPECT_TRUE(ages.x > plot.x && ages.x + ages.width < plot.x + plot.width);
    // The legend in a row of its own above the plot, not beside an axis title.
    for (const ira60_chart_box& entry : legend) EXPECT_LT(entry.y + entry.height, plot.y);
    // Each amount's label says something else.
    std::vector<std::string> texts;
    for (const ira60_chart_box& b : amount_labels) texts.emplace_back(b.text);
    // Sorting puts equal texts next to each other, the only place adjacent_find looks; reaching
    // the end means no duplicates.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end());
  }
}

TEST_F(ChartLayoutTest, LabelsAreInFullWhileTheyFitElseShortWithAUnit) {
  // Inputs are filled by position as rate, age, contribution, single deposit: the first case is 8%
  // from age 30 with 2000 a year.
  const struct {
    Inputs inputs;
    std::string top;  // the highest amount's label
  } cases[] = {
      {{8.0, 30, 2000, false}, "$300,000"}, {{12.0, 0, 99999, false}, "$1,200,000,000"},
      {{30.0, 0, 99999, false}, "$25T"},    {{40.0, 0, 99999, false}, "$6e15"},
      {{99.9, -9, 99999, false}, "$1e34"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(inputs_in_words(c.inputs));
    const auto labels = of_kind(layout(c.inputs), IRA60_CHART_AMOUNT_LABEL);
    ASSERT_FALSE(labels.empty());
    // The smallest y is the label nearest the top of the picture. The check for an empty list has
    // to come first, since top is dereferenced.
    const auto top = std::min_element(labels.begin(), labels.end(),
                                      [](const auto& a, const auto& b) { return a.y < b.y; });
    EXPECT_EQ(std::string(top->text), c.top);
  }
}

TEST_F(ChartLayoutTest, AnAgeOf60OrMoreSaysThereIsNothingToProject) {
  // 60 is the first age without a projection; 59, in extremes(), must still draw a plot.
  for (const double age : {60.0, 99.0}) {
    const Inputs inputs{8.0, age, 2000, false};
    SCOPED_TRACE(inputs_in_words(inputs));
    const std::vector<ira60_chart_box> boxes = layout(inputs);
    expect_apart_and_inside(boxes);
    const auto message = of_kind(boxes, IRA60_CHART_MESSAGE);
    ASSERT_EQ(message.size(), 1u);
    EXPECT_EQ(std::string(message[0].text), "Nothing to project: the starting age is 60 or more");
    EXPECT_TRUE(of_kind(boxes, IRA60_CHART_PLOT).empty());
    EXPECT_TRUE(of_kind(boxes, IRA60_CHART_AMOUNT_LABEL).empty());
  }
}

}  // namespace
}  // namespace ira::main
