# Runs at install time (cmake --install), for the prefix installed into: writes the manual page
# and the example command files with the paths of that prefix, so that the manual names where
# the files are and the examples run from any folder. The source tree's copies name the
# default prefix (the manual) and the paths of the source tree (the examples).
#
# Set by the install code: KESTREL_SOURCE_DIR, KESTREL_STAGE_DIR (a folder of the build tree
# for the rewritten files), KESTREL_DATADIR, KESTREL_DOCDIR, KESTREL_MANDIR (as GNUInstallDirs
# gives them, relative to the prefix or absolute) and KESTREL_DATA_FOLDER, the data folder
# compiled into the tools.

function(kestrel_installed_dir result dir)
  if(IS_ABSOLUTE "${dir}")
    set(${result} "${dir}" PARENT_SCOPE)
  else()
    set(${result} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

kestrel_installed_dir(data_dir "${KESTREL_DATADIR}")
kestrel_installed_dir(doc_dir "${KESTREL_DOCDIR}")
kestrel_installed_dir(man_dir "${KESTREL_MANDIR}")
set(installed_data "${data_dir}/kestrel")
set(installed_examples "${doc_dir}/examples")

if(NOT installed_data STREQUAL KESTREL_DATA_FOLDER)
  message(WARNING "The tools look the chip database up in ${KESTREL_DATA_FOLDER}, the folder of "
                  "the prefix they were configured for, but it is installed into "
                  "${installed_data}: \"-CFG avr.cfg\" will not find it. Configure with "
                  "-DCMAKE_INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX} to install there.")
endif()

# The manual: the default prefix's paths become the installed ones.
file(READ "${KESTREL_SOURCE_DIR}/man/kestrel.1" manual)
string(REPLACE "/usr/local/share/kestrel" "${installed_data}" manual "${manual}")
string(REPLACE "/usr/local/share/doc/kestrel/examples" "${installed_examples}" manual "${manual}")
file(WRITE "${KESTREL_STAGE_DIR}/man/kestrel.1" "${manual}")
file(INSTALL DESTINATION "${man_dir}/man1" TYPE FILE FILES "${KESTREL_STAGE_DIR}/man/kestrel.1")

# The examples: each path of the source tree that begins a word becomes the installed file, and
# what they write goes into the current folder. A word of the block is at most 4095 characters:
# a prefix so long that a path grows beyond that is reported here rather than by the run.
file(GLOB examples "${KESTREL_SOURCE_DIR}/examples/*.cmd")
set(staged_examples "")
foreach(example ${examples})
  get_filename_component(name "${example}" NAME)
  file(READ "${example}" text)
  # A line end in front, so that a word at the very start begins after white space too.
  set(text "\n${text}")
  string(REGEX REPLACE "([ \t\n])\\./build/kestrel" "\\1kestrel" text "${text}")
  string(REGEX REPLACE "([ \t\n])build/" "\\1" text "${text}")
  string(REGEX REPLACE "([ \t\n])examples/" "\\1${installed_examples}/" text "${text}")
  string(REGEX REPLACE "([ \t\n])db/avr\\.cfg" "\\1${installed_data}/avr.cfg" text "${text}")
  # The installed copy runs from any folder, and keeps the board file in the one it runs in.
  string(REPLACE "Run it from the top of the source tree:"
                 "Run it from any folder (the board file is kept in the folder it runs in):" text "${text}")
  string(SUBSTRING "${text}" 1 -1 text)
  string(REGEX MATCHALL "[^ \t\r\n]+" words "${text}")
  foreach(word ${words})
    string(LENGTH "${word}" length)
    if(length GREATER 4095)
      message(WARNING "${name}: the installed path ${word} is longer than the 4095 characters "
                      "of a command file's word; the example stops on it.")
    endif()
  endforeach()
  file(WRITE "${KESTREL_STAGE_DIR}/examples/${name}" "${text}")
  list(APPEND staged_examples "${KESTREL_STAGE_DIR}/examples/${name}")
endforeach()
file(INSTALL DESTINATION "${installed_examples}" TYPE FILE FILES ${staged_examples})
