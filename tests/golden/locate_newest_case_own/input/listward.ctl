; Written by hand in small letters, like the check table: found as
; LISTWARD.CTL and LISTWARD.TAB. NET999.* takes the newest match, the new
; year's NET999.004, not last year's NET999.358 or an old backup that sorts
; last by name. NET888.118 is stored in small letters. NET777's report is
; written beside its segment: last week's report matches NET777.* and is
; the newest file, but is never taken for the segment.
ZONE 9
INBOUND in
FILE NET999.* 9:999/0
FILE NET888.118 9:888/0
FILE NET777.* 9:777/0 in/NET777.RPT
