// The help: the menu loop and the printing of its pages.
#include "help/help.h"

#include <span>
#include <string>

#include "help/charset.h"
#include "help/pages.h"
#include "platform/platform.h"

namespace {

constexpr int key_esc = 27;

void print_line(const char* line)
{
    std::string text = console_text_of(line);
    text += '\n';
    platform_console_write(text.data(), text.size());
}

void print_menu()
{
    for (const char* line : help_menu())
        print_line(line);
}

// Prints a page; at each of its stops any key, Esc included, lets it go on. False when the
// input ended at a stop: nobody is left to read the rest.
bool print_page(int number)
{
    for (const char* line : help_page(number)) {
        print_line(line);
        if (line == help_continue_prompt && platform_read_key() == key_end_of_input)
            return false;
    }
    return true;
}

}  // namespace

void show_help()
{
    // No clearing before the first menu: its leading empty line ends the fatal stop's prompt,
    // so the usage line stands right under it. After a page the menu follows its last line.
    for (;;) {
        print_menu();
        int key = platform_read_key();
        if (key == key_esc || key == key_end_of_input)
            return;
        platform_clear_screen();
        if (key >= '1' && key < '1' + help_page_count && !print_page(key - '0'))
            return;
    }
}
