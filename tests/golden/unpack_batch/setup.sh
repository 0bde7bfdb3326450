# The older archive, whatever order a checkout wrote them in.
touch -d @1000000000 in/NET999.A11

# A ZIP file by its first bytes, named as hubs name them.
printf 'PK\x03\x04\x00\x08\x00\x00' > in/NET102.Z69
