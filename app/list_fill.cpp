// The listing on its own thread: the core's scan, each disk identified there and queued for the
// window's thread.
#include "app/list_fill.h"

#include "container/scan.h"

class ListFill::Listener final : public vrx::ScanListener {
 public:
  Listener(ListFill& fill, std::string unknownDiskText)
      : fill_(fill), unknown_(std::move(unknownDiskText)), buffer_(vrx::kBufferSize) {}
  vrx::BufferSpan Buffer() { return vrx::BufferSpan(buffer_.data(), buffer_.size()); }

  void ContainerOpened() override {
    {
      const std::lock_guard lock(fill_.mutex_);
      fill_.pending_.opened = true;
    }
    fill_.Arrived();
  }
  std::uint64_t DescribeDisk(int position) override {
    actions::ListedDisk listed =
        actions::DescribeListed(position, vrx::ProbeArea(Buffer()), unknown_);
    const std::uint64_t size = listed.disk.imageSize;
    {
      const std::lock_guard lock(fill_.mutex_);
      fill_.pending_.disks.push_back(std::move(listed));
    }
    fill_.Arrived();
    return size;
  }
  bool ListingStopped() override {
    const std::lock_guard lock(fill_.mutex_);
    return fill_.stop_;
  }

 private:
  ListFill& fill_;
  const std::string unknown_;
  std::vector<std::uint8_t> buffer_;
};

ListFill::ListFill(std::function<void()> arrived) : arrived_(std::move(arrived)) {}

ListFill::~ListFill() {
  Stop();
}

void ListFill::Start(const std::filesystem::path& path, std::string unknownDiskText) {
  Stop();
  running_ = true;
  thread_ = std::thread([this, path, unknown = std::move(unknownDiskText)]() mutable {
    Listener listener(*this, std::move(unknown));
    const vrx::ScanResult result = vrx::ScanContainer(path, listener.Buffer(), {}, listener);
    {
      const std::lock_guard lock(mutex_);
      if (!result.opened) pending_.opened = false;
      pending_.finished = result;
    }
    Arrived();
  });
}

void ListFill::Stop() {
  if (thread_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    thread_.join();
  }
  const std::lock_guard lock(mutex_);
  stop_ = false;
  pending_ = {};
  running_ = false;
}

ListFill::Batch ListFill::Take() {
  Batch batch;
  {
    const std::lock_guard lock(mutex_);
    batch = std::move(pending_);
    pending_ = {};
    posted_ = false;
  }
  if (batch.finished) {
    running_ = false;
    if (thread_.joinable()) thread_.join();  // its last post is made: it ends at once
  }
  return batch;
}

void ListFill::WaitForMore(std::chrono::milliseconds most) {
  std::unique_lock lock(mutex_);
  more_.wait_for(lock, most, [this] {
    return pending_.opened || !pending_.disks.empty() || pending_.finished;
  });
}

void ListFill::Arrived() {
  {
    const std::lock_guard lock(mutex_);
    more_.notify_all();
    if (posted_) return;
    posted_ = true;
  }
  // A call still queued when the fill goes is dropped with it; one of a listing stopped since
  // takes what the next one brought.
  queue_.Post([this] { arrived_(); });
}
