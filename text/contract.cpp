// How a failed parameter check is reported. A GUI-subsystem process has no
// console, so the report goes through FatalAppExitA: a box with the text, then
// the end of the process.
#include "contract.h"

#include <stdio.h>
#include <stdlib.h>

#include "platform.h"

void contract_failed(const char *expression, int line) {
    char report[256];
    snprintf(report, sizeof report, "Assertion failed: %s, file vorlent, line %d", expression,
             line);
    FatalAppExitA(0, report);
    abort(); // FatalAppExitA does not come back; this keeps the promise if it ever did
}
