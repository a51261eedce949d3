// Reading adapter definition files: the items and their forms, and every kind of fault named
// with its file and line, whether the text breaks the format or the definition breaks the
// port's rules.
#include <gtest/gtest.h>

#include <string>

#include "adapter/adapter_file.h"
#include "adapter/builtin_adapters.h"
#include "support/run_state.h"
#include "support/text.h"

namespace {

// The four signals of an STK200-like cable, which the fault cases build on.
const std::string signals = "reset 9\nsck 6\nmosi 7\nmiso 10\n";

TEST(AdapterFile, ReadsEveryItem)
{
    const adapter_reading reading = read_adapter_text(
        "# A home-made cable\n"
        "name home-made\n"
        "reset ~9      # through an inverting stage\n"
        "sck 6\nmosi 7\nmiso 11\n"
        "buffer 4 ~5\n"
        "supply 2 3\n"
        "led-error 1\nled-ready 14\nled-programming ~16\nled-verifying 17\n"
        "at-end reset\n",
        "home.adapter");
    ASSERT_TRUE(reading.ok()) << adapter_fault_message(reading.fault);
    adapter_definition expected;
    expected.name = "home-made";
    expected.reset = {9, true};
    expected.sck = {6};
    expected.mosi = {7};
    expected.miso = {11};
    expected.buffer = {{4}, {5, true}};
    expected.supply = {2, 3};
    expected.led_error = {1};
    expected.led_ready = {14};
    expected.led_programming = {16, true};
    expected.led_verifying = {17};
    expected.at_end = adapter_end::reset;
    EXPECT_EQ(reading.definition, expected);
}

// What editors and users write besides the plain form: any case, commas in a list, tabs,
// CR LF line ends, a byte-order mark, a Ctrl-Z and whatever a DOS editor left after it,
// UTF-8 in comments.
TEST(AdapterFile, TakesTheFormsUsersWrite)
{
    const adapter_reading reading = read_adapter_text(
        "\xEF\xBB\xBF# J\xC3\xB6rg's cable\r\n"
        "NAME Cable-2\r\n"
        "\tReset\t9\r\n"
        "SCK 6\r\nMosi 7\r\nmiso 10\r\n"
        "\r\n"
        "buffer 4,5\r\n"
        "supply 2, 3 ,8\r\n"
        "At-End RESET\r\n"
        "\x1a\x01junk after the end",
        "c.adapter");
    ASSERT_TRUE(reading.ok()) << adapter_fault_message(reading.fault);
    EXPECT_EQ(reading.definition.name, "Cable-2");
    EXPECT_EQ(reading.definition.reset, (adapter_line{9, false}));
    EXPECT_EQ(reading.definition.buffer, (std::vector<adapter_line>{{4}, {5}}));
    EXPECT_EQ(reading.definition.supply, (std::vector<unsigned>{2, 3, 8}));
    EXPECT_EQ(reading.definition.at_end, adapter_end::reset);
}

// Lines that end in CR alone (an old Mac editor, a file pasted from a serial terminal) are
// lines, also mixed with CR LF: they read as the same definition, and a fault names its line.
TEST(AdapterFile, CrAloneEndsALine)
{
    const adapter_reading cable = read_adapter_text("# cable\rreset 9\rsck 6\r\nmosi 7\rmiso 10\r", "c.adapter");
    ASSERT_TRUE(cable.ok()) << adapter_fault_message(cable.fault);
    EXPECT_EQ(cable.definition, read_adapter_text("# cable\nreset 9\nsck 6\nmosi 7\nmiso 10\n", "c.adapter").definition);

    const adapter_reading gpio = read_adapter_text("reset 25\rsck 11\rmosi 10\rmiso 9\rgpio gpiochip0", "pi.adapter");
    ASSERT_TRUE(gpio.ok()) << adapter_fault_message(gpio.fault);
    EXPECT_EQ(gpio.definition.transport, adapter_transport::gpio);
    EXPECT_EQ(gpio.definition.reset, (adapter_line{25, false}));

    const adapter_reading fault = read_adapter_text("reset 9\r\rsck 6\r\nmosy 7\r", "c.adapter");
    ASSERT_FALSE(fault.ok());
    EXPECT_EQ(fault.fault.line, 4u) << adapter_fault_message(fault.fault);
}

TEST(AdapterFile, WithoutANameTakesTheFilesAndReleasesAtTheEnd)
{
    for (const auto& [file, name] : {std::pair{"cables/my-cable.adapter", "my-cable"},
                                     std::pair{"board", "board"}, std::pair{"./.hidden", ".hidden"},
                                     std::pair{"a.b/c.d.e", "c.d"}}) {
        const adapter_reading reading = read_adapter_text(signals, file);
        ASSERT_TRUE(reading.ok()) << adapter_fault_message(reading.fault);
        EXPECT_EQ(reading.definition.name, name);
        EXPECT_EQ(reading.definition.at_end, adapter_end::released);
        EXPECT_TRUE(reading.definition.buffer.empty());
        EXPECT_FALSE(reading.definition.led_error);
    }
}

// Every built-in adapter written as a file reads back as itself: the format holds each
// pin-out Kestrel knows.
TEST(AdapterFile, EachBuiltInAdapterWrittenAsAFileReadsBack)
{
    for (const adapter_definition& adapter : builtin_adapters()) {
        const adapter_reading reading = read_adapter_text(adapter_file_text(adapter), "x");
        ASSERT_TRUE(reading.ok()) << adapter.name << ": " << adapter_fault_message(reading.fault);
        EXPECT_EQ(reading.definition, adapter) << adapter_file_text(adapter);
    }
}

// A GPIO adapter: its chip as the user names it and each signal as a line offset on it, any
// offset the chip may have; written as a file, it reads back as itself.
TEST(AdapterFile, ReadsAGpioAdapterAndWritesItBack)
{
    const adapter_reading reading = read_adapter_text(
        "# a Raspberry Pi's header\n"
        "reset 25\nsck 11\nmosi 10\nmiso ~9   # through an inverting level shifter\n"
        "buffer 124\n"
        "GPIO pinctrl-bcm2711\n",
        "pi.adapter");
    ASSERT_TRUE(reading.ok()) << adapter_fault_message(reading.fault);
    adapter_definition expected;
    expected.name = "pi";
    expected.transport = adapter_transport::gpio;
    expected.gpio_chip = "pinctrl-bcm2711";
    expected.reset = {25};
    expected.sck = {11};
    expected.mosi = {10};
    expected.miso = {9, true};
    expected.buffer = {{124}};
    EXPECT_EQ(reading.definition, expected);

    const std::string text = adapter_file_text(reading.definition);
    EXPECT_EQ(text, "name pi\ngpio pinctrl-bcm2711\nreset 25\nsck 11\nmosi 10\nmiso ~9\nbuffer 124\n");
    const adapter_reading again = read_adapter_text(text, "again");
    ASSERT_TRUE(again.ok()) << adapter_fault_message(again.fault);
    EXPECT_EQ(again.definition, expected);
    for (const char* chip : {"gpiochip0", "/dev/gpiochip4", "0", "gpio-sim.0-node0"}) {
        const adapter_reading named = read_adapter_text(std::string("gpio ") + chip + "\n" + text.substr(text.find("reset")), "x");
        ASSERT_TRUE(named.ok()) << chip << ": " << adapter_fault_message(named.fault);
        EXPECT_EQ(named.definition.gpio_chip, chip);
    }
}

struct fault_case {
    const char* what;
    std::string text;
    unsigned long line;   // 0: the whole file's fault
    const char* reason;   // a part of the reason
};

TEST(AdapterFile, EachFaultNamesTheFileTheLineAndTheReason)
{
    const std::string long_comment = "# " + std::string(199, 'x') + "\n";
    const fault_case cases[] = {
        // The port's rules.
        {"a signal missing", "reset 9\nsck 6\nmosi 7\n", 0,
         "no miso pin is given: an adapter needs reset, sck, mosi and miso"},
        {"an empty file", "", 0, "no reset pin is given"},
        {"an output on a status pin", "reset 9\nsck 13\nmosi 7\nmiso 10\n", 2,
         "sck on pin 13: pin 13 is an input of the port (status bit 4); sck needs an output"},
        {"MISO on a data pin", "reset 9\nsck 6\nmosi 7\nmiso 2\n", 4,
         "miso on pin 2: pin 2 is an output of the port (data bit 0); miso needs an input"},
        {"MISO on a control pin", "reset 9\nsck 6\nmosi 7\nmiso 16\n", 4,
         "miso on pin 16: pin 16 is an output of the port (control bit 2)"},
        {"a buffer pin on a status pin", signals + "buffer 4 15\n", 5, "buffer on pin 15"},
        {"a supply pin on a status pin", signals + "supply 11\n", 5, "supply on pin 11"},
        {"an LED on a status pin", signals + "led-ready 12\n", 5, "led-ready on pin 12"},
        {"a ground pin", "reset 20\nsck 6\nmosi 7\nmiso 10\n", 1,
         "reset on pin 20: pins 18 to 25 are ground"},
        {"a pin past the connector", "reset 9\nsck 6\nmosi 26\nmiso 10\n", 3,
         "mosi on pin 26: a DB-25 connector has pins 1 to 25"},
        {"pin 0", signals + "buffer 0\n", 5, "buffer on pin 0: a DB-25 connector"},
        {"pin 0 for an LED", signals + "led-verifying ~0\n", 5,
         "led-verifying on pin 0: a DB-25 connector has pins 1 to 25"},
        {"a pin given to two items", signals + "buffer 4 9\n", 5,
         "pin 9 is given to both reset and buffer"},
        {"a pin given to two items, the signal later",
         "led-error 7\nreset 9\nsck 6\nmosi ~7\nmiso 10\n", 4,
         "pin 7 is given to both mosi and led-error"},
        {"a pin twice in a list", signals + "supply 2 3 2\n", 5, "pin 2 is given twice to supply"},
        {"the first of two faults", "reset 9\nsck 6\nmosi 10\nmiso 10\nbuffer 15\n", 3,
         "mosi on pin 10"},
        {"a missing item after a bad line", "reset 9\nsck 12\n", 2, "sck on pin 12"},
        // The format.
        {"an unknown item", signals + "clock 5\n", 5,
         "unknown item 'clock': the items are name, gpio, reset, sck, mosi, miso, buffer, "
         "supply, led-error, led-ready, led-programming, led-verifying and at-end"},
        {"an item twice", "sck 6\n\nsck 7\n", 3, "sck is given twice (first on line 1)"},
        {"a word for a pin", "reset nine\n", 1,
         "'nine' of reset is not a pin: a pin is its DB-25 number, with a '~' before it where the "
         "cable inverts the signal"},
        {"a '~' alone", "reset ~\n", 1, "'~' of reset is not a pin"},
        {"a sign", "reset +9\n", 1, "'+9' of reset is not a pin"},
        {"a number no connector has", "reset 99999999999999999999\n", 1,
         "'99999999999999999999' of reset is not a pin"},
        {"a list without pins", signals + "buffer # none\n", 5,
         "buffer is given nothing: it takes one pin or more"},
        {"a signal without its pin", "reset\n", 1, "reset is given nothing: it takes a pin"},
        {"two pins for one signal", "reset 9 10\n", 1, "reset takes one pin, but '10' follows it"},
        {"an inverted supply pin", signals + "supply 2 ~3\n", 5, "supply pin '~3' takes no '~'"},
        {"an unknown end", signals + "at-end later\n", 5,
         "at-end is released or reset, not 'later'"},
        {"a name of two words", "name my cable\n", 1,
         "name takes one name, but 'cable' follows it"},
        {"a name beyond ASCII", "name caf\xc3\xa9\n", 1,
         "the name 'caf\\xc3\\xa9' holds a character other than letters, digits and "},
        {"a long name", "name " + std::string(33, 'n') + "\n", 1,
         "the name 'nnnnnnnnnnnnnnnnnnnnnnnn...' is longer than 32 characters"},
        {"an overlong line, even a comment", signals + long_comment, 5,
         "the line is longer than 200 characters"},
        {"a control byte", "reset 9\nsck 6\x01\n", 2,
         "byte 0x01 is not text: this is no adapter definition"},
        {"a zero byte in a comment", std::string("# \0\n", 4), 1, "byte 0x00 is not text"},
        {"binary junk", "\x7f" "ELF\x02\x01\x01", 1, "byte 0x7f is not text"},
        {"a file too long", std::string(adapter_file_max_bytes + 1, '\n'), 0,
         "longer than 65536 bytes: this is no adapter definition"},
        // A GPIO adapter's rules: lines, not pins, and nothing of a parallel-port cable.
        {"a GPIO signal missing", "gpio gpiochip0\nreset 25\nsck 11\nmosi 10\n", 0,
         "no miso line is given: a GPIO adapter needs reset, sck, mosi and miso"},
        {"a GPIO line given to two signals", "gpio gpiochip0\nreset 25\nsck 11\nmosi 11\nmiso 9\n", 4,
         "line 11 is given to both sck and mosi"},
        {"a GPIO buffer on a signal's line", "gpio 0\nreset 25\nsck 11\nmosi 10\nmiso 9\nbuffer 9\n", 6,
         "line 9 is given to both miso and buffer"},
        {"two buffer enables on GPIO", "gpio 0\nreset 25\nsck 11\nmosi 10\nmiso 9\nbuffer 23 24\n", 6,
         "buffer takes one line on a GPIO adapter, not 2"},
        {"supply pins on GPIO", "gpio 0\nreset 25\nsck 11\nmosi 10\nmiso 9\nsupply 2\n", 6,
         "supply is for a parallel-port cable: a GPIO adapter takes gpio, reset, sck, mosi, miso "
         "and buffer"},
        {"an LED on GPIO", "led-ready 17\ngpio 0\nreset 25\nsck 11\nmosi 10\nmiso 9\n", 1,
         "led-ready is for a parallel-port cable"},
        {"the chip held in reset on GPIO", "gpio 0\nreset 25\nsck 11\nmosi 10\nmiso 9\nat-end reset\n", 6,
         "at-end reset is for a parallel-port cable: a GPIO adapter's lines are given back when the "
         "run ends, and the target's pull-up takes RESET high"},
        {"a word for a line, the chip named after it", "sck eleven\ngpio gpiochip0\n", 1,
         "'eleven' of sck is not a line: a line is its offset on the GPIO chip, with a '~' before "
         "it where the wiring inverts the signal"},
        {"two lines for one signal", "gpio 0\nreset 25 24\n", 2, "reset takes one line, but '24' follows it"},
        {"a signal without its line", "gpio 0\nmiso\n", 2, "miso is given nothing: it takes a line"},
        {"a chip item without its chip", "gpio # the header\n", 1,
         "gpio is given nothing: it takes the chip, by its name (gpiochip0), its path "
         "(/dev/gpiochip0) or its label"},
        {"two chips", "gpio gpiochip0 gpiochip1\n", 1, "gpio takes one chip, but 'gpiochip1' follows it"},
        {"a chip beyond ASCII", "gpio pinctrl-\xc2\xb5\n", 1,
         "the chip 'pinctrl-\\xc2\\xb5' holds a character beyond ASCII"},
        {"a chip of a long name", "gpio /dev/" + std::string(100, 'g') + "\n", 1, "is longer than 100 characters"},
        {"the chip twice", "gpio 0\nGPIO 1\n", 2, "gpio is given twice (first on line 1)"},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.what);
        const adapter_reading reading = read_adapter_text(c.text, "cable.adapter");
        ASSERT_FALSE(reading.ok());
        EXPECT_EQ(reading.fault.file, "cable.adapter");
        EXPECT_EQ(reading.fault.line, c.line);
        EXPECT_TRUE(contains(reading.fault.reason, c.reason)) << reading.fault.reason;
    }
}

TEST(AdapterFile, FaultMessageNamesFileAndLine)
{
    EXPECT_EQ(adapter_fault_message({"cable.adapter", 4, "miso on pin 2: ..."}),
              "cable.adapter, line 4: miso on pin 2: ...");
    EXPECT_EQ(adapter_fault_message({"cable.adapter", 0, "no miso pin is given"}),
              "cable.adapter: no miso pin is given");
    EXPECT_EQ(adapter_fault_message({"", 0, "no adapter"}), "no adapter");
}

TEST(AdapterFile, ReadsAFileAndNamesItInItsFaults)
{
    const std::string good = temp_path("good.adapter");
    write_file(good, signals + "buffer 4 5\n");
    adapter_reading reading = read_adapter_file(good);
    ASSERT_TRUE(reading.ok()) << adapter_fault_message(reading.fault);
    EXPECT_EQ(reading.definition.name, "good");
    EXPECT_EQ(reading.definition.buffer.size(), 2u);

    const std::string bad = temp_path("bad.adapter");
    write_file(bad, signals + "sck 5\n");
    EXPECT_EQ(adapter_fault_message(read_adapter_file(bad).fault),
              bad + ", line 5: sck is given twice (first on line 2)");

    // One byte past the limit is refused without reading the rest; the limit itself is not.
    const std::string longest = temp_path("longest.adapter");
    write_file(longest, signals + std::string(adapter_file_max_bytes - signals.size(), '\n'));
    EXPECT_TRUE(read_adapter_file(longest).ok());
    const std::string too_long = temp_path("too-long.adapter");
    write_file(too_long, read_file(longest) + "\n");
    EXPECT_EQ(read_adapter_file(too_long).fault.reason,
              "longer than 65536 bytes: this is no adapter definition");
}

TEST(AdapterFile, AFileThatCannotBeReadSaysWhy)
{
    const std::string missing = temp_path("missing.adapter");
    EXPECT_EQ(adapter_fault_message(read_adapter_file(missing).fault),
              missing + ": cannot be read: No such file or directory");
    const std::string folder = temp_path("");
    EXPECT_EQ(read_adapter_file(folder).fault.reason, "cannot be read: Is a directory");
}

}  // namespace
