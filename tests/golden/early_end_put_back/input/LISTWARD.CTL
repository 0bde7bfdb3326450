; NET999.100's report cannot be created, so the segment is skipped and
; stays unchanged. NET999.DIR is a directory, not a segment file, and is
; refused. NET999.300's report names the segment itself, which is in use,
; so it stays unchanged too. NET999.200 then completes, so EXECUTE runs.
ZONE 9
INBOUND in
EXECUTE echo closing
FILE NET999.100 9:999/0 nodir/X.RPT
FILE NET999.DIR 9:999/1
FILE NET999.300 9:999/3 in/NET999.300
FILE NET999.200 9:999/2
