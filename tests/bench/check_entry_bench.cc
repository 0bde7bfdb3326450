// Time of one CheckEntry on typical entries with the example check table:
// clean ones as most of a real list is, and ones that draw findings.
// Not a test: figures only (make bench).
#include <benchmark/benchmark.h>

#include <string_view>

#include "check/check.h"
#include "tables/tables.h"

namespace {

class TDiscard final : public TFindingSink {
 public:
  void Finding(std::string_view, std::string_view) override {}
};

const TCheckTables& ExampleTables() {
  static TCheckTables* tables = [] {
    auto* t = new TCheckTables;
    ReadCheckTables(LISTWARD_BENCH_TABLE, *t);
    return t;
  }();
  return *tables;
}

void Run(benchmark::State& run, std::string_view line) {
  const TCheckTables& tables = ExampleTables();
  TDiscard discard;
  TSegmentState state;
  state.CurrentZone = 2;
  state.CurrentNet = 5020;
  state.Findings = &discard;
  for (auto _ : run) {
    Str255 result = CheckEntry(line, state, tables);
    benchmark::DoNotOptimize(result);
  }
}

void CleanNode(benchmark::State& run) {
  Run(run, ",12,Some_BBS,Moscow,Ivan_Petrov,7-495-555-0112,33600,CM,XA,V34,V42B,IBN,INA:bbs.example.org,U,ENC");
}
void CleanPvt(benchmark::State& run) {
  Run(run, "Pvt,7,Point_Sys,Town,Name_Here,-Unpublished-,300,IBN,INA:host.example");
}
void Findings(benchmark::State& run) {
  Run(run, ", 3 ,Spaced BBS,Town,A_B,000-1-2,56000,cm,xa,v32bis,V32,V32B,XA,FOO,U,SMH,BAD,");
}

BENCHMARK(CleanNode);
BENCHMARK(CleanPvt);
BENCHMARK(Findings);

}  // namespace

BENCHMARK_MAIN();
