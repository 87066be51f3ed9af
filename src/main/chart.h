#pragma once

#include <string>
#include <vector>

#include "chart/chart_abi.h"
#include "main/inputs.h"
#include "main/table_options.h"

// The chart of --chart: the projection drawn by the chart module, which is loaded
// only here.
namespace ira::main {

// The chart's title: the total in full, with thousands separators, as the screen
// shows it where the screen's field holds it.
std::string chart_title(const Inputs& inputs);

// The chart's subtitle: the inputs in words.
std::string chart_subtitle(const Inputs& inputs);

// Draws the chart of the inputs into `path` as `format`; the problem in one line
// when it could not (the module missing, the file not writable), else empty.
std::string draw_chart(const Inputs& inputs, const std::string& path, ChartFormat format);

// The boxes the chart module places for the inputs' chart, as it draws it; none
// when the module is missing (`problem` says why).
std::vector<ira60_chart_box> chart_layout(const Inputs& inputs, std::string* problem);

}  // namespace ira::main
