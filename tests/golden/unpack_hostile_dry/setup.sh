# The same setup as the real run's case.
bash @CASE@/../unpack_hostile/setup.sh
