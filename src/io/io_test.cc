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

// The damage watch follows the lines as they are read; what it finds must
// not depend on where the buffer's fills fall or on how a line was read.
TEST_F(TextFileTest, DamageIsFoundWhereverItLies) {
  struct Case {
    std::string bytes;
    TDamage found;
    std::uint32_t line;
  };
  const std::string x255(255, 'x');
  // Lines of 99 characters and CR LF up to just below the first fill's end.
  std::string filler;
  for (int i = 0; i < 655; ++i) filler += std::string(99, 'f') + "\r\n";  // 65,505 bytes
  const Case kCases[] = {
      {"a\r\nb\r\n", TDamage::None, 0},
      {x255 + "\r\n" + x255 + "\n", TDamage::None, 0},
      {"a\r\n" + x255 + "y\r\n", TDamage::LongLine, 2},
      {x255 + "\rz\r\n", TDamage::LongLine, 1},     // the lone CR as 256th character
      {std::string(254, 'x') + std::string("\t\0\r\n", 4), TDamage::LongLine, 1},  // control bytes count
      {"a\r\nb\rc\r\n", TDamage::LoneCr, 2},
      {"a\r\nb\r", TDamage::LoneCr, 2},             // the last byte
      {"a\r\n\x1a \t\r\n\0", TDamage::None, 0},     // blanks behind the end
      {"a\r\n\x1a" "b", TDamage::TextAfterEnd, 2},
      {"a\x1a\r\nb", TDamage::TextAfterEnd, 1},
      {filler + "a\r\nb\r\n", TDamage::None, 0},     // lines across the fill's end
      {filler + x255 + "\r\n", TDamage::None, 0},
      {filler + "a\r\n" + x255 + "y\r\n", TDamage::LongLine, 657},
      {filler + std::string(40, 'x') + "\rb\r\n", TDamage::LoneCr, 656},
      {filler + "a\r\n" + std::string(30, 'x') + "\r", TDamage::LoneCr, 657},
      {"a\r\n\x1a" + filler + "b", TDamage::TextAfterEnd, 2},  // far behind the end
      {"a\r\n\x1a" + std::string(70000, ' ') + "\r\n", TDamage::None, 0},
      {filler + "\x1a" + filler + "b", TDamage::TextAfterEnd, 656},
      {"\xEF\xBB\xBF" + x255 + "\r\n", TDamage::None, 0},
      {"\xEF\xBB\xBF" "a\rb", TDamage::LoneCr, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes.substr(c.bytes.size() > 65505 ? 65505 : 0, 30));
    Write("in.txt", c.bytes);
    static TextFile file;
    ASSERT_EQ(0, OpenText(file, "in.txt"));
    WatchDamage(file);
    Str255 spare;
    std::string_view line;
    int lines = 0;
    while (MustReadNextLine(file, spare, line) && lines < 100000) ++lines;
    EXPECT_EQ(0, FinishDamageWatch(file));
    EXPECT_EQ(c.found, file.damage.found);
    if (c.found != TDamage::None) {
      EXPECT_EQ(c.line, file.damage.foundLine);
    }
    EXPECT_EQ(0, CloseText(file));
  }
}

namespace {

class TCollect final : public TTextTap {
 public:
  void Passing(std::string_view bytes) override { seen.append(bytes); }
  std::string seen;
};

}  // namespace

// The bytes written after the tap is set pass it once each, in order,
// whether they left at a flush or are handed over while still buffered.
TEST_F(TextFileTest, TapSeesWhatIsWrittenAfterIt) {
  static TextFile file;
  Str255 temp;
  ASSERT_EQ(0, CreateTempText(file, ".", "out.txt", "out.txt", temp));
  MustWriteLine(file, "header");
  TCollect tap;
  SetTap(file, &tap);
  std::string want;
  for (int i = 0; i < 3000; ++i) {
    std::string line = std::to_string(i) + std::string(i % 250, 'q');
    MustWriteLine(file, line);
    want += line + "\r\n";
  }
  TapBuffered(file);
  SetTap(file, nullptr);
  MustWriteLine(file, "after");
  EXPECT_EQ(0, CloseText(file));
  EXPECT_GT(want.size(), kTextBufferSize);
  EXPECT_EQ(want, tap.seen);
  EXPECT_EQ("header\r\n" + want + "after\r\n", Read(std::string(temp.View())));

  // Written to nowhere, the bytes still pass the tap.
  static TextFile nowhere;
  CreateNowhereText(nowhere, "nowhere");
  TCollect counted;
  SetTap(nowhere, &counted);
  for (int i = 0; i < 3000; ++i) MustWriteLine(nowhere, std::to_string(i) + std::string(i % 250, 'q'));
  TapBuffered(nowhere);
  EXPECT_EQ(want, counted.seen);
}
