#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Modules loaded on demand (the spooler and PDF printers), found relative to the
// running program only: never through a path fixed at build time.
namespace ira::platform::printers {

// The directory of the running program (from /proc/self/exe), ending in "/";
// empty when it cannot be read.
std::string executable_directory();

// The files a module of that name is looked for in, in order: the installed module
// directory relative to the program (<bindir>/../lib/.../ira60/), then beside the
// program (the build tree).
std::vector<std::string> module_places(std::string_view file_name);

// The Debian package that brings the module `file_name` ("ira60-pdf"); empty for
// a name that is not one of the program's modules.
std::string_view module_package(std::string_view file_name);

// A module opened for the rest of the run, with its entry points.
struct LoadedModule {
  std::string path;                 // the file opened; empty when none was
  std::vector<void*> entry_points;  // in the order asked for; empty unless all were found
  std::string problem;              // why it is not loaded, in plain words
  bool loaded() const { return !entry_points.empty(); }
};

// The exported function that tells a module's interface version.
inline constexpr const char* kInterfaceVersionSymbol = "ira60_interface_version";

// Opens the first place of `file_name` that holds a module of interface `version`
// (asked before anything else of the module) with all the entry points; otherwise
// says why none did.
LoadedModule load_module(std::string_view file_name, int version,
                         std::initializer_list<const char*> entry_points);

}  // namespace ira::platform::printers
