; Entries listed directly under a Zone or a Region line are outside a net:
; no Pvt prefix is made or kept there, and the nodes under a Zone line are
; named <zone>:<zone>/<node>. The table has no STRUCTURE line, so node
; numbers and Hubs are not checked and the summaries keep their eleven rows.
ZONE 1
NET 0
INBOUND in
FILE ZONE1.SEG 1:1/0
FILE REGION10.SEG 1:10/0
