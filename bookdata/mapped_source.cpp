/*
 * Serves a regular file as a read-only memory mapping and keeps the process running when pages of
 * it can no longer be read. Each mapping holds one slot of a global table, which the SIGBUS
 * handler searches for the faulting address; it puts a zero page there and marks the slot, and
 * intact() reports the mark. When no mapping can be made or no slot is free, open_mapped_source
 * falls back to open_file_source.
 */
#include "bookdata/mapped_source.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace quillon {
namespace {

// The mappings the SIGBUS handler may repair. A slot is claimed by setting
// `end` last and released by clearing `begin` first, so the handler never
// sees half a range.
struct Slot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> faulted{false};
    std::atomic<bool> used{false};
};

constexpr std::size_t kSlots = 256;
std::array<Slot, kSlots> g_slots;
struct sigaction g_previous;
std::once_flag g_installed;

void on_sigbus(int sig, siginfo_t* info, void* context) {
    const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : g_slots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        if (begin == 0 || addr < begin || addr >= slot.end.load(std::memory_order_acquire))
            continue;
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        // MAP_FIXED needs a page-aligned address: with 4096-byte pages, 0x12345 becomes 0x12000.
        // Just this page is replaced, so each further lost page faults by itself.
        void* at = reinterpret_cast<void*>(addr & ~(page - 1));
        // Zeros in place of the page the file no longer has; the faulting
        // read then goes on and the source reports itself damaged.
        if (mmap(at, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            slot.faulted.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    // Not ours, or not repairable: whatever would have happened without us.
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) {
            g_previous.sa_sigaction(sig, info, context);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
        return;
    }
    signal(SIGBUS, SIG_DFL);  // the faulting instruction runs again and ends the process
}

void install_handler() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = on_sigbus;
    // SA_SIGINFO supplies the fault address. SA_NODEFER leaves SIGBUS unblocked while the handler
    // runs.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous);
}

Slot* claim_slot(const std::uint8_t* data, std::size_t size) {
    for (Slot& slot : g_slots) {
        // A failed exchange writes true into this variable, so it has to be reset for each slot.
        bool expected = false;
        if (slot.used.compare_exchange_strong(expected, true)) {
            slot.faulted.store(false, std::memory_order_relaxed);
            // The handler skips a slot whose begin is 0, so begin is stored last, once the end and
            // the cleared fault mark are in place.
            slot.end.store(reinterpret_cast<std::uintptr_t>(data) + size,
                           std::memory_order_release);
            slot.begin.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
            return &slot;
        }
    }
    return nullptr;
}

class MappedSource final : public ByteSource {
  public:
    MappedSource(const std::uint8_t* data, std::size_t size, Slot* slot)
        : data_(data), size_(size), slot_(slot) {}
    ~MappedSource() override {
        // The range is withdrawn before munmap, because the system may give the same addresses to
        // another mapping, which the handler must not overwrite. The slot is given up last, so no
        // new owner can claim it while it is being cleared.
        slot_->begin.store(0, std::memory_order_release);
        slot_->end.store(0, std::memory_order_release);
        munmap(const_cast<std::uint8_t*>(data_), size_);
        slot_->used.store(false, std::memory_order_release);
    }
    MappedSource(const MappedSource&) = delete;
    MappedSource& operator=(const MappedSource&) = delete;

    std::uint64_t size() const override { return size_; }

    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // Subtracting avoids the overflow that offset plus length could cause. With size 100 and
        // offset 90, 10 bytes pass and 11 fail.
        if (offset > size_ || out.size() > size_ - offset)
            return false;
        if (!out.empty())
            std::memcpy(out.data(), data_ + offset, out.size());
        // A fault during the copy leaves zeros in the output and makes this false. The mark stays
        // set, so later reads fail too.
        return intact();
    }

    // Nothing is copied or touched here, so a fault can come later, while the caller reads the
    // span. Check intact() after using the bytes, and don't keep the span beyond the life of this
    // source.
    std::optional<std::span<const std::uint8_t>> view(std::uint64_t offset,
                                                      std::size_t count) override {
        if (offset > size_ || count > size_ - offset)
            return std::nullopt;
        return std::span<const std::uint8_t>(data_ + offset, count);
    }

    bool intact() const override { return !slot_->faulted.load(std::memory_order_acquire); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    Slot* slot_;
};

}  // namespace

std::unique_ptr<ByteSource> open_mapped_source(const std::string& path) {
    // Without blocking: opening a FIFO for reading would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    // mmap rejects a length of zero, so an empty file goes to the fallback. The mapping stays
    // valid after the descriptor is closed.
    void* at = size > 0 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (at != MAP_FAILED) {
        std::call_once(g_installed, install_handler);
        auto* data = static_cast<const std::uint8_t*>(at);
        if (Slot* slot = claim_slot(data, size))
            return std::make_unique<MappedSource>(data, size, slot);
        munmap(at, size);
    }
    return open_file_source(path);
}

}  // namespace quillon
