; Literal segment names that are no regular files are refused at once,
; never waited for: a FIFO that no one writes to, a device that never ends,
; a directory. The regular file after them is checked as always.
ZONE 9
NET 999
FILE in/fifo.100 9:100/0 FIFO.RPT
FILE /dev/zero 9:200/0 ZERO.RPT
FILE in/dir.300 9:300/0 DIR.RPT
FILE in/NET400.400 9:400/0
