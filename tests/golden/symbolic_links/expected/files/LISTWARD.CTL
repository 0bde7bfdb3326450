; A literal name that is a symbolic link: the segment is rewritten where the
; link points, and the link stays a link. A pattern never takes a link: not
; the newer NET200.900 planted in the inbound directory; both it and
; NET300.300, which the archive holds and which is never taken from it
; (the archive is kept), point at a file outside, which stays unread.
ZONE 9
NET 999
INBOUND in
UNCOMPRESS tar -xmf %FILE%
FILE NET100.100 9:100/0
FILE NET200.* 9:200/0
FILE NET300.A* 9:300/0
