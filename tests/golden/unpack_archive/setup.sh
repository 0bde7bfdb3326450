mkdir -p in
tar --mtime=@0 --owner=0 --group=0 --numeric-owner --sort=name -cf in/NET999.A18 -C stage NET999.118
# An older archive that stays: it must not be taken for the segment.
cp in/NET999.A18 in/NET999.A11
touch -d @1000000000 in/NET999.A11
name='NET200.A1 $(touch pwned);'"'"'x'
tar --mtime=@0 --owner=0 --group=0 --numeric-owner --sort=name -cf "in/$name" -C stage NET200.200
rm -r stage
