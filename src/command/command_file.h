// The command file: the tokens between "Begin" and "End", key lookup and argument tokens.
#pragma once

#include <cstdint>

constexpr unsigned max_tokens = 100;
constexpr unsigned token_buffer_size = 80;   // a token of at most 79 characters
constexpr int key_absent = -1;

extern char* command_tokens[max_tokens];
extern uint16_t token_count;

// Reads the command file named by the one argument after the tool's name into command_tokens,
// or ends the run through fatal_stop. Leaves the command file open.
void read_command_file(int argc, char** argv);

// Position of the first token equal to key, or key_absent.
int find_key(const char* key);

// The token k places after the key at position; the caller keeps position + k below
// token_count (see require_argument).
const char* key_argument(int position, unsigned k);

// The token k places after the key at position; when the block ends before it, the run ends
// through fatal_stop with a message naming the key.
const char* require_argument(int position, unsigned k);

// Gives back every token buffer (the fatal stop's first step).
void free_command_tokens();
