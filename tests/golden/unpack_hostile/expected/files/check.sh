mode=$(stat -c %a NET999.118)
new=$(printf '%o' $(( 0666 & ~0$(umask) )))
[ "$mode" = "$new" ] && echo "NET999.118 has the mode of a new file" || echo "NET999.118 has mode $mode"
[ "$(stat -c %u NET999.118)" = "$(id -u)" ] && echo "NET999.118 is the runner's"
[ -e pwned ] && echo "pwned"
exit 0
