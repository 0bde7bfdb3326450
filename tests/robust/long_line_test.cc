// A segment with a line of 10 MB, as a file sent by mistake can have: read
// through without a hang, checked and reported, and left as it was.
#include "run_dir.h"

namespace robust {
namespace {

class LongLineTest : public RunDirTest {};

TEST_F(LongLineTest, TenMegabyteLineIsReadThroughAndTheSegmentKept) {
  std::filesystem::path run =
      MakeRunDir("run", ControlFile({"ZONE 9", "NET 999", "INBOUND in", "FILE NET999.100 9:999/0"}));
  const std::string segment = ",1,Alpha_BBS,Townsville,Ann_One,46-8-555-0101,9600,XA\r\n,2," +
                              std::string(10 << 20, 'Z') +
                              "\r\n,3,Gamma_BBS,Townsville,Cy_Three,46-8-555-0103,9600,XA\r\n";
  WriteFile(run / "in/NET999.100", segment);
  Outcome o = RunToEnd(In(run), 60);
  // A damaged segment left as it was is a segment not processed as asked.
  EXPECT_EQ("exit code 10", Describe(o.status));
  EXPECT_EQ("", o.err);
  const std::string message = "! in/NET999.100 not rewritten: line 2 is longer than 255 characters";
  EXPECT_NE(std::string::npos, o.out.find(message + "\n\n* SUMMARY REPORT")) << o.out;
  EXPECT_NE(std::string::npos, ReadFile(run / "NET999.RPT").find(message + "\r\n\r\n SUMMARY REPORT"));
  EXPECT_TRUE(SameBytes(segment, ReadFile(run / "in/NET999.100")));
  EXPECT_EQ(std::vector<std::string>(), TempFiles(run / "in"));
}

}  // namespace
}  // namespace robust
