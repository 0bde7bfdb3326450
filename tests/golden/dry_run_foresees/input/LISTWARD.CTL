; A dry run of the setups of early_end_put_back: what the real run meets
; there (a report in a missing directory, a directory as segment, a report
; named like its segment) gets the real run's line here too, never "would
; be rewritten", and the exit status is the real run's.
ZONE 9
INBOUND in
EXECUTE echo closing
FILE NET999.100 9:999/0 nodir/X.RPT
FILE NET999.DIR 9:999/1
FILE NET999.300 9:999/3 in/NET999.300
FILE NET999.200 9:999/2
