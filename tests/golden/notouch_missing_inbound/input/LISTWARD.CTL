; The inbound directory is missing: found before the first segment, with
; its error number as exit code (3). Nothing is run.
NOTOUCH
INBOUND missing
NOERR echo no errors
EXECUTE echo closing
FILE NET999.123 9:999/0
FILE NET999.* 9:999/0
