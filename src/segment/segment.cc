#include "segment/segment.h"

TErrorCounters SegmentCounts;
std::int32_t CurrentZone = 0;
std::int32_t CurrentNet = 0;
TextFile ReportText;
