// The help's menu and pages 1 to 6 as the user must see them, one entry per line as stored:
// a leading "\n" puts an empty line above it, a trailing one an empty line below.
#pragma once

#include <string>
#include <vector>

using help_lines = std::vector<std::string>;

extern const help_lines expected_menu;
extern const help_lines expected_page_1;
extern const help_lines expected_page_2;
extern const help_lines expected_page_3;
extern const help_lines expected_page_4;
extern const help_lines expected_page_5;
extern const help_lines expected_page_6;

// The console text of these lines: each followed by a line end.
std::string printed(const help_lines& lines);
// The first count lines only.
help_lines first_lines(const help_lines& lines, size_t count);

// Reads the UTF-8 character at text[*at] and steps over it.
char32_t next_code_point(const std::string& text, size_t* at);
// The text in code page 866, written out from the code page's own table.
std::string cp866_of(const std::string& utf8);
