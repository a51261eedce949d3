// Runs one of the built executables (kestrel, kestrel-sim) as a user would, for end-to-end
// tests: arguments, standard input, working directory; captures output and exit status.
#pragma once

#include <string>
#include <vector>

struct tool_result {
    int status;            // exit status, or 128 + signal number
    std::string out;       // standard output
    std::string err;       // standard error
};

tool_result run_tool(const std::string& executable, const std::vector<std::string>& arguments,
                     const std::string& input = "", const std::string& directory = "");
