; The segments of outside_a_net with STRUCTURE in the table, and a line
; added at the end of each: node numbers used twice in a net or out of
; range, and Hubs outside a net, are reported and counted in one more row
; of the summaries; the entries stay as they are. The added lines are ones
; that the segment's first line does not allow: a second Zone line in the
; zone segment, a second Region line in the region segment, a Region line
; in the net segment. A node of NET20.SEG has no SysOp and an 8-bit
; character in its name: two warnings, not counted.
; NET20.SEG has structure errors alone, and they choose NOTIFY too.
ZONE 1
NET 0
INBOUND in
FILE ZONE1.SEG 1:1/0
FILE REGION10.SEG 1:10/0
FILE NET20.SEG 1:20/0
NOTIFY echo notify %NODE%
NOERR echo noerr %NODE%
