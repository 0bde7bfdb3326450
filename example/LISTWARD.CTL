; ListWard example control file: one zone-9 net, checked and rewritten in place.
ZONE 9
NET 999
TABFILE LISTWARD.TAB
CMTFILE LISTWARD.CMT
; Segments arrive in in/; the newest NET999.* there is checked.
INBOUND in
FILE NET999.* 9:999/0
; A dated record of every run, appended to (one line per event):
; LOGFILE listward.log
; Commands run through $COMSPEC, or /bin/sh when it is not set.
NOTIFY echo Errors found: send %FILE% to %NODE%
NOERR echo No errors: %FILE% for %NODE% needs no mail
