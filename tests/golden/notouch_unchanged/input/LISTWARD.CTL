; Check and report only. No comment file here. Both entries write SAME.RPT,
; the second replacing the first; NET997.100 does not exist.
ZONE 9
NET 999
NOTOUCH
INBOUND in
NOERR echo clean %NODE% %FILE%
FILE NET998.100 9:998/0 SAME.RPT
FILE NET997.100 9:997/0
FILE NET999.100 9:999/0 SAME.RPT
