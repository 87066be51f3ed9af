// Finding and opening the modules of printers loaded on demand.
#include "platform/printers/module/module_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "platform/printers/module/printer_abi.h"

#ifndef IRA60_MODULE_DIR
// The installed module directory relative to the program's directory.
#define IRA60_MODULE_DIR "../lib/ira60"
#endif

namespace ira::platform::printers {

namespace {

struct ModulePackage {
  std::string_view file_name;
  std::string_view package;
};

// Each module and the package it is installed with (debian/*.install); the PDF
// printer, its drawing and its reading come together.
constexpr std::array<ModulePackage, 5> kModulePackages{{
    {"libira60_spooler.so", "ira60-spooler"},
    {"libira60_pdf.so", "ira60-pdf"},
    {"libira60_pdf_draw.so", "ira60-pdf"},
    {"libira60_pdf_read.so", "ira60-pdf"},
    {"libira60_chart.so", "ira60-chart"},
}};

}  // namespace

std::string_view module_package(std::string_view file_name) {
  for (const ModulePackage& m : kModulePackages)
    if (m.file_name == file_name) return m.package;
  return {};
}

std::string executable_directory() {
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  std::string dir(exe, static_cast<std::size_t>(n));
  dir.resize(dir.rfind('/') + 1);
  return dir;
}

std::vector<std::string> module_places(std::string_view file_name) {
  const std::string dir = executable_directory();
  if (dir.empty()) return {};
  const std::string installed =
      std::filesystem::path(dir + IRA60_MODULE_DIR + "/" + std::string(file_name))
          .lexically_normal()
          .string();
  return {installed, dir + std::string(file_name)};
}

namespace {

// Why the module at `place` is not of interface `wanted`; empty when it is.
std::string version_problem(void* handle, const std::string& place, int wanted) {
  const std::string needs = "this program needs " + std::to_string(wanted) + ")";
  void* symbol = ::dlsym(handle, kInterfaceVersionSymbol);
  if (symbol == nullptr)
    return "the module " + place + " is not installed (no interface version, " + needs;
  const int version = reinterpret_cast<decltype(&ira60_interface_version)>(symbol)();
  if (version == wanted) return {};
  return "the module " + place + " is not installed (interface version " + std::to_string(version) +
         ", " + needs;
}

// Keeps the first problem met: the one the user is told when no place holds the module.
void note_problem(LoadedModule& result, std::string problem) {
  if (result.problem.empty()) result.problem = std::move(problem);
}

// The entry points of the module at `place`, in order; empty (with the problem
// noted) when one is missing.
std::vector<void*> entry_points_of(void* handle, const std::string& place,
                                   std::initializer_list<const char*> entry_points,
                                   LoadedModule& result) {
  std::vector<void*> found;
  for (const char* name : entry_points) {
    void* symbol = ::dlsym(handle, name);
    if (symbol == nullptr) {
      note_problem(result, "the module " + place + " lacks its entry point " + name);
      return {};
    }
    found.push_back(symbol);
  }
  return found;
}

// Opens the module at `place` when it is of interface `version` and has all the
// entry points: true, with `result` filled in; else false, the problem noted and
// the module closed again.
bool open_place(const std::string& place, int version,
                std::initializer_list<const char*> entry_points, LoadedModule& result) {
  void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    note_problem(result, "the module " + place + " cannot be loaded: " + (error ? error : "?"));
    return false;
  }
  // Nothing else of a module of another interface is called: its table of
  // operations may have another shape.
  if (std::string refused = version_problem(handle, place, version); !refused.empty()) {
    note_problem(result, std::move(refused));
    ::dlclose(handle);
    return false;
  }
  std::vector<void*> found = entry_points_of(handle, place, entry_points, result);
  if (found.empty()) {
    ::dlclose(handle);
    return false;
  }
  result.path = place;
  result.entry_points = std::move(found);
  result.problem.clear();
  return true;
}

// The problem when none of `places` holds a file of that name, with the package
// to install for it.
std::string not_installed(std::string_view file_name, const std::vector<std::string>& places) {
  std::string looked;
  for (const std::string& place : places)
    looked +=
        (looked.empty() ? "" : " and ") + std::filesystem::path(place).parent_path().string() + "/";
  const std::string_view package = module_package(file_name);
  return "the module " + std::string(file_name) + " is not installed (looked in " +
         (looked.empty() ? std::string("no place: the program's own path is unknown") : looked) +
         ")" + (package.empty() ? "" : ": install " + std::string(package));
}

}  // namespace

LoadedModule load_module(std::string_view file_name, int version,
                         std::initializer_list<const char*> entry_points) {
  LoadedModule result;
  const std::vector<std::string> places = module_places(file_name);
  for (const std::string& place : places) {
    if (::access(place.c_str(), F_OK) != 0) continue;
    if (open_place(place, version, entry_points, result)) return result;
  }
  note_problem(result, not_installed(file_name, places));
  return result;
}

}  // namespace ira::platform::printers
