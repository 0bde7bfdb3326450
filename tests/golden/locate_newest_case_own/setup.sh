# Last year's segment and the backup are older than the new year's.
touch -d '2025-12-20 10:00' in/NET999.358
touch -d '2025-12-21 10:00' in/NET999.999.bak
touch -d '2026-01-01 10:00' in/NET999.004
touch -d '2026-01-01 10:00' in/net888.118
touch -d '2026-01-01 10:00' in/NET777.118
touch -d '2026-01-08 10:00' in/NET777.RPT
