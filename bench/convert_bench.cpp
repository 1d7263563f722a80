// SPDX-License-Identifier: MIT
// Speed of the record conversion on a generated Shift-JIS text, against the C library's iconv
// converting the same text from Shift-JIS to EUC-JP.
//
//   hostdisk_bench [benchmark options]   every kanji code and shift mode, iconv, the ratios
//   hostdisk_bench --once CODE MODE [FILE]  converts the text (or FILE) once, for callgrind, and
//                                        prints its size, the input bytes consumed and the
//                                        records
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/kanji_code_table.h"
#include "base/settings.h"
#include "convert/convert_record.h"
#include "disk/run.h"

namespace {

constexpr std::size_t corpus_size = 4 << 20;
constexpr int record_length = 80;

// A small deterministic generator (xorshift64), the same text on every machine.
struct generator {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    unsigned below(unsigned n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<unsigned>(state % n);
    }
};

// A Shift-JIS pair of JIS X 0208 row and cell (both 1-94).
void add_pair(std::string& text, unsigned row, unsigned cell) {
    unsigned j1 = row + 0x20, j2 = cell + 0x20;
    unsigned lead = (j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0);
    unsigned trail = j1 % 2 != 0 ? j2 + (j2 <= 0x5F ? 0x1F : 0x20) : j2 + 0x7E;
    text += static_cast<char>(lead);
    text += static_cast<char>(trail);
}

// Lines of 10 to 76 bytes: ASCII words, runs of hiragana and kanji (level 1, rows 16-46) with
// the odd ideographic space or punctuation, and runs of half-width katakana.
std::string make_corpus() {
    static const char ascii[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    generator g;
    std::string text;
    while (text.size() < corpus_size) {
        std::size_t line_start = text.size();
        std::size_t line_length = 10 + g.below(67);
        while (text.size() - line_start < line_length) {
            unsigned kind = g.below(100);
            if (kind < 45) {
                for (unsigned n = 2 + g.below(8); n > 0; --n)
                    text += ascii[g.below(sizeof ascii - 1)];
                text += g.below(4) == 0 ? ", " : " ";
            } else if (kind < 85) {
                for (unsigned n = 2 + g.below(8); n > 0; --n) {
                    unsigned pick = g.below(20);
                    if (pick < 8)
                        add_pair(text, 4, 1 + g.below(83));  // hiragana
                    else if (pick == 8)
                        add_pair(text, 1, 1 + g.below(3));  // space, 、 。
                    else
                        add_pair(text, 16 + g.below(31), 1 + g.below(94));
                }
            } else {
                for (unsigned n = 3 + g.below(6); n > 0; --n)
                    text += static_cast<char>(0xA6 + g.below(0xDF - 0xA6 + 1));
                text += ' ';
            }
        }
        text += '\n';
    }
    return text;
}

const std::string& corpus() {
    static const std::string text = make_corpus();
    return text;
}

// The run whose records the benchmark converts: its settings and its buffers.
run bench_run;
settings_record& settings = bench_run.settings;
run_state_record& run_state = bench_run.state;

void prepare_settings(int kanji_code, int shift_mode) {
    bench_run = run{};
    settings.record_length = record_length;
    settings.kanji_code = static_cast<std::int16_t>(kanji_code);
    settings.shift_mode = static_cast<std::int16_t>(shift_mode);
    run_state.input_record_buffer.assign(record_length + 10, 0x20);
    run_state.output_record_buffer.assign(3 * record_length, 0x40);
}

struct pass_result {
    std::size_t records = 0;
    std::size_t consumed = 0;  // input bytes the conversion took, the reader's blanks included
};

// Reads the text as the record reader does (a line, at most record_length + 1 bytes, blanks
// through index record_length), converts each record and goes on behind what it consumed; a
// line end that alone is left over makes no record. keep(input) sees each record's input
// after its conversion. Kept out of line for the instruction count of bench/run.sh.
template <typename keeper>
[[gnu::noinline]] pass_result convert_corpus(const std::string& text, keeper keep) {
    std::uint8_t* in = run_state.input_record_buffer.data();
    pass_result result;
    std::size_t at = 0;
    std::size_t limit = static_cast<std::size_t>(record_length) + 1;
    record_converter converter = record_converter_for(run_conversion_options(settings));
    while (at < text.size()) {
        std::size_t line_end = text.find('\n', at);
        line_end = line_end == std::string::npos ? text.size() : line_end + 1;
        std::size_t take = std::min(line_end - at, limit);
        std::memcpy(in, text.data() + at, take);
        std::memset(in + take, 0x20, limit - take);
        std::size_t consumed = static_cast<std::size_t>(
            convert_run_record(run_state, converter, static_cast<int>(take)));
        benchmark::DoNotOptimize(run_state.output_record_buffer.data());
        keep(run_state.input_record_buffer);
        ++result.records;
        result.consumed += consumed;
        at += std::min(consumed, take);
        if (at + 1 == line_end && text[at] == '\n') at = line_end;
    }
    return result;
}

pass_result convert_corpus(const std::string& text) {
    return convert_corpus(text, [](const std::vector<std::uint8_t>&) {});
}

// Times the conversion alone: the records are read from the text beforehand, and each is
// handed to the conversion by swapping it into the settings' input buffer.
void bench_convert(benchmark::State& state, int kanji_code, int shift_mode) {
    const std::string& text = corpus();
    prepare_settings(kanji_code, shift_mode);
    std::vector<std::vector<std::uint8_t>> inputs;
    convert_corpus(text, [&](const std::vector<std::uint8_t>& in) { inputs.push_back(in); });
    for (auto _ : state) {
        for (std::vector<std::uint8_t>& in : inputs) {
            run_state.input_record_buffer.swap(in);
            benchmark::DoNotOptimize(convert_run_record(run_state, settings));
            run_state.input_record_buffer.swap(in);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["records"] = static_cast<double>(inputs.size());
}

void bench_iconv(benchmark::State& state) {
    const std::string& text = corpus();
    std::vector<char> in(text.begin(), text.end()), out(text.size() * 2);
    iconv_t cd = iconv_open("EUC-JP", "SHIFT_JIS");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    for (auto _ : state) {
        char* in_ptr = in.data();
        char* out_ptr = out.data();
        std::size_t in_left = in.size(), out_left = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
            state.SkipWithError("iconv stopped inside the text");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The console report, and then each throughput with its ratio to iconv's.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || !(single || median)) continue;
            double seconds =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            double bytes = static_cast<double>(corpus().size());
            throughputs_.emplace_back(run.run_name.function_name, bytes / seconds / 1e6);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        double iconv_rate = 0;
        for (const auto& [name, rate] : throughputs_) {
            if (name.rfind("iconv", 0) == 0) iconv_rate = rate;
        }
        std::printf("\n%-28s %10s %8s   (CPU time, median of the repetitions)\n", "conversion",
                    "MB/s", "x iconv");
        std::stable_sort(throughputs_.begin(), throughputs_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [name, rate] : throughputs_)
            std::printf("%-28s %10.1f %8.1f\n", name.c_str(), rate,
                        iconv_rate > 0 ? rate / iconv_rate : 0.0);
        std::printf("(%zu bytes of Shift-JIS text, records of %d bytes)\n", corpus().size(),
                    record_length);
    }

  private:
    std::vector<std::pair<std::string, double>> throughputs_;
};

int code_of(const std::string& name) {
    for (const kanji_code_info& code : kanji_codes)
        if (name == code.name) return code.value;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--once") {
        int code = code_of(argv[2]);
        if (code < 0) {
            std::fprintf(stderr, "unknown kanji code %s\n", argv[2]);
            return 1;
        }
        std::string file_text;
        if (argc == 5) {
            std::ifstream in(argv[4], std::ios::binary);
            file_text.assign(std::istreambuf_iterator<char>(in), {});
            if (!in && !in.eof()) return std::perror(argv[4]), 1;
        }
        const std::string& text = argc == 5 ? file_text : corpus();
        prepare_settings(code, std::atoi(argv[3]));
        pass_result pass = convert_corpus(text);
        std::printf("%zu %zu %zu\n", text.size(), pass.consumed, pass.records);
        return 0;
    }
    for (const kanji_code_info& info : kanji_codes) {
        if (!info.has_kanji) continue;
        int code = info.value;
        for (int mode = 0; mode <= 2; ++mode) {
            std::string name = std::string("convert/") + info.name + "/K" + std::to_string(mode);
            benchmark::RegisterBenchmark(name.c_str(), bench_convert, code, mode);
        }
    }
    benchmark::RegisterBenchmark("convert/BINARY", bench_convert, kanji_binary, 0);
    benchmark::RegisterBenchmark("iconv/SJIS-to-EUC-JP", bench_iconv);
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
