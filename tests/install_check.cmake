# Installs the build into a scratch prefix and checks that a Unix user finds everything where
# they expect it.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
# TOOLS: the executables this build has (the real tool only where a port backend exists).
list(TRANSFORM TOOLS PREPEND "bin/" OUTPUT_VARIABLE tool_paths)
foreach(path ${tool_paths} share/man/man1/kestrel.1 share/man/man1/kestrel-sim.1
             share/kestrel/avr.cfg share/doc/kestrel/examples/program.cmd)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
