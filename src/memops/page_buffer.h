// The fast wire's flash pages: the programming pass's bytes are gathered a page at a time, so
// that a page of nothing but 0xFF is neither loaded nor written (programming a 1 leaves a flash
// cell as it is), and each page that is written is ended by polling.
#pragma once

#include <cstdint>

// Whether flash programming goes through the page buffer: the fast wire on a chip whose page
// size is a page an AVR has (a power of two up to 256 bytes).
bool pages_buffered();

// Takes the flash byte at counter into its place in its page; bytes never given (the holes of a
// text image) are not loaded. The page is loaded and written once its last byte is in, or when
// a byte of another page comes.
void buffer_flash_byte(uint32_t counter, uint8_t byte);

// Loads and writes what is left of the last page, if anything; the pass is over.
void flush_flash_page();
