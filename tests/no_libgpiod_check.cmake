# Configures the project as on a machine without libgpiod: pkg-config searches a folder holding
# every package description of this machine but libgpiod's. The configuration must succeed, say
# that the GPIO transport is left out, and still offer the tools and the transport's tests on
# their stand-in; the tool itself must build, and a run with a GPIO adapter must stop before it
# touches anything, saying what the build lacked. Set by the test: SOURCE_DIR and WORK_DIR, a
# scratch folder.
file(REMOVE_RECURSE "${WORK_DIR}")
set(packages "${WORK_DIR}/pkgconfig")
file(MAKE_DIRECTORY "${packages}")
execute_process(COMMAND pkg-config --variable pc_path pkg-config
                OUTPUT_VARIABLE search_path OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE ":" ";" search_path "${search_path}")
foreach(folder ${search_path})
  file(GLOB descriptions "${folder}/*.pc")
  list(FILTER descriptions EXCLUDE REGEX "/libgpiod[^/]*\\.pc$")
  if(descriptions)
    file(COPY ${descriptions} DESTINATION "${packages}")
  endif()
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} "${packages}")
set(ENV{PKG_CONFIG_PATH} "")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/build"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring without libgpiod failed (${result}):\n${out}\n${err}")
endif()
string(FIND "${err}" "libgpiod was not found: the GPIO transport is left out" said)
if(said EQUAL -1)
  message(FATAL_ERROR "configuring without libgpiod does not say that the GPIO transport is left out:\n${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/build" --target help
                RESULT_VARIABLE result OUTPUT_VARIABLE targets)
foreach(target kestrel-sim test_gpio)
  string(REGEX MATCH "\\.\\.\\. ${target}\n" listed "${targets}")
  if(NOT listed)
    message(FATAL_ERROR "without libgpiod the build has no target ${target}:\n${targets}")
  endif()
endforeach()
foreach(target kestrel_gpio test_gpiod_v1)
  string(REGEX MATCH "\\.\\.\\. ${target}\n" listed "${targets}")
  if(listed)
    message(FATAL_ERROR "without libgpiod the build still has the target ${target}")
  endif()
endforeach()
# The tool, on a system that has a port backend for it: built with the transport that reaches
# no chip, and refusing a GPIO adapter with the reason.
if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/build" --target kestrel -j 4
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "without libgpiod kestrel does not build (${result}):\n${out}\n${err}")
  endif()
  set(command_file "${WORK_DIR}/pi.cmd")
  file(WRITE "${command_file}"
       "Begin\n-CFG ${SOURCE_DIR}/db/avr.cfg\n-Adapter ${SOURCE_DIR}/examples/raspberry-pi.adapter\nEnd\n")
  execute_process(COMMAND "${WORK_DIR}/build/kestrel" "${command_file}" INPUT_FILE /dev/null
                  RESULT_VARIABLE result OUTPUT_VARIABLE console ERROR_VARIABLE err)
  string(CONCAT refusal "\nError: this kestrel was built without the GPIO transport: libgpiod was not found when "
              "it was built (Debian: apt-get install libgpiod-dev, then build it again)\n")
  string(FIND "${console}" "${refusal}" said)
  if(NOT result EQUAL 1 OR said EQUAL -1)
    message(FATAL_ERROR "kestrel without libgpiod does not refuse a GPIO adapter (status ${result}):\n"
                        "${console}\n${err}")
  endif()
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
