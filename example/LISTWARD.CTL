; ListWard example control file: one zone-9 net, checked and rewritten in place.
ZONE 9
NET 999
TABFILE LISTWARD.TAB
CMTFILE LISTWARD.CMT
