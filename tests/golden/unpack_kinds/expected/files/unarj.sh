tail -c +5 "$1" > NET103.069
