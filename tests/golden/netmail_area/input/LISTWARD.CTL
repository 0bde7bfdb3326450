; NETMAIL ALL: a receipt for the clean NET100.100 and a message with the
; errors of NET200.200, each to the sysop of its Host line. The area holds
; 1.msg, the high-water mark, and 5.msg: numbers go on at 6.
ZONE 9
INBOUND in
FILE NET100.100 9:100/0
FILE NET200.200 9:200/0
NETMAIL netmail ALL
NETMAILFROM 9:9/0 Region 9 Coordinator
