tar -cf in/NET300.A03 -C stage NET300.300
rm -r stage
