#pragma once

#include <string>

#include "main/scripted.h"
#include "main/table_options.h"

// The chart of --chart: the projection drawn by the chart module, which is loaded
// only here.
namespace ira::main {

// The chart's title: the total as the screen shows it, without the fill asterisks.
std::string chart_title(const Inputs& inputs);

// The chart's subtitle: the inputs in words.
std::string chart_subtitle(const Inputs& inputs);

// Draws the chart of the inputs into `path` as `format`; the problem in one line
// when it could not (the module missing, the file not writable), else empty.
std::string draw_chart(const Inputs& inputs, const std::string& path, ChartFormat format);

}  // namespace ira::main
