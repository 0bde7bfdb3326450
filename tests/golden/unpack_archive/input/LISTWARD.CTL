; Both segments arrive as tar archives; the second archive's name holds
; shell syntax, so it is never handed to a command: kept, not unpacked,
; and the marker file "pwned" never appears. Only the first
; placeholder is replaced, in any letter case. Of two archives only the
; last is unpacked; the other is kept and never taken for the segment.
ZONE 9
INBOUND in
UNCOMPRESS tar -xmf %file% && echo unpacked %FILE%
FILE NET999.A* 9:999/0
FILE NET200.A* 9:200/0
