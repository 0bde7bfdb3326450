; The template quotes the placeholder itself. A plain archive name is
; unpacked through it; names that could break out of the quotes, or be
; read as an option, are kept and never reach a command (the marker file
; "pwned" never appears). NET400.A01 holds a member of its own name: that
; member is not taken, so nothing is, the archive is kept as it was and the
; segment skipped.
ZONE 9
NET 999
INBOUND in
UNCOMPRESS tar -xmf "%FILE%"
FILE NET100.A* 9:100/0
FILE NET200.A* 9:200/0
FILE NET300.A* 9:300/0
FILE -x.A* 9:500/0
FILE NET400.A* 9:400/0
