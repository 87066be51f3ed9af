# Makes the README installed with the program from the source tree's README: there
# the program is the installed command `ira60`, not a path in a build tree.
#   cmake -DSOURCE=README.md -DOUTPUT=installed/README.md -P installed_readme.cmake
file(READ "${SOURCE}" text)

set(build_and_run "Build and run the calculator:

    cmake --preset release && cmake --build --preset release && build/release/src/main/ira60")
string(FIND "${text}" "${build_and_run}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "installed_readme: the README's set-up command has changed; update ${CMAKE_CURRENT_LIST_FILE}")
endif()
string(REPLACE "${build_and_run}" "Build the calculator from its sources (installed, it is the command `ira60`):

    cmake --preset release && cmake --build --preset release" text "${text}")
# A program given to a tool of the build tree is the installed one.
string(REGEX REPLACE "build/bench/src/main/ira60" "\"$(command -v ira60)\"" text "${text}")
string(REGEX REPLACE "build/[a-z]+/src/main/ira60" "ira60" text "${text}")
if(text MATCHES "src/main/ira60")
  message(FATAL_ERROR "installed_readme: a build-tree path of the program is left")
endif()
file(WRITE "${OUTPUT}" "${text}")
