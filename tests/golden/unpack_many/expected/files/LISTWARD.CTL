; The archive holds its segment among 300 other files and a directory tree
; 100 levels deep. The segment is taken, the first refusals are named and
; the rest counted, and the private directory goes with all it held.
ZONE 9
INBOUND in
UNCOMPRESS tar -xf %FILE%
FILE NET999.A* 9:999/0
