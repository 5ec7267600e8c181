// Parameter checks of the text routines. They stay in every build: a broken
// caller must stop the program rather than write through a bad pointer.
#ifndef VORLENT_CONTRACT_H
#define VORLENT_CONTRACT_H

// Reports "Assertion failed: EXPR, file vorlent, line LINE" and ends the
// program; it does not return.
void contract_failed(const char *expression, int line);

#define CONTRACT_CHECK(expression)                                                                 \
    do {                                                                                           \
        if (!(expression))                                                                         \
            contract_failed(#expression, __LINE__);                                                \
    } while (0)

#endif
