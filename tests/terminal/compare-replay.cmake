# Runs velnor-term-replay on RECORDING and fails unless it prints EXPECTED.
execute_process(COMMAND ${TOOL} ${RECORDING} OUTPUT_VARIABLE actual RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "velnor-term-replay exited with ${rc}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "screen differs:\n--- actual\n${actual}--- expected\n${expected}")
endif()
