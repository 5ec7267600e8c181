// Speed of the URL repair: the time of one repair against the goals (a
// 120-unit URL within 2 us, 1 MiB within 10 ms, 64 MiB within 1 s), and
// beside references measured in the same run: memcpy of the same bytes, and
// the same repair written with std::regex. At the end the times and ratios
// are printed; with --goals the program fails when a goal is missed.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bench_texts.h"
#include "regex_repair.h"
#include "url_text.h"

namespace {

const size_t MIB = size_t(1) << 20;

void repair_and_free(const std::u16string &text) {
    HGLOBAL block = repair_url_text(text.c_str());
    benchmark::DoNotOptimize(block);
    if (block != NULL)
        GlobalFree(block);
}

void BM_Memcpy(benchmark::State &state) {
    std::u16string text = wrapped_url(MIB, ascii_path());
    std::vector<char16_t> copy(text.size() + 1);
    for (auto _ : state) {
        memcpy(copy.data(), text.c_str(), (text.size() + 1) * sizeof(char16_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size() + 1) * 2);
}
BENCHMARK(BM_Memcpy);

// The platform's share of a repair: one block of the repair's size, made and
// freed (the hosted allocator also fills it with stale bytes).
void BM_BlockAllocFree(benchmark::State &state) {
    std::u16string text = wrapped_url(MIB, ascii_path());
    for (auto _ : state) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 2) * sizeof(WCHAR));
        benchmark::DoNotOptimize(GlobalLock(block));
        GlobalUnlock(block);
        GlobalFree(block);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size() + 1) * 2);
}
BENCHMARK(BM_BlockAllocFree);

// The length count that the repair must make before it allocates: a floor
// under the repair's time, since a text whose end is unknown can be read
// only one checked unit at a time.
void BM_LengthCount(benchmark::State &state) {
    std::u16string text = wrapped_url(MIB, ascii_path());
    for (auto _ : state)
        benchmark::DoNotOptimize(text_length(text.c_str()));
    state.SetBytesProcessed(state.iterations() * int64_t(text.size() + 1) * 2);
}
BENCHMARK(BM_LengthCount);

// Repairs of one text, with its bytes (UTF-16, terminator included) per second.
void repair_loop(benchmark::State &state, const std::u16string &text) {
    for (auto _ : state)
        repair_and_free(text);
    state.SetBytesProcessed(state.iterations() * int64_t(text.size() + 1) * 2);
}

void BM_RepairWrappedUrl(benchmark::State &state) {
    repair_loop(state, wrapped_url(MIB, ascii_path()));
}
BENCHMARK(BM_RepairWrappedUrl);

void BM_RepairWrappedUrl64MiB(benchmark::State &state) {
    repair_loop(state, wrapped_url(64 * MIB, ascii_path()));
}
BENCHMARK(BM_RepairWrappedUrl64MiB)->Unit(benchmark::kMillisecond);

// The same 1 MiB URL in a quoted reply: "> " begins every line.
void BM_RepairQuotedUrl(benchmark::State &state) {
    repair_loop(state, wrapped_url(MIB, ascii_path(), u"> "));
}
BENCHMARK(BM_RepairQuotedUrl);

void BM_RepairCjkUrl(benchmark::State &state) {
    repair_loop(state, wrapped_url(MIB, cjk_path()));
}
BENCHMARK(BM_RepairCjkUrl);

// Text that is no URL, by its length in units: only the lookahead is read.
void BM_RepairNonUrl(benchmark::State &state) {
    std::u16string text = plain_text(size_t(state.range(0)));
    for (auto _ : state)
        repair_and_free(text);
}
BENCHMARK(BM_RepairNonUrl)->Arg(10)->Arg(10 * MIB / 2)->Arg(100 * MIB / 2);

void BM_RepairTypicalUrl(benchmark::State &state) {
    repair_loop(state, typical_url());
}
BENCHMARK(BM_RepairTypicalUrl);

void BM_RepairManPageUrl(benchmark::State &state) {
    repair_loop(state, man_page_url());
}
BENCHMARK(BM_RepairManPageUrl);

// The worst shapes, at 64 MiB: every unit one that some rule looks at.
void BM_WorstShape64MiB(benchmark::State &state, const char16_t *piece) {
    repair_loop(state, worst_shape(64 * MIB, piece));
}
BENCHMARK_CAPTURE(BM_WorstShape64MiB, hyphen_lf, u"\u2010\n")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorstShape64MiB, angle, u"<")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorstShape64MiB, lf_marks, u"\n> ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorstShape64MiB, indented, u"\n  a")->Unit(benchmark::kMillisecond);

void BM_RegexWrappedUrl(benchmark::State &state) {
    std::u16string text = wrapped_url(MIB, ascii_path());
    std::u16string repaired;
    for (auto _ : state) {
        benchmark::DoNotOptimize(regex_repair(text, &repaired));
        benchmark::DoNotOptimize(repaired.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size() + 1) * 2);
}
BENCHMARK(BM_RegexWrappedUrl)->Unit(benchmark::kMillisecond);

void BM_RegexTypicalUrl(benchmark::State &state) {
    std::u16string text = typical_url();
    std::u16string repaired;
    for (auto _ : state) {
        benchmark::DoNotOptimize(regex_repair(text, &repaired));
        benchmark::DoNotOptimize(repaired.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size() + 1) * 2);
}
BENCHMARK(BM_RegexTypicalUrl);

// Seconds taken by `times` calls of f.
template <class F> double seconds_for(F f, int times) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The goals as ratios, each side timed in turn within every iteration so that
// a change of clock speed or load on this shared machine hits both alike.
void BM_PairedRepairAndMemcpy(benchmark::State &state) {
    std::u16string text = wrapped_url(MIB, ascii_path());
    std::vector<char16_t> copy(text.size() + 1);
    double repair = 0, memcpy_time = 0;
    // The best time of each side as well: memcpy is bound by the memory that
    // this machine shares with others, the repair by the core, and the two
    // are slowed apart; their undisturbed times compare the work itself.
    double best_repair = 1e9, best_memcpy = 1e9;
    for (auto _ : state) {
        double m = seconds_for(
            [&] {
                memcpy(copy.data(), text.c_str(), (text.size() + 1) * sizeof(char16_t));
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            },
            1);
        double r = seconds_for([&] { repair_and_free(text); }, 1);
        memcpy_time += m;
        repair += r;
        best_memcpy = std::min(best_memcpy, m);
        best_repair = std::min(best_repair, r);
    }
    state.counters["repair_us"] = 1e6 * repair / double(state.iterations());
    state.counters["memcpy_us"] = 1e6 * memcpy_time / double(state.iterations());
    state.counters["ratio"] = memcpy_time / repair;
    state.counters["best_ratio"] = best_memcpy / best_repair;
}
BENCHMARK(BM_PairedRepairAndMemcpy);

void BM_PairedNonUrl(benchmark::State &state) {
    std::u16string short_text = plain_text(10);
    std::u16string long_text = plain_text(100 * MIB / 2);
    double short_time = 0, long_time = 0;
    const int batch = 1000;
    for (auto _ : state) {
        short_time += seconds_for([&] { repair_and_free(short_text); }, batch);
        long_time += seconds_for([&] { repair_and_free(long_text); }, batch);
    }
    state.counters["ns_10_units"] = 1e9 * short_time / double(batch * state.iterations());
    state.counters["ns_100_MiB"] = 1e9 * long_time / double(batch * state.iterations());
    state.counters["ratio"] = long_time / short_time;
}
BENCHMARK(BM_PairedNonUrl);

// Collects the time per iteration of every run for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        // One figure per benchmark: the median when repeated, else the run.
        for (const Run &run : runs) {
            std::string name = run.run_name.str();
            double per_iteration = run.iterations > 0
                                       ? run.real_accumulated_time / double(run.iterations)
                                       : run.real_accumulated_time;
            bool use = (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") ||
                       (run.run_type == Run::RT_Iteration && run.repetitions <= 1);
            if (!use)
                continue;
            seconds[name] = per_iteration;
            for (const char *counter : {"ratio", "best_ratio"}) {
                auto paired = run.counters.find(counter);
                if (paired != run.counters.end())
                    ratios[name + "/" + counter] = paired->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // time(slow) / time(fast); 0 when either was not run.
    double ratio(const char *slow, const char *fast) const {
        auto s = seconds.find(slow), f = seconds.find(fast);
        if (s == seconds.end() || f == seconds.end() || f->second <= 0)
            return 0;
        return s->second / f->second;
    }
    // Seconds per iteration of a benchmark; 0 when it was not run.
    double time(const char *name) const {
        auto t = seconds.find(name);
        return t == seconds.end() ? 0 : t->second;
    }
    // A ratio counter of a paired benchmark; 0 when it was not run.
    double paired(const char *name, const char *counter = "ratio") const {
        auto r = ratios.find(std::string(name) + "/" + counter);
        return r == ratios.end() ? 0 : r->second;
    }
    std::map<std::string, double> seconds;
    std::map<std::string, double> ratios;
};

// The engine and the regex script agree on every benchmark text, so the
// comparison is between two programs doing the same work.
bool same_results() {
    const std::u16string texts[] = {wrapped_url(MIB, ascii_path()), wrapped_url(MIB, cjk_path()),
                                    typical_url(), plain_text(10)};
    for (const std::u16string &text : texts) {
        std::u16string by_regex;
        bool returned = regex_repair(text, &by_regex);
        HGLOBAL block = repair_url_text(text.c_str());
        bool same = returned == (block != NULL);
        if (block != NULL) {
            const WCHAR *repaired = static_cast<const WCHAR *>(GlobalLock(block));
            same = same && by_regex == repaired;
            GlobalUnlock(block);
            GlobalFree(block);
        }
        if (!same) {
            fprintf(stderr, "text_bench: the regex repair and the engine disagree\n");
            return false;
        }
    }
    return true;
}

// Whether the man-page and the quoted texts are timed doing their work:
// repaired, the formatter's hyphen and the quote marks gone.
void report_shapes() {
    const struct {
        const char *name;
        std::u16string text;
    } shapes[] = {{"man page", man_page_url()}, {"quoted", wrapped_url(MIB, ascii_path(), u"> ")}};
    for (const auto &shape : shapes) {
        HGLOBAL block = repair_url_text(shape.text.c_str());
        bool clean = false;
        if (block != NULL) {
            std::u16string repaired(static_cast<const WCHAR *>(GlobalLock(block)));
            GlobalUnlock(block);
            GlobalFree(block);
            clean = repaired.find_first_of(u"\u2010> ") == std::u16string::npos;
        }
        printf("%s text: %s\n", shape.name,
               block == NULL ? "left alone"
               : clean       ? "repaired"
                             : "repaired, marks kept");
    }
}

} // namespace

int main(int argc, char **argv) {
    bool goals = false;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--goals") == 0)
            goals = true;
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (!same_results())
        return 2;
    report_shapes();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    double to_memcpy = reporter.ratio("BM_Memcpy", "BM_RepairWrappedUrl");
    double paired_memcpy = reporter.paired("BM_PairedRepairAndMemcpy");
    double paired_best = reporter.paired("BM_PairedRepairAndMemcpy", "best_ratio");
    double cjk_to_memcpy = reporter.ratio("BM_Memcpy", "BM_RepairCjkUrl");
    double count_share = reporter.ratio("BM_LengthCount", "BM_RepairWrappedUrl");
    double regex_1mib = reporter.ratio("BM_RegexWrappedUrl", "BM_RepairWrappedUrl");
    double regex_typical = reporter.ratio("BM_RegexTypicalUrl", "BM_RepairTypicalUrl");
    double non_url = reporter.ratio("BM_RepairNonUrl/52428800", "BM_RepairNonUrl/10");
    double paired_non_url = reporter.paired("BM_PairedNonUrl");
    double typical_us = 1e6 * reporter.time("BM_RepairTypicalUrl");
    double mib_ms = 1e3 * reporter.time("BM_RepairWrappedUrl");
    double mib64_ms = 1e3 * reporter.time("BM_RepairWrappedUrl64MiB");
    printf("\ntimes of one repair in this run (0 where a benchmark was not run)\n");
    printf("  120-unit wrapped URL:   %8.3f us (goal <= 2 us)\n", typical_us);
    printf("  120-unit man-page URL:  %8.3f us\n", 1e6 * reporter.time("BM_RepairManPageUrl"));
    printf("  1 MiB wrapped URL:      %8.3f ms (goal <= 10 ms)\n", mib_ms);
    printf("  1 MiB quoted URL:       %8.3f ms\n", 1e3 * reporter.time("BM_RepairQuotedUrl"));
    printf("  1 MiB CJK URL:          %8.3f ms\n", 1e3 * reporter.time("BM_RepairCjkUrl"));
    printf("  64 MiB wrapped URL:     %8.3f ms (goal <= 1000 ms)\n", mib64_ms);
    const char *worst[] = {"hyphen_lf", "angle", "lf_marks", "indented"};
    double worst_ms[4];
    for (int i = 0; i < 4; ++i) {
        std::string name = std::string("BM_WorstShape64MiB/") + worst[i];
        worst_ms[i] = 1e3 * reporter.time(name.c_str());
        printf("  64 MiB worst, %-10s %8.3f ms (goal <= %d ms)\n", worst[i], worst_ms[i],
               i == 0 ? 250 : 1000);
    }
    printf("\nratios measured in this run (0 where a benchmark was not run)\n");
    printf("  repair speed / memcpy speed, 1 MiB wrapped URL: %.3f, paired %.3f,\n"
           "                                                  best times of the pairs %.3f\n",
           to_memcpy, paired_memcpy, paired_best);
    printf("  repair speed / memcpy speed, 1 MiB CJK URL:     %.3f\n", cjk_to_memcpy);
    printf("  length count alone / repair, 1 MiB wrapped URL: %.3f of the time\n", count_share);
    printf("  regex time / repair time, 1 MiB wrapped URL:    %.1f\n", regex_1mib);
    printf("  regex time / repair time, 120-unit URL:         %.1f\n", regex_typical);
    printf(
        "  no URL, time at 100 MiB / time at 10 units:     %.3f, paired %.3f (goal 0.90..1.10)\n",
        non_url, paired_non_url);
    if (!goals)
        return 0;
    // A goal missed only because its benchmark was filtered out counts as missed.
    bool met = typical_us > 0 && typical_us <= 2 && mib_ms > 0 && mib_ms <= 10 && mib64_ms > 0 &&
               mib64_ms <= 1000 && paired_non_url >= 0.90 && paired_non_url <= 1.10 &&
               worst_ms[0] > 0 && worst_ms[0] <= 250;
    for (double ms : worst_ms)
        met = met && ms > 0 && ms <= 1000;
    printf("goals %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
