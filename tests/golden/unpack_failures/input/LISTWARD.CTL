; The unpacker fails on NET100's archive, which is kept; on NET300's it
; removes the archive itself, so it is not deleted (what it unpacked is
; taken). Both are skipped. The command runs in a private directory inside
; the inbound directory, where the archive is ../<name>.
INBOUND in
UNCOMPRESS sh ../../unpack.sh %FILE%
FILE NET100.A* 9:100/0
FILE NET300.A* 9:300/0
