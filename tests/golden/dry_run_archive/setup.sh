mkdir -p in
tar --mtime=@0 --owner=0 --group=0 --numeric-owner --sort=name -cf in/NET500.A18 -C stage NET500.118
rm -r stage
printf 'not an archive\r\n' > in/NET600.A01
