// The Stations window on a folder of 50,000 system files: the time until the window is shown,
// the time until its list is complete, and the program's resident memory at its peak and once
// the list is complete (offscreen, as the desktop tests run).
#include "model/orvo_configure_doc.h"
#include "ui/stations_dlg.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Must stay an exact multiple of kKinds: 50000 / 100 gives 500 copies of each kind. With 300 kinds
// the division gives 166, only 49,800 files are written, and the count check after the scan
// reports an error.
constexpr int kFiles = 50000;
constexpr int kKinds = 100;  // distinct stations, each copied to kFiles / kKinds files

struct TempFolder {
    std::string path;
    TempFolder()
    {
        char pattern[] = "/tmp/orvo-bench-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
        // On failure it returns null, which is kept as an empty path for the benchmark to test.
        const char* made = mkdtemp(pattern);
        path = made != nullptr ? made : "";
    }
    ~TempFolder()
    {
        // The error_code form reports a failed removal without a filesystem_error, which must not
        // leave a destructor.
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
double StatusMegabytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        // The colon in the prefix makes the whole key match. atof skips the blanks before the
        // number and stops at the unit, so a line with 51200 kB gives 50.
        if (line.rfind(prefix, 0) == 0) return std::atof(line.c_str() + prefix.size()) / 1024.0;
    }
    // A missing key or an unreadable status file gives 0, not an error.
    return 0;
}

// Ten region folders of station files written through the document once per kind, then copied.
bool FillFolder(const std::string& folder)
{
    for (int kind = 0; kind < kKinds; ++kind) {
        orvo::COrvoConfigureDoc doc;
        doc.OnNewDocument();
        doc.m_strSystemName = "Station " + std::to_string(kind);
        doc.m_strTelephone = "555-" + std::to_string(1000 + kind);
        doc.m_bDirectConnection = kind % 2;
        doc.m_config.pumpMaker = kind % 6;
        const std::string model = folder + "/model-" + std::to_string(kind);
        if (!doc.OnSaveDocument(model).ok) return false;
        std::ifstream in(model, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (int copy = 0; copy < kFiles / kKinds; ++copy) {
            // Numbers the files 0 to 49999 without repeats: kind 3, copy 7 is 3 * 500 + 7 = 1507,
            // stored as region7/st1507.ocf. Each region gets 5,000 files.
            const int n = kind * (kFiles / kKinds) + copy;
            const std::string region = folder + "/region" + std::to_string(n % 10);
            std::filesystem::create_directories(region);
            std::ofstream(region + "/st" + std::to_string(n) + ".ocf", std::ios::binary) << bytes;
        }
        // The model goes once its copies exist, leaving just the numbered files that the count
        // check expects.
        std::filesystem::remove(model);
    }
    return true;
}

void BM_StationsWindowOf50000Files(benchmark::State& state)
{
    TempFolder folder;
    if (folder.path.empty() || !FillFolder(folder.path)) {
        state.SkipWithError("cannot write the station files");
        return;
    }
    for (auto _ : state) {
        const double before = StatusMegabytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        orvo::CStationsDlg dialog(folder.path);
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) state.SkipWithError("the window was not shown");
        const auto shown = std::chrono::steady_clock::now();
        // qWaitFor processes events between its tests of the condition, so the window stays live
        // while the scan runs.
        if (!QTest::qWaitFor([&] { return !dialog.Scanning(); }, 60000))
            state.SkipWithError("the list was not complete within 60 s");
        const auto complete = std::chrono::steady_clock::now();
        if (dialog.VisiblePaths().size() != kFiles) state.SkipWithError("not every file was listed");
        state.counters["shown_s"] = std::chrono::duration<double>(shown - start).count();        // < 0.5
        state.counters["complete_s"] = std::chrono::duration<double>(complete - start).count();  // < 5
        state.counters["rss_MB"] = StatusMegabytes("VmRSS");                                     // < 100
        // VmHWM is the peak of the whole process so far, so it also covers FillFolder.
        state.counters["peak_rss_MB"] = StatusMegabytes("VmHWM");
        state.counters["rss_growth_MB"] = StatusMegabytes("VmRSS") - before;
    }
}
BENCHMARK(BM_StationsWindowOf50000Files)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication is constructed, because that is when Qt chooses its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
