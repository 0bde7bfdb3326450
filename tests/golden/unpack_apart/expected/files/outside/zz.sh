outside text
