mkdir in
pack() { tar --mtime=@0 --owner=0 --group=0 --numeric-owner -cf "in/$1" -C stage -- "$2"; }
pack NET100.A01 NET100.100
pack 'NET200.A1"; touch pwned; echo "' NET200.200
pack 'NET300.A1$(touch pwned)' NET300.300
pack -x.A01 -x.500
pack NET400.A01 NET400.A01
rm -r stage
