# A FIFO no one writes to, as the check table: refused at once.
mkfifo tables.fifo
