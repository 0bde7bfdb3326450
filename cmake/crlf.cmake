# cmake -DIN=<file> -DOUT=<file> -P crlf.cmake: copies IN to OUT with CR LF
# line ends, whatever the line ends of IN (LF or CR LF).
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
