@echo off
rem Stands in for an unpacker: fails on NET100's archive and "unpacks"
rem the others by copying them to the name of the segment; of the ZIP file
rem it writes a segment.
if /I "%1"=="..\NET100.A01" (
  echo unpack: %1 is damaged
  exit /b 1
)
if /I "%1"=="..\NET102.Z69" (
  echo Host,102,Net_102,Town,Sysop,1-555-0102,300> NET102.069
  exit /b 0
)
copy /Y %1 NET999.118 >NUL
