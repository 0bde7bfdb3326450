; ListWard example control file for Windows: one zone-9 net, checked and
; rewritten in place. Run listward.exe in this folder.
ZONE 9
NET 999
TABFILE LISTWARD.TAB
CMTFILE LISTWARD.CMT
; Segments arrive in in\; the newest NET999.* there is checked.
INBOUND in
FILE NET999.* 9:999/0
; Segments that arrive packed (FILE NET999.A*) are unpacked in the inbound
; folder first. With the tar.exe of Windows 10 and later:
;UNCOMPRESS tar -xf %FILE%
; or with an unzip of your choice on the PATH (Info-ZIP's, for example):
;UNCOMPRESS unzip -o %FILE%
; Commands run through cmd.exe (the interpreter COMSPEC names).
NOTIFY notify.cmd %FILE% %NODE%
NOERR echo No errors: %FILE% for %NODE% needs no mail
