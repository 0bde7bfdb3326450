ZONE 9
NET 999
; unpack.bat fails on NET100's archive, which is kept. Of NET999's two
; archives the newer is unpacked and deleted; the older stays and is not
; taken for the segment.
INBOUND in
UNCOMPRESS ..\..\unpack.bat %FILE%
FILE NET100.A* 9:100/0
FILE NET999.A* 9:999/0
