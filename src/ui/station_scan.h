#pragma once
// Reads a folder of station files on a worker thread and hands the stations to the GUI
// thread in batches, so a folder of tens of thousands of files neither freezes the window nor
// waits to be read whole before the first rows show. Stopping (or destroying the scan) ends
// the worker after the file it is reading; nothing is delivered after that.

#include "campaign/station_list.h"
#include "operation/gui_queue.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace orvo::ui {

class StationScan {
public:
    // Each runs on the GUI thread, in this order: listed once the files are found, batch for
    // every few hundred stations read, finished last (complete: every file was read).
    struct Callbacks {
        std::function<void(std::size_t files)> listed;
        std::function<void(std::vector<campaign::StationInfo> stations, std::size_t read)> batch;
        std::function<void(bool complete)> finished;
    };

    // How often the rows shown grow while the worker reads.
    static constexpr std::size_t kBatchSize = 500;
    static constexpr std::chrono::milliseconds kBatchInterval{100};

    StationScan(std::string folder, Callbacks callbacks);
    ~StationScan();
    StationScan(const StationScan&) = delete;
    StationScan& operator=(const StationScan&) = delete;

    // GUI thread; returns once the worker has ended.
    void Stop();

private:
    void Run(const std::string& folder);

    Callbacks m_callbacks;
    std::atomic<bool> m_stop{false};
    GuiQueue m_gui;
    std::thread m_worker;
};

}  // namespace orvo::ui
