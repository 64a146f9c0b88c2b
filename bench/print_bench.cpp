// Print benchmark: one report of 1,000 pages (66 lines of 79 characters,
// rows ending LF CR CR, as the program's reports print them) written as a
// PDF file (pdf:DIR: laid out, drawn by cairo, flushed to the disk and
// named) beside the same job appended to a text file (the default
// PRINTER.TXT, flushed as well).  Read the two times as a ratio: PDF / text.
//
//   zv_print_bench [google benchmark flags]
//
// The files are written in $ZV_BENCH_DIR (default ./zv_bench_data).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pdf_printer.h"
#include "platform/printer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 1000;

fs::path bench_dir() {
  const char* d = std::getenv("ZV_BENCH_DIR");
  fs::path p = fs::path(d && *d ? d : "zv_bench_data") / "print";
  fs::create_directories(p);
  return p;
}

// A sales report's pages: a header, detail rows with accents and box
// lines, the two-line footer.
std::vector<uint8_t> report_job() {
  std::string job = "\r";
  for (int page = 0; page < kPages; ++page) {
    job += "\n\n\r";
    std::string title = "PERIOD SALES BY ACCOUNTS  page " + std::to_string(page + 1);
    title.resize(79, ' ');
    job += title + "\n\r\r";
    for (int line = 1; line < 64; ++line) {
      std::string row = "M\x81ller Caf\x82 " + std::to_string(page * 100 + line) +
                        "   \xC4\xC4\xC4 Widget          EA       12.000      1234.50";
      row.resize(79, ' ');
      job += row + "\n\r\r";
    }
    job += "\r\n\n\r\r";
  }
  return std::vector<uint8_t>(job.begin(), job.end());
}

void BM_PrintAsPdf(benchmark::State& state) {
  const std::vector<uint8_t> job = report_job();
  const fs::path dir = bench_dir() / "pdf";
  fs::create_directories(dir);
  for (auto _ : state) {
    zv::PdfPrinter p(dir.string());
    p.describe_job({"PDSALACCT", 66});
    p.write(job.data(), job.size());
    if (!p.end_job().ok()) state.SkipWithError("the PDF could not be written");
    state.PauseTiming();
    fs::remove(dir / p.saved_file());
    state.ResumeTiming();
  }
  state.counters["pages"] = kPages;
}

void BM_PrintAsText(benchmark::State& state) {
  const std::vector<uint8_t> job = report_job();
  const fs::path file = bench_dir() / "PRINTER.TXT";
  for (auto _ : state) {
    zv::FilePrinter p(file.string());
    p.write(job.data(), job.size());
    if (!p.end_job().ok()) state.SkipWithError("the text could not be written");
    state.PauseTiming();
    ::sync();
    fs::remove(file);
    state.ResumeTiming();
  }
  state.counters["pages"] = kPages;
}

BENCHMARK(BM_PrintAsPdf)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_PrintAsText)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
