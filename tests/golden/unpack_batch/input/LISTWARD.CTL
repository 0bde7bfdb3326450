ZONE 9
NET 999
; unpack.bat fails on NET100's archive, which is kept. Of NET999's two
; archives the newer is unpacked and deleted; the older stays and is not
; taken for the segment. A ZIP file named the FidoNet way is unpacked by
; its UNPACK line.
INBOUND in
UNCOMPRESS ..\..\unpack.bat %FILE%
UNPACK ZIP ..\..\unpack.bat %FILE%
FILE NET100.A* 9:100/0
FILE NET999.A* 9:999/0
FILE NET102.* 9:102/0
