@echo off
rem Stands in for an unpacker: fails on NET100's archive and "unpacks"
rem the others by copying them to the name of the segment.
if /I "%1"=="..\NET100.A01" (
  echo unpack: %1 is damaged
  exit /b 1
)
copy /Y %1 NET999.118 >NUL
