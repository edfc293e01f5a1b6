#pragma once

// What both programs do first of all, before the libraries they link run
// their initializers (and again first thing in main, which changes nothing):
//   - standard input, output and error that were closed when the program was
//     started (cron and some service managers do that) are opened on
//     /dev/null, so that no file or socket the program opens later takes
//     descriptor 0, 1 or 2 and receives its console lines;
//   - SIGINT and SIGTERM are answered from here on by ending with status 0
//     at once (ofStopSignals.h: until the frame loop runs, nothing needs
//     closing, and a load of a second or more is not waited for), and
//     unblocked, so that a stop that came before (held back by a blocked
//     mask the program was started with) is answered too. A service manager
//     that stops a service which has only just started then sees it end
//     cleanly;
//   - SIGPIPE is ignored: standard output that is a pipe whose reader has
//     gone (`| head`, a service manager's journal gone) makes writes fail,
//     not the program end.
void prepareProcess();
