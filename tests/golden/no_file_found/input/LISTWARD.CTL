; A FILE entry that finds no file is named on the console (a cron log
; shows which segment did not come); a FILE line without its node word is
; named too and processed as before.
INBOUND in
NOERR echo noerr [%NODE%]
UNCOMPRESS tar -xmf %FILE%
FILE NET100.100 9:100/0
FILE NET200.200 9:200/0
FILE NET300.* 9:300/0
FILE NET400.A* 9:400/0
FILE NET100.100
