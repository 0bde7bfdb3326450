# A FIFO no one writes to, as the control file: refused at once.
mkfifo LISTWARD.CTL
