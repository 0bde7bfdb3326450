#include "check/words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every user of a word counts a character's place from its low end: the
// place of the lowest flagged byte must be the character's place in the
// text, whatever stands before or after it.
TEST(Words, PlacesCountFromTheLowEndOnEveryMachine) {
  const char text[] = "ABCDEFGHIJ";
  EXPECT_EQ(std::uint64_t{'A'}, LoadWord(text) & 0xFF);
  EXPECT_EQ(std::uint64_t{'H'}, LoadWord(text) >> 56);
  EXPECT_EQ(LoadWord(text) & LowBytes(3), LoadPart(text, 3));
  for (std::size_t at = 0; at < 8; ++at) {
    // Commas behind the first one, whose borrows may flag more, must not
    // move it.
    std::string word(8, '\x01');
    for (std::size_t k = at; k < 8; k += 2) word[k] = ',';
    SCOPED_TRACE(at);
    EXPECT_EQ(at, LowestByte(FirstBits(LoadWord(word.data()), ',')));
    word[at] = 'a';
    EXPECT_EQ(at, LowestByte(SmallLetters(LoadWord(word.data()))));
  }
}

// SmallLetters flags exactly the bytes a to z: no byte borrows from another.
TEST(Words, SmallLettersExactlyForEveryByte) {
  for (int b = 0; b < 256; ++b) {
    for (int next : {0, int{'a'}, 0xFF}) {
      char word[8] = {char(next), char(b), char(next), char(b), char(0x80), char(b), char(0x7F),
                      char(b)};
      const std::uint64_t bits = SmallLetters(LoadWord(word));
      for (int i = 0; i < 8; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        EXPECT_EQ(c >= 'a' && c <= 'z', (bits >> (8 * i + 7) & 1) != 0) << b << " at " << i;
      }
    }
  }
}

}  // namespace
