@echo off
rem Stands in for an unpacker: "unpacks" NET100's archive by copying it to
rem the segment's name.
copy /Y %1 NET100.100 >NUL
