; Archive names that cmd.exe would read as more than a name: "&" starts a
; second command, "%...%" is replaced by a variable, "^" escapes. Such names
; are kept and never reach a command (the marker file "pwned" never
; appears); the plain NET100.A01 is unpacked by unpack.bat.
ZONE 9
NET 999
INBOUND in
UNCOMPRESS ..\..\unpack.bat %FILE%
FILE NET100.A* 9:100/0
FILE NET200.A* 9:200/0
FILE NET300.A* 9:300/0
FILE NET400.A* 9:400/0
