// The fixed order of all stages of a run.
#pragma once

constexpr int exit_complete = 0;
constexpr int exit_fatal = 1;
constexpr int exit_verify_differences = 2;

// Called once with the command-line words; returns the exit status of a complete run.
int run_sequence(int argc, char** argv);
