# Runs PROGRAM read on the simulated box (through EMULATOR, "|"-separated,
# when cross-built) and compares its standard output byte for byte with
# EXPECTED.
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PROGRAM} read --simulate=0,1023,512,511,1,1023 COM1
  OUTPUT_VARIABLE shown ERROR_VARIABLE errors RESULT_VARIABLE code)
file(READ ${EXPECTED} expected)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "read exited with ${code}: ${errors}")
endif()
if(NOT shown STREQUAL expected)
  string(HEX "${shown}" shown_hex)
  message(FATAL_ERROR "read printed\n${shown}\n(${shown_hex}), not\n${expected}")
endif()
