; example
ZONE 2
NET 999
