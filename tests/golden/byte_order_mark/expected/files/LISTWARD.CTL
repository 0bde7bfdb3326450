ZONE 2
; Every file of this run begins with a UTF-8 byte-order mark, as a current
; editor may save it: the mark is dropped, the first lines count, and the
; segment is rewritten without it.
INBOUND in
FILE NET999.118 2:999/0
UNKNOWN! line 7 for the count
