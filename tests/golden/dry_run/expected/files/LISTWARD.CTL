; --dry-run reads and checks what a real run would and changes nothing:
; no segment, report or other file, no command run. The console names
; the header each rewrite would get and every command a real run would
; start.
ZONE 9
INBOUND in
NOTIFYPATH notify
NOTIFY echo notify %NODE% %FILE%
NOERR echo noerr %NODE%
EXECUTEPATH exec
EXECUTE echo closing
FILE NET100.100 9:100/0
FILE NET200.* 9:200/0
FILE NET300.300 9:300/0
FILE NET400.400 9:400/0
