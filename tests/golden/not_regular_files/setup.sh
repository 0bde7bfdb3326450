mkfifo in/fifo.100
mkdir in/dir.300
