// Tokens of the command file that look like keys but are none. A key written in another case or
// with a letter wrong is no key, and its stage would be skipped without a word: the run says so
// once, right after the command file is read, and goes on.
#pragma once

#include "command/keys.h"

// The key the token most resembles, or nullptr when no key is close to it.
const key_spec* resembling_key(const char* token);

// One warning line for each token that begins with '-', stands where no key of the block takes
// an argument token, and is no key. A block without such tokens prints nothing.
void warn_of_unknown_keys();
