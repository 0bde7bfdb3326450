mkdir -p in
cd in
# The first bytes of each archive format, then bytes of no meaning.
tail='\x00\x08\x00\x00\x00\x21\x00\x5a\x35\x2c\x2c\x2c'
printf "PK\\x03\\x04$tail" > NET100.ZIP
printf 'PK\x05\x06\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' > NET101.ZIP
printf "\\x1a\\x08NET102.102\\x00$tail" > NET102.ARC
printf "\\x60\\xea$tail" > NET103.ARJ
printf "\\x25\\x11-lh5-$tail" > NET104.LZH
printf "\\x25\\x11-lzs-$tail" > NET105.LZS
printf "Rar!\\x1a\\x07\\x01\\x00$tail" > NET106.RAR
printf "7z\\xbc\\xaf\\x27\\x1c$tail" > NET107.7Z
printf "\\x1f\\x8b\\x08\\x00$tail" > NET108.GZ
printf 'BZh91AY&SY,,,,,,\r\n' > NET109.BZ2
printf "\\xfd7zXZ\\x00$tail" > NET110.XZ
printf "\\x28\\xb5\\x2f\\xfd$tail" > NET111.ZST
# A nodelist difference file: its edit script is no list of entries.
printf ';A Fidonet Nodelist for Friday, December 11, 2026 -- Day number 345 : 12345\r\n\r\nD2\r\nA1\r\n,3,New_Node,Town,Sys_Op,-Unpublished-,9600\r\n' > NET112.DIF
# A ZIP archive that a small a lets the search take, and one named as a segment.
printf "PK\\x03\\x04$tail" > NET113.a52
printf "PK\\x03\\x04$tail" > NET114.Z52
# Shorter than any signature, or not one after all: segments.
printf 'BZ' > NET120.120
printf '\x1a\x01' > NET121.121
printf ';D2 in a comment\r\nA1,3,Node_Three,Town,Sys_Op,-Unpublished-,9600\r\n' > NET122.122
