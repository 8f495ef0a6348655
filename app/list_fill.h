// The listing of a container read on a thread of its own while the window answers its user: its
// lines handed to the window's thread in position order, as they are read.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "actions/listing.h"
#include "platform/vcl/classes.h"

class ListFill {
 public:
  // What the listing brought since the last Take.
  struct Batch {
    std::optional<bool> opened;  // once: whether the container opened (then the lines follow)
    std::vector<actions::ListedDisk> disks;
    std::optional<vrx::ScanResult> finished;  // once, last: how the listing ended
  };

  // `arrived` runs on the window's thread whenever something waits to be taken; one call is on
  // its way at a time, however fast the lines come.
  explicit ListFill(std::function<void()> arrived);
  // Stops the listing under way and waits for its thread.
  ~ListFill();
  ListFill(const ListFill&) = delete;
  ListFill& operator=(const ListFill&) = delete;

  // Stops a listing under way, then lists the container at `path` behind the window.
  void Start(const std::filesystem::path& path, std::string unknownDiskText);
  // Stops the listing under way: nothing more of it is handed on.
  void Stop();
  // Whether a listing was started whose end has not been taken yet.
  bool Running() const { return running_; }
  // On the window's thread: what came since the last call.
  Batch Take();
  // Waits until something waits to be taken, but no longer than `most`.
  void WaitForMore(std::chrono::milliseconds most);

 private:
  class Listener;
  void Arrived();

  std::function<void()> arrived_;
  bool running_ = false;  // the window's thread's own
  std::mutex mutex_;
  std::condition_variable more_;
  Batch pending_;
  bool posted_ = false;
  bool stop_ = false;
  vcl::TMainThreadQueue queue_;  // before thread_: it outlives the thread's last post
  std::thread thread_;
};
