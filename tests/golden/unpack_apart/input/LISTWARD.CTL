; The inbound directory is the working directory, and the archive tries to
; reach past it: a link named like another FILE line's literal name; a new
; control file; a directory holding a link; a hard-linked pair; a name no
; command may see; a file named like a directory that is there; and, named
; like the segment, a link to a file outside, the report, a directory, a
; hard-linked pair, a FIFO, an odd name, a file named like a directory
; that is there, an archive, a difference file and an older segment. Only
; the segment is taken and every other entry is named once; the archive
; goes, and the outside file, the victim and the control file stay as they
; were. A private directory that a killed run left is removed.
ZONE 9
NET 999
UNCOMPRESS tar -xmf %FILE%
FILE NET999.A* 9:999/0
FILE NET123.TXT 9:123/0
