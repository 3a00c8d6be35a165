// Termination signals during engine runs.
//
// SIGINT and SIGTERM are caught only while at least one engine run is in
// progress (the first run installs the handler, the last one restores what
// the process had before). Each signal is recorded and counted process-wide
// (signals are process-wide); the runs stop at their next check. At the
// fourth signal the handler gives the process back its own handling and
// raises the signal again, so an insisting user still ends the program the
// way the program would end without the engine; the engine itself never
// ends the process. When the last run ends, the record is cleared, so a
// later run starts clean.
#pragma once

class CSignalScope {
public:
    CSignalScope();
    ~CSignalScope();
    CSignalScope(const CSignalScope&) = delete;
    CSignalScope& operator=(const CSignalScope&) = delete;
};
