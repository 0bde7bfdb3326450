# A FIFO no one writes to, as the comment file: passed over.
mkfifo comment.fifo
