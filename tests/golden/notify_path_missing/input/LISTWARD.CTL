; Neither command directory exists: both commands are skipped with a
; message, and the second segment is processed as usual.
INBOUND in
NOTIFYPATH missing
NOERR echo noerr %NODE%
EXECUTEPATH missing/too
EXECUTE echo closing
FILE NET100.100 9:100/0
FILE NET200.200 9:200/0
