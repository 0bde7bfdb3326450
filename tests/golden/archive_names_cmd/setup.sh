# Names Windows allows, each a way out of a plain name on cmd.exe's line.
for name in 'NET200.A1&copy NET200.A1 pwned' 'NET300.A%PATH%' 'NET400.A1^&copy x pwned'; do
  printf 'Host,1,X,Y,Z,1-1,9600,XA\r\n' > "in/$name"
done
