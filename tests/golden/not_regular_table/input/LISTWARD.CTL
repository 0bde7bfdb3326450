; The check table is a FIFO (made by setup.sh): the run ends at once, as
; for a check table that is missing.
ZONE 9
NET 999
TABFILE tables.fifo
FILE NET999.118 9:999/0
