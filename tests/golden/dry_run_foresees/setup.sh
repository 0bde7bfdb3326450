mkdir in/NET999.DIR
