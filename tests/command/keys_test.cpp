// The key table against the README's table of keys, which is what users read: the same keys,
// each with the same number of argument tokens.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "command/command_file.h"
#include "command/keys.h"
#include "support/run_state.h"

namespace {

// The README's key table: "| `-Sbf`, `-Sbe` | file | ..." rows, each key with the number of
// argument words in the second column ("—" for none; "b7 … b0" stands for eight bit names).
std::map<std::string, unsigned> readme_keys()
{
    std::ifstream readme(KESTREL_SOURCE_DIR "/README.md");
    std::string line;
    bool in_table = false;
    std::map<std::string, unsigned> keys;
    while (std::getline(readme, line)) {
        if (line.rfind("| Key | Arguments |", 0) == 0) {
            in_table = true;
            continue;
        }
        if (!in_table)
            continue;
        if (line.empty() || line[0] != '|')
            break;
        if (line.rfind("|---", 0) == 0)
            continue;
        const size_t second = line.find('|', 1);
        const size_t third = line.find('|', second + 1);
        const std::string key_column = line.substr(1, second - 1);
        std::istringstream argument_words(line.substr(second + 1, third - second - 1));
        unsigned arguments = 0;
        for (std::string word; argument_words >> word;) {
            if (word == "—")
                continue;
            arguments += word == "…" ? 6u : 1u;   // b7 … b0: b7, six between, b0
        }
        for (size_t at = key_column.find('`'); at != std::string::npos;
             at = key_column.find('`', key_column.find('`', at + 1) + 1)) {
            const size_t end = key_column.find('`', at + 1);
            keys[key_column.substr(at + 1, end - at - 1)] = arguments;
        }
    }
    return keys;
}

TEST(key_table, matches_the_readme_key_for_key)
{
    const std::map<std::string, unsigned> documented = readme_keys();
    ASSERT_EQ(documented.size(), key_count);
    for (const key_spec& key : key_table) {
        SCOPED_TRACE(key.text);
        ASSERT_EQ(documented.count(key.text), 1u);
        EXPECT_EQ(documented.at(key.text), key.arguments);
        EXPECT_LE(key.required, key.arguments);
        EXPECT_EQ(key_named(key.text), &key);
        EXPECT_STREQ(key_text(key.id), key.text);
    }
}

TEST(key_table, tells_keys_from_tokens_that_only_look_like_them)
{
    for (const char* token : {"-erase", "-FF", "-Vf0", "Erase", "-", "", "-CFG "})
        EXPECT_EQ(key_named(token), nullptr) << token;
}

TEST(key_table, lookup_by_id_finds_the_token_and_its_argument)
{
    reset_run_state();
    set_tokens({"-Ff", "-Sbf", "dump.bin", "-CFG", "avr.cfg"});
    EXPECT_EQ(find_key(key_id::sbf), 1);
    EXPECT_STREQ(key_argument(find_key(key_id::cfg), 1), "avr.cfg");
    EXPECT_TRUE(key_present(key_id::ff));
    EXPECT_FALSE(key_present(key_id::fe));
    // An absent key has no argument: the lookup never indexes before the table.
    EXPECT_EQ(key_argument(find_key(key_id::fe), 1), nullptr);
}

}  // namespace
