mkdir in/NET999.ZZZ in/ZDIR
