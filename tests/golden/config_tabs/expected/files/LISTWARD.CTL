; Tabs count as blanks around values; a keyword far from every known one
; (a newer version's) is passed over and the run goes on.
ZONE 2	
NET	999 	
INBOUND	in	
SCHEDULE friday
NOTIFY	echo notify %NODE%	
FILE	NET999.118	2:999/0	
