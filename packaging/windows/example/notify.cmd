@echo off
rem Run by NOTIFY after a segment with errors: %1 is the report, %2 the
rem node the segment came from. Send the report to the node here, with the
rem mail program or tosser you use; this one only says what to send.
echo Errors found: send %1 to %2
