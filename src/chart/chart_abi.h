#pragma once

#include <stddef.h>

// The chart module's entry points. Only plain C values cross between the program
// and the module, each of which carries its own C++ runtime.
extern "C" {

// The version of this interface, which the module exports as
// ira60_interface_version(); the program calls nothing else of a module that
// tells another. 2: a chart without points says there is nothing to project, and
// ira60_chart_layout() tells where everything goes.
#define IRA60_CHART_INTERFACE_VERSION 2

// One age on the chart: the amount invested up to then and the account's value.
struct ira60_chart_point {
  double age;
  double invested;
  double value;
};

// What to draw and where.
struct ira60_chart {
  const char* path;   // the file to write
  int format;         // 0 PNG, 1 SVG, 2 PDF
  const char* title;  // UTF-8
  const char* subtitle;
  const ira60_chart_point* points;  // by age; none when there is nothing to project
  size_t count;
};

// What a placed box holds.
enum ira60_chart_box_kind {
  IRA60_CHART_TITLE = 0,
  IRA60_CHART_SUBTITLE = 1,
  IRA60_CHART_LEGEND = 2,        // one entry: its line and its name
  IRA60_CHART_AMOUNT_LABEL = 3,  // a tick label beside the amounts' axis
  IRA60_CHART_AGE_LABEL = 4,     // a tick label under the ages' axis
  IRA60_CHART_AMOUNT_TITLE = 5,  // "Dollars", beside the amounts' axis
  IRA60_CHART_AGE_TITLE = 6,     // "Age", under the ages' axis
  IRA60_CHART_PLOT = 7,          // the lines, the grid, the axes and their ticks
  IRA60_CHART_MESSAGE = 8,       // the words of a chart with nothing to project
};

// A rectangle the chart draws into, in pixels (points for SVG and PDF) from the
// top left corner; nothing of the chart is drawn outside its boxes.
struct ira60_chart_box {
  int kind;  // an ira60_chart_box_kind
  double x, y, width, height;
  char text[96];  // the words in it (UTF-8, cut to fit), empty for the plot
};

// The width and height of every chart.
#define IRA60_CHART_WIDTH 800
#define IRA60_CHART_HEIGHT 500

// Draws the chart into its file, by way of a temporary file beside it that then
// takes its name: the old file stays whole when the chart cannot be written.
// Returns 1 when it was written; otherwise 0, with the reason (UTF-8,
// NUL-terminated, cut to `size`) in `problem`.
int ira60_draw_chart(const ira60_chart* chart, char* problem, size_t size);

// Lays the chart out as ira60_draw_chart() draws it, without writing anything:
// the boxes it places, up to `capacity` of them into `boxes`. Returns how many it
// places (more than `capacity` when they did not all fit).
size_t ira60_chart_layout(const ira60_chart* chart, ira60_chart_box* boxes, size_t capacity);
}

namespace ira::chart {
inline constexpr const char* kChartModuleFile = "libira60_chart.so";
}  // namespace ira::chart
