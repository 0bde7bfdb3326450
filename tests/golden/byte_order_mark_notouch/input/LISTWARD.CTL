NOTOUCH
; Under NOTOUCH a segment with a byte-order mark is checked without it
; taking part and stays on disk as it was, mark included.
ZONE 2
INBOUND in
FILE NET999.118 2:999/0
