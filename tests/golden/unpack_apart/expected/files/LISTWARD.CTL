; The inbound directory is the working directory, and the archive tries to
; reach past it: a link named like the report, to a file outside; a link
; named like another FILE line's literal name; a new control file; a
; directory holding a link; a hard-linked pair; a FIFO; a name no command
; may see; a file named like a directory that is there. None of them is
; taken and each is named once; the segment is, the archive goes, and the
; outside file, the victim and the control file stay as they were. A
; private directory that a killed run left is removed.
ZONE 9
NET 999
UNCOMPRESS tar -xmf %FILE%
FILE NET999.A* 9:999/0
FILE NET123.TXT 9:123/0
