// The help on consoles of other character sets: the same pages, byte for byte in that set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_text.h"
#include "help/charset.h"
#include "help/help.h"
#include "platform/recorder/recorder.h"
#include "support/run_state.h"

namespace {

constexpr int esc = 27;

// What a set without Cyrillic shows: one '?' for every character beyond ASCII.
std::string question_marks_of(const std::string& utf8)
{
    std::string bytes;
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = next_code_point(utf8, &at);
        bytes += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return bytes;
}

std::string as_stored(const std::string& utf8) { return utf8; }

std::string help_console_in(const char* charset, const std::vector<int>& keys)
{
    reset_run_state();
    help_use_charset(charset);
    recorder_push_keys(keys);
    show_help();
    help_use_charset(nullptr);
    return recorder_console();
}

TEST(help_charset, cp866_table_of_the_test_itself)
{
    EXPECT_EQ(cp866_of("Ключи Ёё АПаяп"), "\x8a\xab\xee\xe7\xa8 \xf0\xf1 \x80\x8f\xa0\xef\xaf");
}

// Page 2 (the 34-column layout, the trailing blank of line 2) and the menu around it, in each
// kind of console. A set that cannot show Cyrillic gets one '?' per letter, so the English
// keys and the columns stay in place. UTF-8 goes out as stored, and so does the ASCII of an
// unconfigured "C" locale and a set iconv does not know: the best guess for today's terminals.
TEST(help_charset, page_2_in_each_kind_of_console)
{
    struct charset_case {
        const char* charset;
        std::string (*expected_of)(const std::string&);
    };
    const charset_case cases[] = {
        {"CP866", cp866_of},           {"IBM866", cp866_of},
        {"ISO-8859-1", question_marks_of}, {"UTF-8", as_stored},
        {"utf8", as_stored},           {"ANSI_X3.4-1968", as_stored},
        {"NO-SUCH-CHARSET", as_stored},
    };
    std::string utf8 = printed(expected_menu) + '\f' + printed(expected_page_2) + printed(expected_menu);
    for (const charset_case& c : cases) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(help_console_in(c.charset, {'2', esc}), c.expected_of(utf8));
    }
}

// Every page, page 7 and its ё included, comes out in CP866 as the UTF-8 pages do in UTF-8.
TEST(help_charset, every_page_in_cp866_matches_its_utf8_text)
{
    for (int key = '1'; key <= '7'; ++key) {
        SCOPED_TRACE(std::string("page ") + static_cast<char>(key));
        std::vector<int> keys = {key, 'x', 'x', esc};
        EXPECT_EQ(help_console_in("CP866", keys), cp866_of(help_console_in("UTF-8", keys)));
    }
}

// A character the console cannot show costs one '?' and nothing else, also in the middle of a
// word and next to characters it can show.
TEST(help_charset, an_unshowable_character_does_not_garble_the_rest_of_the_line)
{
    help_use_charset("KOI8-R");
    EXPECT_EQ(console_text_of("1533АП6 «ab» ok"), "1533\xe1\xf0" "6 ?ab? ok");
    help_use_charset("ISO-8859-5");
    EXPECT_EQ(console_text_of("Ёж→ж ©"), "\xa1\xd6?\xd6 ?");
    help_use_charset(nullptr);
}

}  // namespace
