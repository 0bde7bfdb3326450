; Three segments of one time whose names differ only in letter case. Of
; names that are equal upper-cased the last byte by byte is taken:
; zone2.nl ('z' after 'Z'), whichever the directory lists first, so that
; every system takes the same file.
ZONE 2
NET 999
INBOUND in
FILE ZONE2.* 2:999/0 ZONE2.RPT
