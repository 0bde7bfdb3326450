# The names are made here: a checkout on a file system that ignores letter
# case could not hold them. Under Wine the Windows program sees all three in
# this directory and must take the same file.
mv in/upper.nl in/ZONE2.NL
mv in/mixed.nl in/Zone2.Nl
mv in/lower.nl in/zone2.nl
touch -d '2026-12-15 10:00' in/ZONE2.NL in/Zone2.Nl in/zone2.nl
