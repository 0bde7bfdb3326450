; Which file each name finds in the inbound directory; checked only.
NOTOUCH
INBOUND in
UNCOMPRESS tar -xf %FILE%
; NET999.* without the directory NET999.ZZZ: NET999.118
FILE NET999.1* 9:999/1 P1.RPT
; no archive there, so no command: NET999.118
FILE NET999.A* 9:999/2 P2.RPT
; small a is no archive pattern: the "archive" itself
FILE NET998.a* 9:998/3 P3.RPT
; no dot: the last plain file, not the directory ZDIR
FILE SEG* 9:999/4 P4.RPT
; only hidden files match: skipped
FILE .* 9:999/5 P5.RPT
; "?" alone is no pattern: the fixed name, not there
FILE NET999.1?? 9:999/6 P6.RPT
FILE NET999.111 9:999/7 P7.RPT
