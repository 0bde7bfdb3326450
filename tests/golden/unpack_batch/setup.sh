# The older archive, whatever order a checkout wrote them in.
touch -d @1000000000 in/NET999.A11
