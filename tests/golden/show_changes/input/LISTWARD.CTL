; The example set-up with SHOWCHANGES: the report shows each changed entry
; as it arrived and as it was written, a removed one as removed.
ZONE 9
NET 999
TABFILE LISTWARD.TAB
CMTFILE LISTWARD.CMT
; Segments arrive in in/; the newest NET999.* there is checked.
INBOUND in
FILE NET999.* 9:999/0
SHOWCHANGES
