mkdir in
# The coordinator's unpackers: an "ARJ" of ours is its two marks, two bytes
# and the segment; anything else by its name.
printf 'tail -c +5 "$1" > NET103.069\n' > unarj.sh
cat > unpack.sh <<'UNPACK'
case "$1" in
  *.G69) gzip -dc "$1" > NET104.069 ;;
  *) tar -xf "$1" ;;
esac
UNPACK
cd stage
touch -d @1000000000 *
(cd .. && TZ=UTC zip -q -X -j in/NET102.Z69 stage/NET102.069)
(printf '\140\352\000\000'; cat NET103.069) > ../in/NET103.J69
gzip -n -c NET104.069 > ../in/NET104.G69
mv NET105.069 SEGMENT.TXT
tar --mtime=@0 --owner=0 --group=0 --numeric-owner --sort=name -cf ../in/NET105.A69 SEGMENT.TXT
(cd .. && TZ=UTC zip -q -X -j in/NET106.Z69 stage/NET106.069)
cd ..
rm -r stage
