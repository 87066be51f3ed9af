#pragma once

#include <string_view>

namespace ira::main {

// The banner lines of the entry screen, 54 characters each with a blank at both ends.
inline constexpr std::string_view kTitleLine =
    "  ira60: Your Retirement Account Projected to Age 60  ";
inline constexpr std::string_view kContactLine =
    " Made by the ira60 team - see the README for the keys ";
// The contact line of the printed report: 72 characters, one blank in front, two behind.
inline constexpr std::string_view kReportContactLine =
    " Made by the ira60 team - IRA projected to age 60; see the README file  ";

// The pictures of the entry fields: contribution, yearly rate, starting age.
inline constexpr std::string_view kContributionPicture = "99,999";
inline constexpr std::string_view kRatePicture = "99.9";
inline constexpr std::string_view kAgePicture = "99";

static_assert(kTitleLine.size() == 54 && kContactLine.size() == 54);
static_assert(kReportContactLine.size() == 72);

}  // namespace ira::main
