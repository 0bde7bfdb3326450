; Tabs count as blanks around values; a keyword far from every known one
; (a newer version's) is passed over and the run goes on. In the segment a
; tab is a blank too: a line of blanks is dropped, and a tab after a baud
; rate is removed with the message about spaces.
ZONE 2	
NET	999 	
INBOUND	in	
SCHEDULE friday
NOTIFY	echo notify %NODE%	
FILE	NET999.118	2:999/0	
