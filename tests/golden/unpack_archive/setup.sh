tar -cf in/NET999.A18 -C stage NET999.118
name='NET200.A1 $(touch pwned);'"'"'x'
tar -cf "in/$name" -C stage NET200.200
rm -r stage
