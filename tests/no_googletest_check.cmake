# Configures the project as on a machine without GoogleTest: the configuration must succeed,
# say that the tests are not built, and still offer both tools. Set by the test: SOURCE_DIR and
# WORK_DIR, a scratch build folder.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring without GoogleTest failed (${result}):\n${out}\n${err}")
endif()
string(FIND "${err}" "GoogleTest was not found: the tools are built, the tests are not" said)
if(said EQUAL -1)
  message(FATAL_ERROR "configuring without GoogleTest does not say that the tests are left out:\n${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}" --target help
                RESULT_VARIABLE result OUTPUT_VARIABLE targets)
foreach(tool kestrel-sim kestrel)
  string(REGEX MATCH "\\.\\.\\. ${tool}\n" listed "${targets}")
  if(NOT listed AND (tool STREQUAL "kestrel-sim" OR CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux"))
    message(FATAL_ERROR "without GoogleTest the build has no target ${tool}:\n${targets}")
  endif()
endforeach()
string(FIND "${targets}" "test_e2e" tests_listed)
if(tests_listed GREATER -1)
  message(FATAL_ERROR "without GoogleTest the build still has test targets")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
