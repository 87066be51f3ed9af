# Makes the README installed with the program, for its users, from the source
# tree's README: the opening paragraph and the sections about using the program,
# without pictures (none is installed) and without a word of building it.
#   cmake -DSOURCE=README.md -DOUTPUT=installed/README.md -P installed_readme.cmake

# The sections a user reads, in the README's order; the others (set-up,
# building, packaging, performance) are the developers'.
set(user_sections
  "## Command line" "## Packages" "## The screen" "## Keys in an entry field"
  "## The terminal" "## Printing" "## Colours: COLORS.MEM" "## When things go wrong"
  "## Exit status" "## Files" "## Licence")

cmake_minimum_required(VERSION 3.25)
file(READ "${SOURCE}" text)
string(FIND "${text}" "\n## " at)
math(EXPR at "${at} + 1")
string(SUBSTRING "${text}" 0 ${at} out)
string(SUBSTRING "${text}" ${at} -1 rest)
set(found "")
while(NOT rest STREQUAL "")
  string(FIND "${rest}" "\n## " next)
  if(next EQUAL -1)
    set(section "${rest}")
    set(rest "")
  else()
    math(EXPR next "${next} + 1")
    string(SUBSTRING "${rest}" 0 ${next} section)
    string(SUBSTRING "${rest}" ${next} -1 rest)
  endif()
  string(REGEX MATCH "^[^\n]*" heading "${section}")
  if(heading IN_LIST user_sections)
    string(APPEND out "${section}")
    list(APPEND found "${heading}")
  endif()
endwhile()
foreach(heading IN LISTS user_sections)
  if(NOT heading IN_LIST found)
    message(FATAL_ERROR "installed_readme: the README has no section \"${heading}\"; update ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()

# The pictures are left out, and so is the paragraph that introduces each one
# with the script of doc/ that makes it; every other paragraph stays as it is.
set(rest "${out}")
set(out "")
while(NOT rest STREQUAL "")
  string(FIND "${rest}" "\n\n" next)
  if(next EQUAL -1)
    set(paragraph "${rest}")
    set(rest "")
  else()
    string(SUBSTRING "${rest}" 0 ${next} paragraph)
    math(EXPR next "${next} + 2")
    string(SUBSTRING "${rest}" ${next} -1 rest)
  endif()
  if(NOT paragraph MATCHES "^!\\[|`doc/[a-z_-]+\\.sh`")
    string(APPEND out "${paragraph}\n\n")
  endif()
endwhile()
string(STRIP "${out}" out)
string(APPEND out "\n")

# Nothing of the build may be left: a path of the tree, a picture, a build tool.
string(REGEX MATCH "[`(]build/|[`(]doc/|!\\[|cmake|-dev`" left "${out}")
if(left)
  message(FATAL_ERROR "installed_readme: \"${left}\" is left in the users' README; update ${CMAKE_CURRENT_LIST_FILE}")
endif()
file(WRITE "${OUTPUT}" "${out}")
