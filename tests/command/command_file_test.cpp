#include <gtest/gtest.h>

#include "command/command_file.h"
#include "support/run_state.h"

TEST(find_key, finds_first_occurrence_at_any_position)
{
    reset_run_state();
    set_tokens({"-CFG", "avr.cfg", "-P", "2", "-P", "3"});
    EXPECT_EQ(find_key("-CFG"), 0);
    EXPECT_STREQ(key_argument(find_key("-CFG"), 1), "avr.cfg");
    EXPECT_STREQ(key_argument(find_key("-P"), 1), "2");
    EXPECT_EQ(find_key("-cfg"), key_absent);
}
