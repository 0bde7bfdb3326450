; --dry-run unpacks an archive in a private directory under TMPDIR, which
; is gone afterwards; the archive stays. One that cannot be unpacked there
; is kept, as in a real run.
ZONE 9
INBOUND in
NOTIFY echo notify %NODE% %FILE%
UNCOMPRESS tar -xmf %FILE%
FILE NET500.A* 9:500/0
FILE NET600.A* 9:600/0
