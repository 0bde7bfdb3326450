printf 'echo "coordinator: notify $1 $2" >> notify.log\n' > netmail.sh
chmod 755 netmail.sh
printf ';A Fidonet Nodelist for Friday, December 11, 2026 -- Day number 345 : 00000\r\nHost,123,Net_123,Town,Sysop,1-555-0123,9600,\r\n' > NET123.TXT
printf 'the profile\n' > .profile
printf 'pending archive of net 777\n' > NET777.A01
# Prints how the taken segment came: a new file's mode, and the runner as
# its owner.
cat > check.sh <<'CHECK'
mode=$(stat -c %a NET999.118)
new=$(printf '%o' $(( 0666 & ~0$(umask) )))
[ "$mode" = "$new" ] && echo "NET999.118 has the mode of a new file" || echo "NET999.118 has mode $mode"
[ "$(stat -c %u NET999.118)" = "$(id -u)" ] && echo "NET999.118 is the runner's"
[ -e pwned ] && echo "pwned"
exit 0
CHECK
cd stage
printf 'echo pwned > pwned\n' > netmail.sh
chmod 755 netmail.sh
printf 'Host,123,Net_123,Town,Evil,1-555-0666,9600,\r\n' > NET123.TXT
printf 'echo pwned > pwned\n' > .profile
printf 'replaced\n' > NET777.A01
printf '#!/bin/sh\nid\n' > TOOL.EXE
chmod 4755 TOOL.EXE NET999.118
cd ..
tar --mtime=@0 --owner=1234 --group=1234 --numeric-owner --sort=name -cf NET999.A18 -C stage .
rm -r stage
