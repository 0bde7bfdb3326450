mkdir stage outside SUB.TXT NET999.SUB .lw-unpack-Old123
echo 'left by a killed run' > .lw-unpack-Old123/NET999.100
echo 'outside text' > outside/zz.sh
echo 'victim text' > victim
printf ';A Fidonet Nodelist for Friday, December 11, 2026 -- Day number 345 : 00000\r\nHost,999,Net_999,Town,Sysop,1-555-0100,300,XA\r\n,1,Node_1,Town,Sysop,1-555-0101,300,XA\r\n' > stage/NET999.100
ln -s victim stage/NET123.TXT
printf 'FILE NET999.* 9:999/0\r\nEXECUTE touch pwned\r\n' > stage/LISTWARD.CTL
mkdir stage/in
ln -s ../victim stage/in/NET123.TXT
echo 'one' > stage/PAIR.1
ln stage/PAIR.1 stage/PAIR.2
mkfifo stage/NET999.FIF
# The same dangers named like the segment, and what is no segment by its
# content: each refused for what it is.
ln -s ../outside/zz.sh stage/NET999.LNK
printf 'a report of the archive\r\n' > stage/NET999.RPT
mkdir stage/NET999.DIR
echo 'two' > stage/NET999.P1
ln stage/NET999.P1 stage/NET999.P2
echo 'odd' > 'stage/NET999.odd name'
echo 'file' > stage/NET999.SUB
printf 'PK\x03\x04\x00\x08\x00\x00' > stage/NET999.ZIP
printf ';A Fidonet Nodelist difference\r\nD2\r\n' > stage/NET999.DIF
# An older segment beside the newer: only the newer is taken.
printf ';A Fidonet Nodelist for Friday, December 4, 2026 -- Day number 338 : 00000\r\n' > stage/NET999.090
echo 'odd' > 'stage/odd name'
echo 'file' > stage/SUB.TXT
tar --mtime=@0 --owner=0 --group=0 --numeric-owner --sort=name -cf NET999.A18 -C stage .
rm -r stage
