// The debug assertion report of the transition module: a failed check on an
// error path writes one line naming the source file and line to the error
// stream and the operation goes on to return its failure value. It never
// shows a dialog and never ends the process.
#pragma once

// Writes "<file>(<line>): assertion failed" and counts the report.
void AfxAssertFailedLine(const char* file, int line);

// Reports made so far in this process (tests compare counts around a call).
unsigned long AssertionReportCount();

// While quiet, reports are counted but not written (readers fed thousands
// of broken buffers by a test or a fuzzer).
void SetAssertionReportsQuiet(bool quiet);

#define IMAGESPECIAL_ASSERT_FAILED(file) AfxAssertFailedLine(file, __LINE__)
