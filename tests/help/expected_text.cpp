#include "expected_text.h"

#include <gtest/gtest.h>

#include <algorithm>

const help_lines expected_menu = {
    "\nКомандная строка:  kestrel командный_файл\n",
    "1. Формат командного файла",
    "2. Ключи управления процессом перед стиранием/прошивкой",
    "3. Ключи управления процессом стирания/прошивки",
    "4. Ключи управления процессом после стирания/прошивки",
    "5. Ключи коррекции машинозависимых функций",
    "6. Ключи описания микросхемы и формат базы данных описания кристаллов",
    "7. О программе и программистах",
    "Esc - выход, цифра - переход",
};

const help_lines expected_page_1 = {
    "Ключи в командном файле должны быть ограничены скобками Begin End",
    "Begin",
    "  -CFG avr.cfg",
    "  -Ff  file_flash.bin",
    "  -BF0 58  X X X X LOCK0 LOCK1 X X",
    "  ...",
    "  -CLK 3",
    "End",
    "\nРегистор важен, порядок перечисления ключей нет.",
    "Ключ CFG - обязателен, в avr.cfg - база описания кристаллов",
};

const help_lines expected_page_2 = {
    "-BF0 58 b7 b6 b5 b4 b3 b2 b1 b0   чтение lock битов (cmd 58) перед прошивкой",
    "-BF1 50 b7 b6 b5 b4 b3 b2 b1 b0   чтение lock битов (cmd 50) перед прошивкой ",
    "                                  b0-7 имена битов или X",
    "-Sbf file_save_flash              сохрание Flash перед прошивкой",
    "-Sbe file_save_eeprom             сохрание EEPROM перед прошивкой",
};

const help_lines expected_page_3 = {
    "-Erase                            стирание микросхемы",
    "-Cf                               проверка стирания Flash",
    "-Ce                               проверка стирания EEPROM",
    "-Ff  file_load_flash              запись Flash",
    "-Fe  file_load_eeprom             запись EEPROM",
    "Все файлы прошивок двоичные. Сначала младший, потом старший",
};

const help_lines expected_page_4 = {
    "-Vf и -Ve используют файлы загруженные в Flash и EEPROM",
    "-Vfo и -Veo применяются только для проверки прошивки",
    "-Vf                               проверка записи Flash с file_load_flash",
    "-Ve                               проверка записи EEPROM с file_load_eeprom",
    "-Vfo file_test_flash              файл проверки прошивки Flash",
    "-Veo file_test_eeprom             файл проверки прошивки EEPROM",
    "-Saf file_save_flash1             файл сохранения Flash после записи",
    "-Sae file_save_eeprom1            файл сохранения EEPROM после записи",
    "Все файлы прошивок двоичные. Сначала младший, потом старший",
    "",
    "-AF0 58 b7 b6 b5 b4 b3 b2 b1 b0   чтение lock битов перед их записью",
    "-AF1 50 b7 b6 b5 b4 b3 b2 b1 b0   чтение lock битов перед их записью",
    "                                  b0-7 имена битов или X",
    "-WF0 cmd1                         запись lock битов командой 0xAC cmd1",
    "-WF1 cmd2                         запись lock битов командой 0xAC cmd2",
};

const help_lines expected_page_5 = {
    "-P number                         задание номера порта LPT (1)",
    "\n -CLK и -WR применяются для подгонки под частоту кварца кристалла",
    "для коррекции задержек на быстрых машинах и при сниженном напряжении",
    "питания кристалла.",
    "Примеры:",
    "-CLK 3  для P133 standard",
    "-CLR 4 и -WR 10  для К-6-2 366 (83x4.5) питание AT90S8535 3,2 В\n",
    "-CLK clk_num                      удлинение CLK в clk_num раз",
    "-WR  wr_num                       удлинение временных задержек в wr_num раз",
};

const help_lines expected_page_6 = {
    "-CFG file                         база данных с описанием кристаллов",
    "                                  Обязателен!",
    "-T   type                         тип микросхемы, ключ позволяет",
    "                                  обходить неидентифицируемые кристаллы,",
    "                                  используя их название или аналоги",
    "                                  из базы данных.",
    "\nЕсли нет описания кристалла, то при запуске без -T",
    "выдаются считанные с него кодыю.",
    "\nPress any key for continue...",
    "\nФормат описания кристалла в базе данных, текст ASCII\n",
    "id0 id1 id2 type size_Flash size_EEPROM size_Page\n",
    "id0         - байт сигнатуры производителя, адрес 0",
    "id1         - байт сигнатуры размера Flash, адрес 1",
    "id2         - байт сигнатуры кристалла, адрес 2",
    "type        - название кристалла для поиска в базе данных по ключу T",
    "size_Flash  - размер Flash в байтах (десятичный)",
    "size_EEPROM - размер EEPROM в байтах (десятичный)",
    "size_Page   - размер страницы, при страничной записи, если нет то 0",
    "              в программе размер страницы принят 256 байт",
    "\nPress any key for continue...",
    "\nПример:",
    "1e 93 01 AT90S8515 8192    512    0",
    "1e 01 01 ATmega103 131072  4096   256",
};

std::string printed(const help_lines& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

help_lines first_lines(const help_lines& lines, size_t count)
{
    return help_lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count));
}

// Reads one UTF-8 character at text[*at] and steps over it.
char32_t next_code_point(const std::string& text, size_t* at)
{
    unsigned char lead = static_cast<unsigned char>(text[*at]);
    int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    char32_t code = length == 1 ? lead : static_cast<char32_t>(lead & (0x7f >> length));
    size_t end = std::min(*at + static_cast<size_t>(length), text.size());
    for (size_t i = *at + 1; i < end; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3f);
    *at = end;
    return code;
}

// Code page 866 written out from its table: А..п at 0x80..0xAF, р..я at 0xE0..0xEF, Ё and ё
// at 0xF0 and 0xF1, ASCII as it is. Anything else has no place in the help's text.
std::string cp866_of(const std::string& utf8)
{
    std::string bytes;
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = next_code_point(utf8, &at);
        if (c < 0x80)
            bytes += static_cast<char>(c);
        else if (c >= U'А' && c <= U'п')
            bytes += static_cast<char>(0x80 + (c - U'А'));
        else if (c >= U'р' && c <= U'я')
            bytes += static_cast<char>(0xe0 + (c - U'р'));
        else if (c == U'Ё')
            bytes += '\xf0';
        else if (c == U'ё')
            bytes += '\xf1';
        else
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " is not in the help's alphabet";
    }
    return bytes;
}
