@echo off
rem Runs the command its arguments make, then writes the exit status Windows
rem gives it, as a batch file reads it, to the file SHAPES_EXIT_STATUS names.
rem Under Wine the wait status of the program's own process is no witness of
rem it: wineserver kills (SIGKILL) a process that takes longer than about half
rem a second to exit once it has told the server so, as it may on a loaded
rem machine. The redirection comes first: "echo 0>FILE" would redirect handle 0.
%*
>"%SHAPES_EXIT_STATUS%" echo %ERRORLEVEL%
