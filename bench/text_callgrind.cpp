// One repair of a benchmark text, for instruction counts under callgrind:
//   valgrind --tool=callgrind '--toggle-collect=repair_url_text*' text_callgrind TEXT
// TEXT: url (the 1 MiB wrapped URL), cjk (the same beyond ASCII), quoted
// (the same in a quoted reply),
// typical (the 120-unit wrapped URL), man (the 120-unit man-page URL), or
// nonurl (1 MiB of text that is no URL).
#include <stdio.h>
#include <string.h>

#include "bench_texts.h"
#include "url_text.h"

int main(int argc, char **argv) {
    const size_t mib = size_t(1) << 20;
    const char *name = argc > 1 ? argv[1] : "";
    std::u16string text;
    if (strcmp(name, "url") == 0)
        text = wrapped_url(mib, ascii_path());
    else if (strcmp(name, "cjk") == 0)
        text = wrapped_url(mib, cjk_path());
    else if (strcmp(name, "quoted") == 0)
        text = wrapped_url(mib, ascii_path(), u"> ");
    else if (strcmp(name, "typical") == 0)
        text = typical_url();
    else if (strcmp(name, "man") == 0)
        text = man_page_url();
    else if (strcmp(name, "nonurl") == 0)
        text = plain_text(mib / 2);
    else {
        fprintf(stderr, "usage: text_callgrind url|cjk|quoted|typical|man|nonurl\n");
        return 2;
    }
    HGLOBAL block = repair_url_text(text.c_str());
    printf("%s: %s\n", name, block != NULL ? "repaired" : "left alone");
    if (block != NULL)
        GlobalFree(block);
    bool url = strcmp(name, "nonurl") != 0;
    return (block != NULL) == url ? 0 : 1;
}
