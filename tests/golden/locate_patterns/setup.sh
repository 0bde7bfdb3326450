mkdir in/NET999.ZZZ in/ZDIR
# One time for the matching files, whatever order a checkout wrote them in:
# the name decides among equal times.
touch -d @1000000000 in/NET999.111 in/NET999.118
