; NET999.100's report cannot be created, so the segment, already moved
; aside, is put back unchanged. NET999.DIR is a directory and cannot be
; moved aside. NET999.300's report names the segment itself, which is in
; use, so it is put back too. NET999.200 then completes, so EXECUTE runs.
ZONE 9
INBOUND in
EXECUTE echo closing
FILE NET999.100 9:999/0 nodir/X.RPT
FILE NET999.DIR 9:999/1
FILE NET999.300 9:999/3 in/NET999.300
FILE NET999.200 9:999/2
