# cmake -DMANDOC=<mandoc> -DIN=<page> -DOUT=<html> -P man_html.cmake: the
# manual page as HTML for the Windows download, its references to the other
# pages as links, and a note for Windows readers at the top, since the text
# is written for both systems.
execute_process(COMMAND "${MANDOC}" -Thtml -Wstop,warning "${IN}"
                OUTPUT_VARIABLE html RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${MANDOC} failed on ${IN}")
endif()
string(REGEX REPLACE "<b>(listward|listward-checks)</b>\\(([1-8])\\)"
       "<a href=\"\\1.\\2.html\"><b>\\1</b>(\\2)</a>" html "${html}")
string(REPLACE "<body>" "<body>
<p><i>On Windows: commands run through cmd.exe (the interpreter COMSPEC
names) where this page says /bin/sh; paths take backslashes, as in
<b>..\\name</b> for <b>../name</b>; the Task Scheduler stands for cron
(README.txt shows the steps). The other pages:
<a href=\"listward.1.html\">listward(1)</a>,
<a href=\"listward.5.html\">listward(5)</a>,
<a href=\"listward-checks.7.html\">listward-checks(7)</a>.</i></p>" html "${html}")
file(WRITE "${OUT}" "${html}")
