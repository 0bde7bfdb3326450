tar --mtime=@0 --owner=0 --group=0 --numeric-owner --sort=name -cf in/NET300.A03 -C stage NET300.300
rm -r stage
