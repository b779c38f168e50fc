# Runs a test executable that carries a deliberate data race and passes only
# when the run failed because ThreadSanitizer reported that race:
#   - the exit status is TSan's for a run with reports (TSAN_EXITCODE),
#   - a data-race report whose stack names FRAME (the racing function),
#   - a Qt Core frame in the report (the stack an over-wide Qt suppression hid),
#   - the test's own checks all passed (Qt Test's totals: 0 failed).
# Anything else (no report, another failure, a crash) fails with the output.
# cmake -DEXE=... -DFRAME=... -DTSAN_EXITCODE=66 -P ExpectRace.cmake
execute_process(COMMAND ${EXE} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
set(missing "")
if(NOT rc STREQUAL "${TSAN_EXITCODE}")
  list(APPEND missing "exit status ${TSAN_EXITCODE} (TSan found a race), got '${rc}'")
endif()
string(FIND "${out}" "WARNING: ThreadSanitizer: data race" at)
if(at EQUAL -1)
  list(APPEND missing "a ThreadSanitizer data-race report")
else()
  string(SUBSTRING "${out}" ${at} -1 report)
  string(FIND "${report}" "${FRAME}" f)
  if(f EQUAL -1)
    list(APPEND missing "'${FRAME}' on the reported stacks")
  endif()
  string(FIND "${report}" "libQt6Core.so" q)
  if(q EQUAL -1)
    list(APPEND missing "a Qt Core frame on the reported stacks")
  endif()
endif()
if(NOT out MATCHES "Totals: [0-9]+ passed, 0 failed")
  list(APPEND missing "the test's own checks passing (Totals: N passed, 0 failed)")
endif()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "The deliberate race was not reported as it must be; missing:\n  ${text}\n--- output ---\n${out}")
endif()
message(STATUS "ThreadSanitizer reported the deliberate race in ${FRAME} (exit status ${rc}), as it must.")
