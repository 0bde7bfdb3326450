; Internet nodes: the IP flags make an unpublished phone without Pvt and an
; IP address as phone number valid; everything else is checked as always.
ZONE 9
NET 999
INBOUND in
FILE NET999.100 9:999/0
