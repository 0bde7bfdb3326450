; Segments whose entries the checker removes or repairs. NET100 loses its
; first entry, so a "Day number" comment becomes its first written line and
; must stay, counted in the CRC. NET200 loses every entry. Only NET300's
; findings (redundant flags) count for NOTIFY; NET400's do not.
ZONE 9
INBOUND in
NOTIFY echo notify %node% %file%
NOERR echo noerr %NODE% %FILE%
FILE NET100.100 9:100/0
FILE NET200.200 9:200/0
FILE NET300.300 9:300/0
FILE NET400.400 9:400/0
