# The public headers' comments, as Doxygen reads them: a comment line of its own
# documents the declaration below it, a comment after a member that member. In
# them a backslash (\e, \xNN) and a # (#AF5F00) are text, not commands or links.
/^[[:space:]]*\/\/\( \|$\)/{
  s#\\#\\\\#g
  s/#\([[:alnum:]]\)/\\#\1/g
  s#^\([[:space:]]*\)//#\1///#
}
/[;,{][[:space:]]*\/\/ /{
  s#\\#\\\\#g
  s/#\([[:alnum:]]\)/\\#\1/g
  s#\([;,{][[:space:]]*\)// #\1///< #
}
