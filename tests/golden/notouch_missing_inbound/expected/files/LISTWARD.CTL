; The inbound directory is missing: the fixed name is reported (error 3),
; the pattern finds nothing. No segment completes, so nothing is run.
NOTOUCH
INBOUND missing
NOERR echo no errors
EXECUTE echo closing
FILE NET999.123 9:999/0
FILE NET999.* 9:999/0
