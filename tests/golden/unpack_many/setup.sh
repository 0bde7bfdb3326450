mkdir -p in stage
printf ';A Fidonet Nodelist for Friday, December 11, 2026 -- Day number 345 : 00000\r\nHost,999,Net_999,Town,Sysop,1-555-0100,9600\r\n' > stage/NET999.118
for i in $(seq -w 1 300); do echo "read me $i" > stage/README.$i; done
deep=stage
for i in $(seq 1 100); do deep=$deep/d; done
mkdir -p $deep
echo 'at the bottom' > $deep/NET999.119
chmod 500 stage/d/d
tar --mtime=@0 --owner=0 --group=0 --numeric-owner --sort=name -cf in/NET999.A18 -C stage .
chmod 700 stage/d/d
rm -r stage
