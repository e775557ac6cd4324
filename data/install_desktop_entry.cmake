# Runs at install time, when the prefix is known: the menu entry starts the
# program where this install puts it, so it works also when the prefix's bin
# directory (~/.local/bin) is not on the PATH of the desktop session.
if(IS_ABSOLUTE "${QUARN_BINDIR}")
  set(program "${QUARN_BINDIR}/quarn610")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${QUARN_BINDIR}/quarn610")
endif()
# A desktop entry quotes the program's path and escapes twice: ", `, $ and \
# inside the quotes, then \ once more for the file; % stands for itself as %%.
string(REPLACE "\\" "\\\\\\\\" program "${program}")
foreach(c "\"" "`" "$")
  string(REPLACE "${c}" "\\\\${c}" program "${program}")
endforeach()
string(REPLACE "%" "%%" program "${program}")
set(QUARN_EXEC "\"${program}\"")
configure_file("${QUARN_DESKTOP_IN}" "${QUARN_DESKTOP_OUT}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUARN_APPLICATIONS_DIR}" TYPE FILE
  FILES "${QUARN_DESKTOP_OUT}")
