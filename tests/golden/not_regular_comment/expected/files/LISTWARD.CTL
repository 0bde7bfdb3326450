; The comment file is a FIFO (made by setup.sh): passed over as a missing
; comment file is, and the segment is checked as always.
ZONE 9
NET 999
CMTFILE comment.fifo
FILE NET999.118 9:999/0
