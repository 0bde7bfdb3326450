; A first control file with typos: each is shown with its line, and the
; run goes on as before (net 0, no inbound, no notification).
ZONE 2
NET 9x

INBUOND in
Notfy echo %NODE%
 NOTIFY indented lines have no keyword
TABFILE tables/zone2.tab
FILE NET999.118 2:999/0
FLAGS CM
