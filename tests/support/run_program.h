// Runs another program to its end, for tests that check the tool's files with other tools (the
// AVR toolchain's avr-objcopy): no shell, standard input from /dev/null.
#pragma once

#include <string>
#include <vector>

struct program_result {
    int status;          // exit status, or 128 + signal number; 127 when it could not start
    std::string output;  // standard output and standard error together
};

program_result run_program(const std::string& program, const std::vector<std::string>& arguments);

// The program of this name on the PATH, or "" when it is not installed.
std::string program_on_path(const std::string& name);
