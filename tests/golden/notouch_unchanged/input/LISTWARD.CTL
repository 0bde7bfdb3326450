; Check and report only. No comment file here. Both entries write SAME.RPT,
; the second replacing the first; NET997.100 does not exist. NET996.100's
; report would overwrite the segment itself: it is in use, and stays whole.
ZONE 9
NET 999
NOTOUCH
INBOUND in
NOERR echo clean %NODE% %FILE%
FILE NET998.100 9:998/0 SAME.RPT
FILE NET997.100 9:997/0
FILE NET996.100 9:996/0 in/NET996.100
FILE NET999.100 9:999/0 SAME.RPT
