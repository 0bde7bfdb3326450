; Archives named the FidoNet way are found by the segment search and
; unpacked by what they are: a ZIP by its UNPACK line, under a pattern and
; under a fixed name; an ARJ by a script of the coordinator's own; a gzip
; file, which has no UNPACK line, by UNCOMPRESS. An archive whose file is
; named otherwise is kept, and the node's submission with it.
ZONE 1
INBOUND in
UNPACK zip unzip -q -o %FILE%
UNPACK ARJ sh ../../unarj.sh %FILE%
UNCOMPRESS sh ../../unpack.sh %FILE%
FILE NET102.* 1:102/0
FILE NET103.* 1:103/0
FILE NET104.* 1:104/0
FILE NET105.A* 1:105/0
FILE NET106.Z69 1:106/0
