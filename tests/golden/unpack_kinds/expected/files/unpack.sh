case "$1" in
  *.G69) gzip -dc "$1" > NET104.069 ;;
  *) tar -xf "$1" ;;
esac
