// Reading and writing a full system file (8 hose records per pump), and the report.
#include "model/orvo_configure_doc.h"
#include "model/report.h"
#include "model/system_file.h"

#include <benchmark/benchmark.h>

namespace {

// Builds one system with every pump, hose and product filled in, and uses it to time the text
// writer, the reader and the report. The system is made before each timed loop, so only the
// conversion is measured. The reader gets its input from WriteSystemFile, so it is timed on
// exactly the text the writer produces.
orvo::COrvoConfigureDoc FullSystem()
{
    orvo::COrvoConfigureDoc doc;
    doc.m_strSystemName = "Main Street Station";
    doc.m_strLocation = "12 Main Street\r\nSpringfield";
    doc.m_strTelephone = "555 12 34";
    orvo::ConsoleConfig& c = doc.m_config;
    c.pumpMaker = 4;  // Tokheim: 8 hose records per pump
    for (std::uint16_t p = 0; p < orvo::kPumpCount; ++p) {
        for (std::uint16_t h = 0; h < orvo::kHoseCount; ++h) {
            c.SetHose(p, h, static_cast<std::uint8_t>(h + 1), static_cast<std::uint8_t>(h + 1), 0,
                      static_cast<std::uint8_t>(p));
        }
    }
    for (std::uint16_t i = 0; i < orvo::kProductCount; ++i) {
        // Each product gets a different number, 98765 for the first and 296295 for the third.
        c.SetTank(i, static_cast<std::uint8_t>(i + 1), 98765u * (i + 1));
        c.SetPrices(i, 1999, 2049, 2099);
    }
    return doc;
}

void BM_WriteSystemFile(benchmark::State& state)
{
    const orvo::COrvoConfigureDoc doc = FullSystem();
    for (auto _ : state) {
        std::string text = orvo::WriteSystemFile(doc);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_WriteSystemFile)->Unit(benchmark::kMicrosecond);

void BM_ReadSystemFile(benchmark::State& state)
{
    const std::string text = orvo::WriteSystemFile(FullSystem());
    orvo::COrvoConfigureDoc doc;
    for (auto _ : state) {
        // Emptied before each pass, so every read fills a cleared document and not the result of
        // the previous one. The clearing is part of the measured time.
        doc.DeleteContents();
        orvo::ReadSystemFile(text, doc);
        // Using one field from deep in the configuration keeps the compiler from dropping the read
        // as unused.
        benchmark::DoNotOptimize(doc.m_config.pumpSetup[15].hoses[7].percent);
    }
    // Passes times text length, from which the library reports a rate in bytes per second that
    // stays comparable when the file grows.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadSystemFile)->Unit(benchmark::kMicrosecond);

void BM_ReportText(benchmark::State& state)
{
    const orvo::COrvoConfigureDoc doc = FullSystem();
    for (auto _ : state) {
        std::string text = orvo::ReportText(doc);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ReportText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
