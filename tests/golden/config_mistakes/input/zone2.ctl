; A first control file with typos: each is shown with its line, both files
; are read to the end, and the run stops before it changes anything: net 0,
; no inbound and no notification would be a run of the wrong segment.
ZONE 2
NET 9x

INBUOND in
Notfy echo %NODE%
 NOTIFY indented lines have no keyword
TABFILE tables/zone2.tab
FILE NET999.118 2:999/0
FLAGS CM
