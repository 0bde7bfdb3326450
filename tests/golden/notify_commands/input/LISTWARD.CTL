; NOERR and NOTIFY run in NOTIFYPATH, EXECUTE in EXECUTEPATH. A placeholder
; in capitals switches its replacement on; the first occurrence in any
; letter case is replaced. EXECUTE has no placeholders.
ZONE 9
INBOUND in
NOTIFYPATH notify
NOERR echo noerr %node% %NODE% %File% %FILE%
NOTIFY echo notify %node% %file%
EXECUTEPATH exec
EXECUTE echo closing %FILE%
FILE NET100.100 9:100/0
FILE NET200.200 9:200/0 NET200.TXT
