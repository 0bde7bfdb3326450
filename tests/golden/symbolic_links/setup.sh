ln -s ../store/NET100.100 in/NET100.100
touch -d @1000000000 in/NET200.200
ln -s ../secret.txt in/NET200.900
mkdir stage
ln -s ../secret.txt stage/NET300.300
tar --mtime=@0 --owner=0 --group=0 --numeric-owner -cf in/NET300.A01 -C stage NET300.300
rm -r stage
