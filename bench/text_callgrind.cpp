// One repair of the 1 MiB wrapped URL, or one check of 1 MiB of text that is
// no URL, for instruction counts under callgrind:
//   valgrind --tool=callgrind --toggle-collect=repair_url_text text_callgrind url|nonurl
#include <stdio.h>
#include <string.h>

#include "bench_texts.h"
#include "url_text.h"

int main(int argc, char **argv) {
    bool url = argc > 1 && strcmp(argv[1], "url") == 0;
    bool non_url = argc > 1 && strcmp(argv[1], "nonurl") == 0;
    if (!url && !non_url) {
        fprintf(stderr, "usage: text_callgrind url|nonurl\n");
        return 2;
    }
    const size_t mib = size_t(1) << 20;
    std::u16string text = url ? wrapped_url(mib, ascii_path()) : plain_text(mib / 2);
    HGLOBAL block = repair_url_text(text.c_str());
    printf("%s: %s\n", argv[1], block != NULL ? "repaired" : "left alone");
    if (block != NULL)
        GlobalFree(block);
    return (block != NULL) == url ? 0 : 1;
}
