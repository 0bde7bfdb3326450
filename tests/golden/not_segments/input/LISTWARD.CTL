; What is not a segment is never checked, rewritten, reported or
; notified: archives of every format in use, and a nodelist difference
; file. Files shorter than a signature are segments.
ZONE 9
INBOUND in
NOTIFY echo notify %NODE%
NOERR echo noerr %NODE%
FILE NET100.ZIP 9:100/0
FILE NET101.ZIP 9:101/0
FILE NET102.ARC 9:102/0
FILE NET103.ARJ 9:103/0
FILE NET104.LZH 9:104/0
FILE NET105.LZS 9:105/0
FILE NET106.RAR 9:106/0
FILE NET107.7Z 9:107/0
FILE NET108.GZ 9:108/0
FILE NET109.BZ2 9:109/0
FILE NET110.XZ 9:110/0
FILE NET111.ZST 9:111/0
FILE NET112.DIF 9:112/0
FILE NET113.a* 9:113/0
FILE NET114.Z52 9:114/0
FILE NET120.120 9:120/0
FILE NET121.121 9:121/0
FILE NET122.122 9:122/0
