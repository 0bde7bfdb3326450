; The inbound directory is the working directory, where the coordinator's
; own notification script lives. The archive carries a script of that name,
; another FILE line's segment, another node's pending archive, a dot-file
; and a set-user-ID program, beside its segment, which is itself
; set-user-ID and owned by someone else. Only the segment is taken, as a
; new file of the run's own; the coordinator's script runs unchanged and
; nothing the archive held runs or replaces anything.
; A dry run with TMPDIR in the inbound directory: it unpacks in the
; system's temporary directory instead, and says of each member what the
; real run says.
ZONE 9
NET 999
UNCOMPRESS tar -xf %FILE%
NOTIFY sh ./netmail.sh %NODE% %FILE%
NOERR sh ./netmail.sh %NODE% %FILE%
EXECUTE sh ./check.sh
FILE NET999.A* 9:999/0
FILE NET123.TXT 9:123/0
