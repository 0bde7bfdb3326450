#include "io/io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_dir.h"

class TextFileTest : public TempDirTest {
 protected:
  std::vector<std::string> Lines(std::string_view bytes) {
    Write("in.txt", bytes);
    TextFile file;
    EXPECT_EQ(0, OpenText(file, "in.txt"));
    std::vector<std::string> lines;
    while (!AtEnd(file)) {
      Str255 line;
      EXPECT_EQ(0, ReadLine(file, line));
      lines.emplace_back(line.View());
      if (lines.size() > 100000) break;  // a reader that never ends fails, not hangs
    }
    EXPECT_EQ(0, CloseText(file));
    return lines;
  }
};

TEST_F(TextFileTest, ReadsLinesByTheConventions) {
  using L = std::vector<std::string>;
  struct Case { std::string bytes; L want; };
  const std::string k300(300, 'x');
  const Case kCases[] = {
      {"", L{}},
      {"a\r\nb\r\n", L{"a", "b"}},
      {"a\nb", L{"a", "b"}},                        // no final line end
      {"a\rb\rc\r", L{"abc"}},                      // CR-only ends: CRs dropped
      {"\r\n\r\n", L{"", ""}},
      {"a\r\n\x1a" "b\r\n", L{"a"}},                // Ctrl-Z ends the file
      {"a\x1a" "b\r\n", L{"a"}},                    // also inside a line
      {"\x1a", L{}},
      {std::string("a\0b\n", 4), L{std::string("a\0b", 3)}},  // NUL is a character
      {k300 + "\r\nnext\r\n", L{std::string(255, 'x'), "next"}},
      {std::string(20000, 'y') + "\nz", L{std::string(255, 'y'), "z"}},  // beyond the buffer
      // A byte-order mark at the start is dropped and takes none of the 255.
      {"\xEF\xBB\xBF" "a\r\nb\r\n", L{"a", "b"}},
      {"\xEF\xBB\xBF" + k300 + "\r\n", L{std::string(255, 'x')}},
      {"\xEF\xBB\xBF", L{}},
      {"\xEF\xBB\xBF" "\r\n", L{""}},
      {"\xEF\xBB\xBF" "\x1a" "a", L{}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "a", L{"\xEF\xBB\xBF" "a"}},  // only the first one
      {"a\r\n\xEF\xBB\xBF" "b", L{"a", "\xEF\xBB\xBF" "b"}},    // elsewhere it is text
      {"\xEF\xBB" "a", L{"\xEF\xBB" "a"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    EXPECT_EQ(c.want, Lines(c.bytes));
  }
}

TEST_F(TextFileTest, WritesCrLfAndNoCtrlZ) {
  TextFile file;
  Str255 temp;
  ASSERT_EQ(0, CreateTempText(file, ".", "out.txt", "out.txt", temp));
  MustWriteLine(file, {"first"});
  MustWriteLine(file, {});
  EXPECT_EQ(0, WriteText(file, "\n"));
  MustWriteLine(file, {"a", "b", "c"});
  EXPECT_EQ(0, CloseText(file));
  EXPECT_EQ("first\r\n\r\n\nabc\r\n", Read(std::string(temp.View())));
}

TEST_F(TextFileTest, OpenFailuresGiveErrorNumbers) {
  TextFile file;
  EXPECT_EQ(2, OpenText(file, "missing.txt"));
  EXPECT_EQ(3, OpenText(file, "nodir/missing.txt"));
  Write("sub/keep", "");
  EXPECT_EQ(5, OpenText(file, "sub"));  // a directory is no text file
  Str255 temp;
  EXPECT_EQ(3, CreateTempText(file, "nodir", "new.txt", "nodir/new.txt", temp));
}
