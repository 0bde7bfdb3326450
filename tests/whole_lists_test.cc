// Whole nodelists of the shapes that are published, rewritten with a table
// that accepts every flag and checks the structure: each keeps its own header with only the CRC
// replaced, and a line that draws no message comes out as it went in, apart
// from the few repairs that are made without one.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

// What a line of a list becomes.
constexpr const char* kSame = nullptr;  // comes out as it went in
constexpr const char* kDropped = "";    // left out of the rewritten list

struct TRow {
  const char* in;
  const char* out = kSame;
  const char* node = nullptr;  // named by the messages about this line
};

struct TList {
  const char* name;
  const char* eol;  // line end of the list as it arrives
  bool ctrlZ;       // a Ctrl-Z after the last line
  std::vector<TRow> rows;
};

// A whole nodelist: zones, regions, nets, hubs and every prefix, Internet
// nodes with an unpublished phone or an IP address in the phone field, CR LF
// and a Ctrl-Z at the end.
const TList kWholeList = {
    "NODELIST.184", "\r\n", true,
    {
        {";A Synthetic FidoNet Nodelist for Friday, July 3, 2026 -- Day number 184 : 00000"},
        {";A"},
        {";A Made up for the tests of ListWard; no node in it exists."},
        {";S"},
        {"Zone,1,North_Zone,Anytown,Zed_Zone,-Unpublished-,300,CM,INA:z1.example.org,IBN,ITN"},
        {"Region,10,Region_Ten,Anytown,Rae_Region,1-555-555-0100,33600,CM,XA,V34,V42B,IBN"},
        {"Host,100,Net_Hundred,Anytown,Hal_Host,1-555-555-0101,9600,CM,XA,V32B,V42B,"
         "IBN:host.example.org:24555"},
        {"Hub,1,Hub_One,Anytown,Hub_Person,1-555-555-0102,33600,CM,XX,V34,IBN,U,NEC"},
        {",2,Node_Two,Anytown,Nia_Two,1-555-555-0103,2400,XA,TAX"},
        {",3,Ip_Only,Anytown,Ian_Three,-Unpublished-,300,CM,INA:node3.example.org,IBN,ITN:2323"},
        {",4,Ip_In_Phone,Anytown,Ida_Four,000-192-0-2-4,300,CM,IBN"},
        {",5,Zeros_For_Phone,Anytown,Fay_Five,00-00-000000,9600,MO"},
        {"Pvt,6,Private_Six,Anytown,Pat_Six,-Unpublished-,9600,XA,V34"},
        {"Hold,7,Held_Seven,Anytown,Hol_Seven,1-555-555-0107,14400,V32B,V42B,U,ENC"},
        {"Down,8,Down_Eight,Anytown,Dan_Eight,1-555-555-0108,28800,CM,XA"},
        {",9,Dial_Only_Unlisted,Anytown,Una_Nine,-Unpublished-,9600,XA",
         "Pvt,9,Dial_Only_Unlisted,Anytown,Una_Nine,-Unpublished-,9600,XA", "1:100/9"},
        {",10,Trailing_Comma,Anytown,Tom_Ten,1-555-555-0110,9600,CM,XA,",
         ",10,Trailing_Comma,Anytown,Tom_Ten,1-555-555-0110,9600,CM,XA", "1:100/10"},
        {",11,Glued_User_Flag,Anytown,Gus_Eleven,1-555-555-0111,9600,CM,UNEC",
         ",11,Glued_User_Flag,Anytown,Gus_Eleven,1-555-555-0111,9600,CM,U,NEC"},
        {",12,Empty_Flag,Anytown,Em_Twelve,1-555-555-0112,9600,CM,,XA",
         ",12,Empty_Flag,Anytown,Em_Twelve,1-555-555-0112,9600,CM,XA"},
        {",13,Three_Numbers_Only,Anytown,Bo_Thirteen,000-1-2-3,9600,CM,IBN",
         "Pvt,13,Three_Numbers_Only,Anytown,Bo_Thirteen,-Unpublished-,9600,CM,IBN", "1:100/13"},
        {"", kDropped},
        {"Host,200,Net_Two_Hundred,Othertown,Hope_Host,1-555-555-0200,9600,CM,XA,V34,#09"},
        {",1,Longest_System_Name_Of_The_Synthetic_Lists_Fills_Its_Line,Anytown_Somewhere,"
         "Lou_Longline,1-555-555-0201,9600,CM,XA,V34,V42B,IBN,INA:long-entry.example.org"},
        {",2,Long_Host_Name,Othertown,Lee_Two,-Unpublished-,300,CM,IBN,"
         "INA:a-very-long-host-name-for-a-node.example.org"},
        // With the structure checks a list that begins with a Zone line is a
        // zone segment, which holds one zone.
        {"Zone,2,South_Zone,Elsewhere,Zoe_Zone,-Unpublished-,300,CM,INA:z2.example.org,IBN",
         kSame, "2:2/0"},
        {"Region,20,Region_Twenty,Elsewhere,Ray_Region,2-555-555-0100,9600,CM,XA,V34"},
        {"Host,201,Net_201,Elsewhere,Han_Host,2-555-555-0201,9600,CM,XA,V32B"},
        {",1,Node_Of_201,Elsewhere,Pia_One,2-555-555-0202,1200,XA"},
        {";S End of the synthetic list"},
    }};

// A region segment as a region sends it up, stored with LF line ends.
const TList kRegionSegment = {
    "REGION65.346", "\n", true,
    {
        {";A Region 65 Nodelist segment for Friday, December 11, 2026 -- Day number 345 : 48532"},
        {";S Made up for the tests of ListWard."},
        {"Region,65,Region_Sixty_Five,Somecity,Reg_Coordinator,86-10-555-0100,9600,CM,XA,V34"},
        {",1,Regional_Hub,Somecity,Rex_One,86-10-555-0101,9600,CM,XA,V34,V42B,TAH"},
        {"Host,650,Net_650,Somecity,Hos_Six,86-10-555-0650,9600,CM,XA,V32B"},
        {",1,Node_One,Somecity,One_Person,86-10-555-0651,9600,XX,V32B,Z19,Trw"},
        {",2,Address_As_Phone,Somecity,Two_Person,202-0-2-7,9600,V32B,U,Some_Note"},
        {"Down,3,Down_Node,Somecity,Three_Person,-UNPUBLISHED-,9600,CM",
         "Down,3,Down_Node,Somecity,Three_Person,-Unpublished-,9600,CM"},
        {",4,Leading_Zero,Somecity,Four_Person,86-10-555-0654,09600,CM",
         ",4,Leading_Zero,Somecity,Four_Person,86-10-555-0654,9600,CM"},
        {"Host,651,Net_651,Othercity,Hos_Seven,86-20-555-0651,9600,CM,XA,V32B,V42B"},
        {",1,Node_Of_651,Othercity,Oon_Person,86-20-555-0652,9600,XA,UMon-Sat",
         ",1,Node_Of_651,Othercity,Oon_Person,86-20-555-0652,9600,XA,U,Mon-Sat"},
        {"Pvt,2,Private_Node,Othercity,Pri_Person,-Unpublished-,9600,XA"},
    }};

// A network other than FidoNet whose nodes are reached over the Internet
// only, with its own user flags and an 8-bit character in a comment.
const TList kOthernet = {
    "OTHERNET.198", "\r\n", true,
    {
        {";A Othernet Nodelist for Friday, July 17, 2026 -- Day number 198 : 12345"},
        {";S Hub hosted in M\xC3\xBCnchen"},
        {"Zone,99,Othernet_Zone,Internet,Zara_Zone,-Unpublished-,300,CM,IBN,ITN,"
         "INA:zone.example.net"},
        {"Host,1,Othernet_Net,Internet,Hugo_Host,-Unpublished-,300,CM,IBN,INA:host.example.net,U,MY"},
        {",1,Bbs_One,Internet,Olga_One,-Unpublished-,9600,CM,IBN,ITN:2323,INA:one.example.net,U,MY,SC"},
        {",2,Bbs_Two,Internet,Otto_Two,-Unpublished-,9600,CM,IBN:24556,INA,U,ZT:0123abcd"},
        {",3,Bbs_Three,Internet,Omar_Three,Unpublished,9600,CM,ITN,INA:three.example.net",
         "Pvt,3,Bbs_Three,Internet,Omar_Three,-Unpublished-,9600,CM,ITN,INA:three.example.net",
         "99:1/3"},
        {",4,Dial_Node,Internet,Oda_Four,1-555-555-0199,9600,CM,XA,V34"},
        {",5,Telnet_Only,Internet,Ole_Five,000-198-51-100-5,9600,ITN:2323"},
    }};

// A zone segment as a zone coordinator sends it up: nodes listed directly
// under the Zone line (named <zone>:<zone>/<node>) and under Region lines,
// which are outside a net and so never Pvt, then nets with hubs, where an
// unpublished phone still asks for Pvt.
const TList kZoneSegment = {
    "ZONE3.352", "\r\n", false,
    {
        {";A Zone 3 segment for Friday, December 18, 2026 -- Day number 352 : 00000"},
        {";S Made up for the tests of ListWard."},
        {"Zone,3,Zone_Three,Anytown,Zia_Zone,61-2-555-0000,9600,CM,XA,IBN"},
        {",1,Zone_Level_Bbs,Anytown,Zel_One,61-2-555-0001,9600,CM,XA"},
        {",2,Zone_Level_Ip,Anytown,Zac_Two,-Unpublished-,9600,CM,IBN,INA:z3.example.org"},
        {",3,Zone_Level_Mail_Only,Anytown,Zed_Three,-Unpublished-,9600,CM"},
        {",4,Zone_Level_Bad_Phone,Anytown,Zeb_Four,000-0-0-0-0,9600,CM",
         ",4,Zone_Level_Bad_Phone,Anytown,Zeb_Four,-Unpublished-,9600,CM", "3:3/4"},
        {"Pvt,5,Zone_Level_Pvt,Anytown,Zoe_Five,-Unpublished-,9600,CM",
         ",5,Zone_Level_Pvt,Anytown,Zoe_Five,-Unpublished-,9600,CM", "3:3/5"},
        {"Region,50,Region_Fifty,Othertown,Reg_Fifty,61-3-555-0050,9600,CM,XA"},
        {",1,Independent_Ip,Othertown,Ina_One,-Unpublished-,9600,CM,IBN"},
        {",2,Independent_Mail,Othertown,Ima_Two,-Unpublished-,9600,CM"},
        {"Pvt,3,Independent_Pvt,Othertown,Ipe_Three,-Unpublished-,9600,CM",
         ",3,Independent_Pvt,Othertown,Ipe_Three,-Unpublished-,9600,CM", "3:50/3"},
        {"Hold,4,Independent_Held,Othertown,Iho_Four,61-3-555-0054,9600,CM"},
        {"Down,5,Independent_Down,Othertown,Ido_Five,-Unpublished-,9600,CM"},
        {"Host,500,Net_500,Othertown,Hos_Five,61-3-555-0500,9600,CM,XA"},
        {"Hub,10,Hub_Ten,Othertown,Hub_Ten,61-3-555-0510,9600,CM,XA"},
        {",11,Node_Eleven,Othertown,Nel_Eleven,61-3-555-0511,9600,CM"},
        {"Pvt,12,Private_Twelve,Othertown,Pri_Twelve,-Unpublished-,9600,CM"},
        {",13,Unlisted_Thirteen,Othertown,Uli_Thirteen,-Unpublished-,9600,CM",
         "Pvt,13,Unlisted_Thirteen,Othertown,Uli_Thirteen,-Unpublished-,9600,CM", "3:500/13"},
        {",14,Ip_Fourteen,Othertown,Ipo_Fourteen,-Unpublished-,9600,CM,IBN"},
        {"Hub,20,Hub_Twenty,Othertown,Hub_Twenty,61-3-555-0520,9600,CM"},
        {",21,Node_Twenty_One,Othertown,Nod_Twentyone,61-3-555-0521,9600,CM"},
        {"Host,501,Net_501,Othertown,Hos_One,61-3-555-0501,9600,CM"},
        {",1,Node_Of_501,Othertown,Noe_One,61-3-555-5011,9600,CM"},
        {"Region,51,Region_Fifty_One,Faraway,Reg_Fiftyone,61-4-555-0051,9600,CM"},
        {",1,Independent_Far,Faraway,Ifa_One,-Unpublished-,9600,CM,IBN"},
        {";S End of zone 3"},
    }};

constexpr char kTable[] =
    "BAUDRATE 300 1200 2400 9600 14400 16800 19200 28800 33600\r\n"
    "FLAGS *\r\n"
    "USER *\r\n"
    "IPFLAGS IBN IBN:* IFC IFC:* IFT IFT:* ITN ITN:* IVM IVM:* IP IP:* INA INA:*\r\n"
    "STRUCTURE\r\n";

// CRC-16/XMODEM bit by bit, apart from the program's own computation.
std::uint16_t Crc16(const std::string& bytes) {
  std::uint16_t crc = 0;
  for (unsigned char b : bytes) {
    crc ^= static_cast<std::uint16_t>(b << 8);
    for (int i = 0; i < 8; ++i)
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

std::string Arriving(const TList& list) {
  std::string bytes;
  for (const TRow& row : list.rows) bytes += std::string(row.in) + list.eol;
  if (list.ctrlZ) bytes += '\x1A';
  return bytes;
}

std::vector<std::string> SplitCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  EXPECT_EQ(bytes.size(), start) << "text after the last line end";
  return lines;
}

class WholeListsTest : public TempDirTest {
 protected:
  // Runs listward in the test directory; its console output and exit code.
  std::pair<std::string, int> Run() {
    const char* bin = std::getenv("LISTWARD_BIN");
    EXPECT_NE(nullptr, bin) << "LISTWARD_BIN names the built program";
    if (bin == nullptr) return {"", -1};
#ifdef _WIN32
    // Through cmd.exe, which quotes with double quotes and gives the exit
    // code as it is.
    FILE* pipe = _popen(("\"" + std::string(bin) + "\" 2>&1").c_str(), "rb");
#else
    FILE* pipe = popen((std::string("'") + bin + "' 2>&1").c_str(), "r");
#endif
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
#ifdef _WIN32
    return {out, _pclose(pipe)};
#else
    int status = pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
#endif
  }
};

TEST_F(WholeListsTest, KeepOwnHeaderAndEveryLineWithoutAMessage) {
  const TList* lists[] = {&kWholeList, &kRegionSegment, &kOthernet, &kZoneSegment};
  std::string control = "ZONE 1\r\nNET 0\r\n";
  for (const TList* list : lists) {
    Write(list->name, Arriving(*list));
    control += std::string("FILE ") + list->name + " 1:1/0\r\n";
  }
  Write("LISTWARD.CTL", control);
  Write("LISTWARD.TAB", kTable);
  Write("LISTWARD.CMT", "");
  // An entry of the longest length allowed passes untouched.
  ASSERT_EQ(157u, std::string(kWholeList.rows[22].in).size());

  auto [console, code] = Run();
  EXPECT_EQ(0, code) << console;
  EXPECT_EQ(std::string::npos, console.find("\n!")) << console;

  // Every message names its node; together they name the lines marked so.
  std::set<std::string> named, marked;
  const std::regex message(R"(^[#=] .* for (\d+:\d+/\d+)\S*$)");
  std::smatch m;
  std::size_t start = 0;
  for (std::size_t end; (end = console.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = console.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("# Processing file ", 0) == 0) continue;
    if (std::regex_match(line, m, message))
      named.insert(m[1]);
    else
      EXPECT_TRUE(line.empty() || (line[0] != '#' && line[0] != '=')) << line;
  }
  for (const TList* list : lists)
    for (const TRow& row : list->rows)
      if (row.node != nullptr) marked.insert(row.node);
  EXPECT_EQ(marked, named) << console;

  for (const TList* list : lists) {
    SCOPED_TRACE(list->name);
    std::string written = Read(list->name);
    std::vector<std::string> lines = SplitCrLf(written);
    ASSERT_FALSE(lines.empty());
    std::string header = list->rows[0].in;
    ASSERT_EQ(header.size(), lines[0].size());
    EXPECT_EQ(header.substr(0, header.size() - 5), lines[0].substr(0, header.size() - 5));
    char crc[6];
    std::snprintf(crc, sizeof crc, "%05u", Crc16(written.substr(lines[0].size() + 2)));
    EXPECT_EQ(crc, lines[0].substr(header.size() - 5));

    std::vector<std::string> want;
    for (std::size_t i = 1; i < list->rows.size(); ++i) {
      const TRow& row = list->rows[i];
      if (row.out == kSame)
        want.emplace_back(row.in);
      else if (*row.out != '\0')
        want.emplace_back(row.out);
    }
    EXPECT_EQ(want, std::vector<std::string>(lines.begin() + 1, lines.end()));
  }
}

}  // namespace
