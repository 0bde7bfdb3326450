; COMSPEC names no program: the archive is kept, the segment skipped, and
; nothing completes, so EXECUTE does not run either.
INBOUND in
UNCOMPRESS tar -xf %FILE%
EXECUTE echo closing
FILE NET999.A* 9:999/0
