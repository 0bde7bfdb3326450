; Segments that reading would drop or merge text of: checked and reported
; to their end, notified, but never rewritten. NET100 has CR-only line ends,
; NET200 text after a Ctrl-Z, NET300 is binary, NET400 has a line of 300
; characters. NET500 ends with a Ctrl-Z and only blank bytes after it: it
; is whole and rewritten.
ZONE 9
NET 999
INBOUND in
NOTIFY echo notify %FILE% %NODE%
NOERR echo noerr %FILE% %NODE%
FILE NET100.100 9:100/0
FILE NET200.200 9:200/0
FILE NET300.300 9:300/0
FILE NET400.400 9:400/0
FILE NET500.500 9:500/0
