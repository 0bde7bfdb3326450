# Stands in for an unpacker that fails on damaged archives and one that
# removes the archive after unpacking it.
case "$1" in
  */NET100.*) echo "unpack: $1 is damaged"; exit 1 ;;
  */NET300.*) tar -xmf "$1" && rm "$1" ;;
esac
