#include "ui/station_scan.h"

#include "model/orvo_configure_doc.h"

#include <memory>

namespace orvo::ui {

StationScan::StationScan(std::string folder, Callbacks callbacks) : m_callbacks(std::move(callbacks))
{
    m_worker = std::thread([this, folder = std::move(folder)] { Run(folder); });
}

StationScan::~StationScan() { Stop(); }

void StationScan::Stop()
{
    m_stop = true;
    if (m_worker.joinable()) m_worker.join();
}

void StationScan::Run(const std::string& folder)
{
    const auto stopped = [this] { return m_stop.load(); };
    // Work posted to the GUI thread checks again there: a Stop() may come between.
    const auto post = [this](std::function<void()> work) {
        m_gui.Post([this, work = std::move(work)] {
            if (!m_stop) work();
        });
    };
    const std::vector<std::string> paths = campaign::ListStationFiles(folder, stopped);
    if (stopped()) return;
    post([this, files = paths.size()] {
        if (m_callbacks.listed) m_callbacks.listed(files);
    });

    auto doc = std::make_unique<COrvoConfigureDoc>();
    std::vector<campaign::StationInfo> batch;
    auto sentAt = std::chrono::steady_clock::now();
    std::size_t read = 0;
    const auto send = [&] {
        // Shared, because the queue's work is copied and a batch may be large.
        auto stations = std::make_shared<std::vector<campaign::StationInfo>>(std::move(batch));
        batch.clear();
        post([this, stations, read] {
            if (m_callbacks.batch) m_callbacks.batch(std::move(*stations), read);
        });
        sentAt = std::chrono::steady_clock::now();
    };
    for (const std::string& path : paths) {
        if (stopped()) return;
        batch.push_back(campaign::ReadStation(path, *doc));
        ++read;
        if (batch.size() >= kBatchSize || std::chrono::steady_clock::now() - sentAt >= kBatchInterval) send();
    }
    if (!batch.empty()) send();
    post([this] {
        if (m_callbacks.finished) m_callbacks.finished(true);
    });
}

}  // namespace orvo::ui
