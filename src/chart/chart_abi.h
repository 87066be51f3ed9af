#pragma once

#include <stddef.h>

// The chart module's entry point. Only plain C values cross between the program
// and the module, each of which carries its own C++ runtime.
extern "C" {

// The version of this interface, which the module exports as
// ira60_interface_version(); the program calls nothing else of a module that
// tells another.
#define IRA60_CHART_INTERFACE_VERSION 1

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
  const ira60_chart_point* points;  // by age, at least one
  size_t count;
};

// Draws the chart into its file. Returns 1 when it was written; otherwise 0, with
// the reason (UTF-8, NUL-terminated, cut to `size`) in `problem`.
int ira60_draw_chart(const ira60_chart* chart, char* problem, size_t size);
}

namespace ira::chart {
inline constexpr const char* kChartModuleFile = "libira60_chart.so";
}  // namespace ira::chart
