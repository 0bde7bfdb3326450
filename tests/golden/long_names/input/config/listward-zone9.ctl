; Names longer than 13 characters, given on the command line, as TABFILE,
; CMTFILE and on FILE lines, are used whole; so are flags and DELENTRY
; names longer than 40 characters.
ZONE 2
INBOUND in
TABFILE config/listward-zone9.tab
CMTFILE config/listward-comment.txt
FILE fidonet-NODELIST.122 2:2/0
FILE net999-segment.118 2:999/0 reports/net999-segment.rpt
