; What interrupted runs left behind. NLSEGtmp.$$$ of an older version may
; be the only copy of a segment: it is kept, named once at the start, and
; no pattern takes it (NLSEG*.* finds nothing else). The hidden temporary
; files of a killed run go when their segment or report is written again;
; the one for NET300, which is not processed, stays.
ZONE 9
NET 999
FILE NLSEG*.* 9:1/0
FILE NET100.* 9:100/0
FILE NET200.200 9:200/0
