// The invalid-flag findings: the one pair whose forms differ beyond their
// lead, written for entries with one invalid flag and with a hundred.
#include "check/invalid_flags.h"

#include <cstddef>
#include <cstring>

namespace {

// The starts of the only pair whose forms differ beyond their lead: the
// console quotes the flag, the report does not.
constexpr std::string_view kInvalidFlagConsole = "# ERROR  : invalid flag \"";
constexpr std::string_view kInvalidFlagReport =
    kInvalidFlagConsole.substr(1, kInvalidFlagConsole.size() - 2);

// The invalid-flag pair, a line at a time. The lines of one entry differ
// only in the flag, so their ends are written once, at a fixed place: each
// flag is put in front of them, and the fixed start of the lines in front
// of the flag.
class TInvalidFlagLines {
 public:
  explicit TInvalidFlagLines(std::string_view node) {
    node = node.substr(0, Str255::kCapacity);
    char* end = console_ + kFlagEnd;
    end[0] = '"';
    std::memcpy(end + 1, " for ", 5);
    CopyText(end + 6, node.data(), node.size());
    CopyText(report_ + kFlagEnd, end + 1, 5 + node.size());
    endSize_ = 6 + node.size();
  }
  void Report(std::string_view flag, TSegmentState& state) {
    char* console = console_ + kFlagEnd - flag.size();
    char* report = report_ + kFlagEnd - flag.size();
    CopyText(console, flag.data(), flag.size());
    CopyText(report, flag.data(), flag.size());
    std::memcpy(console - kConsole.size(), kConsole.data(), kConsole.size());
    std::memcpy(report - kReport.size(), kReport.data(), kReport.size());
    state.Findings->Finding(
        {console - kConsole.size(), kConsole.size() + flag.size() + endSize_},
        {report - kReport.size(), kReport.size() + flag.size() + endSize_ - 1});
  }

 private:
  static constexpr std::string_view kConsole = kInvalidFlagConsole;
  static constexpr std::string_view kReport = kInvalidFlagReport;
  // Where a flag ends: room for the longest one and the start in front of it.
  static constexpr std::size_t kFlagEnd = kConsole.size() + Str255::kCapacity;
  // From kFlagEnd on: "\" for <node>"; the report's lacks the quote.
  char console_[kFlagEnd + 6 + Str255::kCapacity];
  char report_[kFlagEnd + 5 + Str255::kCapacity];
  std::size_t endSize_;
};

// The same lines for an entry with many invalid flags (a hundred, say):
// they are put together in two blocks, one per form, and handed on at once,
// their ends ("\" for <node>" and the line end) made once.
class TInvalidFlagBlocks {
 public:
  TInvalidFlagBlocks(std::string_view node, TFindingSink& sink) : sink_(sink) {
    node = node.substr(0, Str255::kCapacity);
    const TFindingSink::TLineEnds ends = sink.LineEnds();
    consoleEndSize_ = MakeEnd(consoleEnd_, "\" for ", node, ends.console);
    reportEndSize_ = MakeEnd(reportEnd_, " for ", node, ends.report);
  }
  // flag is read up to eight characters beyond its end.
  void Add(std::string_view flag) {
    if (consoleSize_ + kLongestLine > sizeof console_ ||
        reportSize_ + kLongestLine > sizeof report_)
      Hand();
    consoleSize_ += Put(console_ + consoleSize_, kConsole, flag, consoleEnd_, consoleEndSize_);
    reportSize_ += Put(report_ + reportSize_, kReport, flag, reportEnd_, reportEndSize_);
  }
  // Hands on the lines added since the last time.
  void Hand() {
    if (consoleSize_ > 0) sink_.Findings({console_, consoleSize_}, {report_, reportSize_});
    consoleSize_ = reportSize_ = 0;
  }

 private:
  static constexpr std::string_view kConsole = kInvalidFlagConsole;
  static constexpr std::string_view kReport = kInvalidFlagReport;
  static constexpr std::size_t kLineEnd = 8;  // the longest line end kept
  static constexpr std::size_t kEnd = 6 + Str255::kCapacity + kLineEnd;
  // Pieces are moved in whole words, up to 32 characters beyond a line.
  static constexpr std::size_t kLongestLine = kConsole.size() + Str255::kCapacity + kEnd + 32;

  static std::size_t MakeEnd(char* end, std::string_view lead, std::string_view node,
                             std::string_view lineEnd) {
    std::memset(end, 0, 32);  // Put moves 32 characters of a short end
    lineEnd = lineEnd.substr(0, kLineEnd);
    CopyText(end, lead.data(), lead.size());
    CopyText(end + lead.size(), node.data(), node.size());
    CopyText(end + lead.size() + node.size(), lineEnd.data(), lineEnd.size());
    return lead.size() + node.size() + lineEnd.size();
  }
  // Short flags and ends move as one or two words, what lies behind them
  // with them: the next line or the next piece overwrites it.
  static std::size_t Put(char* line, std::string_view start, std::string_view flag,
                         const char* end, std::size_t endSize) {
    std::memcpy(line, start.data(), start.size());
    char* at = line + start.size();
    if (flag.size() <= 8) {
      std::memcpy(at, flag.data(), 8);
    } else {
      CopyText(at, flag.data(), flag.size());
    }
    at += flag.size();
    if (endSize <= 32) {
      std::memcpy(at, end, 32);
    } else {
      CopyText(at, end, endSize);
    }
    return start.size() + flag.size() + endSize;
  }

  TFindingSink& sink_;
  char consoleEnd_[kEnd], reportEnd_[kEnd];
  std::size_t consoleEndSize_, reportEndSize_;
  char console_[4 * 1024], report_[4 * 1024];
  std::size_t consoleSize_ = 0, reportSize_ = 0;
};

}  // namespace

void ReportInvalidFlag(std::string_view flag, std::string_view node, TSegmentState& state) {
  TInvalidFlagLines(node).Report(flag, state);
}

void ReportInvalidFlags(const TFlagPlace* invalid, std::size_t count, const char* text,
                        std::string_view node, TSegmentState& state) {
  // Blocks pay from a few lines on.
  if (count < 4) {
    TInvalidFlagLines lines(node);
    for (std::size_t k = 0; k < count; ++k) lines.Report(invalid[k].In(text), state);
    return;
  }
  TInvalidFlagBlocks blocks(node, *state.Findings);
  for (std::size_t k = 0; k < count; ++k) blocks.Add(invalid[k].In(text));
  blocks.Hand();
}

