// A fatal application exit: the report goes to stderr, where a test can read it.
#include "platform.h"

#include <stdio.h>
#include <stdlib.h>

void WINAPI FatalAppExitA(UINT uAction, LPCSTR lpMessageText) {
    (void)uAction;
    fprintf(stderr, "%s\n", lpMessageText);
    fflush(stderr);
    abort();
}
