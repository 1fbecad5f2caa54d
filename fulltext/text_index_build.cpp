// Building a book's full-text index.
//
// The entries are cut into one range per thread; each thread opens the book
// for itself and writes its range into a shard of its own, with the
// document ids fixed to entry number + 1. The shards are then compacted into
// one single-file database (keeping those ids) inside a private temporary
// folder, and that file is renamed to the index's name. Only a finished
// index ever has that name; a build that is killed leaves a temporary folder,
// which the next build of the book removes while it holds the lock.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <xapian.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "fulltext/entry_words.h"
#include "fulltext/index_location.h"
#include "fulltext/text_index.h"
#include "fulltext/text_index_format.h"

namespace quillon {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxThreads = 8;
constexpr std::int32_t kEntriesPerThread = 4000;  // below this a thread is not worth it
constexpr auto kProgressInterval = std::chrono::milliseconds(40);

// The lock file of one index, held for the life of the object.
class BuildLock {
  public:
    explicit BuildLock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {}
    ~BuildLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool opened() const { return fd_ >= 0; }
    // Waits for the lock, asking `progress` whether to go on waiting.
    bool acquire(const TextBuildProgress& progress) {
        // Tries without blocking, so that `progress` can be asked about every 40 milliseconds
        // whether to go on; a blocking flock would leave no chance to cancel.
        while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return false;
            if (progress && !progress(0, 0))
                return false;
            std::this_thread::sleep_for(kProgressInterval);
        }
        return true;
    }

  private:
    int fd_;
};

// State common to the workers and the building thread. While workers run, the mutex guards
// `running` and `failure`; `done` and `stop` are atomic, so the indexing loop can use them without
// it. Whoever sets `stop` also sees to it that `failure` is set.
struct Shared {
    std::atomic<std::int64_t> done{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
    Status failure;  // the first failure of any shard
};

// A later failure is dropped, and `stop` makes the other workers leave their loops before the next
// entry.
void fail(Shared& shared, Status status) {
    std::lock_guard lock(shared.mutex);
    if (shared.failure.is_ok())
        shared.failure = std::move(status);
    shared.stop = true;
}

// Indexes entries `first` to `end` - 1 on a worker thread. An exception that left the thread would
// end the whole program, so failures go to `shared` instead. When stopped early it still commits a
// partial shard; this does no harm, because `stop` goes with a failure and build_text_index then
// deletes the temporary folder.
void index_range(const std::string& bookPath, const std::string& shard, const std::string& language,
                 std::int32_t first, std::int32_t end, Shared& shared) {
    try {
        Result<std::unique_ptr<Book>> opened = Book::open(bookPath);
        if (!opened) {
            fail(shared, opened.status());
            return;
        }
        Book& book = *opened.value();
        // Shards need no syncing: they are scratch data, and build_text_index syncs the merged
        // file.
        Xapian::WritableDatabase db(
            shard, Xapian::DB_CREATE_OR_OVERWRITE | Xapian::DB_BACKEND_GLASS | Xapian::DB_NO_SYNC);
        Xapian::TermGenerator terms;
        terms.set_stemmer(Xapian::Stem(language));
        terms.set_stemming_strategy(Xapian::TermGenerator::STEM_SOME);
        for (std::int32_t n = first; n < end && !shared.stop; ++n) {
            std::optional<EntryWords> words = read_entry_words(book, n);
            if (!words) {
                fail(shared, Status::error("entry " + std::to_string(n) +
                                           ": the text cannot be read; the book is damaged"));
                return;
            }
            Xapian::Document doc;
            terms.set_document(doc);
            terms.index_text(words->headword, kHeadwordWeight);
            // Moves the word positions on, so that the last word of the headword and the first
            // word of the text are not neighbours in a phrase search. The same is done after each
            // line.
            terms.increase_termpos(kFieldGap);
            std::string data = words->headword;
            data.push_back(kDataLineEnd);
            for (const std::string& line : words->lines) {
                terms.index_text(line);
                terms.increase_termpos(kFieldGap);
                data += line;
                data.push_back(kDataLineEnd);
            }
            doc.set_data(data);
            // The id is set by hand because add_document would count from 1 in every shard, and
            // the merge needs ids that do not overlap. Entry 4000 becomes document 4001 whichever
            // shard holds it.
            db.replace_document(static_cast<Xapian::docid>(n) + 1, doc);
            shared.done.fetch_add(1, std::memory_order_relaxed);
        }
        db.commit();
        db.close();
    } catch (const Xapian::Error& e) {
        fail(shared,
             Status::error("full-text index: " + e.get_description(), StatusCode::TextIndexFailed));
    } catch (const std::exception& e) {
        fail(shared, Status::error(std::string("full-text index: ") + e.what(),
                                   StatusCode::TextIndexFailed));
    }
}

void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// Temporary folders of killed builds of this key, and the indexes of the
// book's earlier contents.
void remove_leftovers(const IndexLocation& at, bool keepOthers) {
    std::error_code ec;
    std::string tmp = at.key + ".tmp-";
    std::string older = at.bookKey + "-";
    // With `keepOthers` only this key's temporary folders go. Without it, names under the same
    // path hash go too, except those that begin with the current key, which spares the finished
    // index and the lock file still held.
    for (const fs::directory_entry& e : fs::directory_iterator(at.folder, ec)) {
        std::string name = e.path().filename().string();
        if (name.starts_with(tmp))
            remove_quietly(e.path());
        else if (!keepOthers && name.starts_with(older) && !name.starts_with(at.key))
            remove_quietly(e.path());
    }
}

// A requested number is limited only by the entries: 16 threads for 3 entries become 3. Otherwise
// 10000 entries on 8 cores give 10000 / 4000 + 1 = 3 threads. The result is at least 1 even for an
// empty book, so build_text_index has a first shard to put the metadata in.
int thread_count(const TextIndexOptions& options, std::int32_t entries) {
    if (options.threads > 0)
        return std::max(1, std::min<int>(options.threads, entries));
    int cores = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads);
    return std::min(cores, static_cast<int>(entries / kEntriesPerThread) + 1);
}

// A read-only descriptor is enough for fsync and can also be had for a folder, which
// build_text_index uses to sync the rename.
bool sync_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

Status build_text_index(const std::string& bookPath, const TextIndexOptions& options,
                        const TextBuildProgress& progress, bool rebuild) {
    TextIndexOptions opts = options;
    if (opts.folder.empty())
        opts.folder = default_fulltext_folder();
    Result<IndexLocation> located = locate_index(bookPath, opts.folder, opts.language);
    if (!located)
        return located.status();
    const IndexLocation& at = located.value();
    if (!text_language_known(opts.language)) {
        return Status::error("no stemmer for the language '" + opts.language + "'",
                             StatusCode::TextIndexFailed);
    }

    std::error_code ec;
    fs::create_directories(at.folder, ec);
    BuildLock lock(at.lock_file());
    if (!lock.opened())
        return Status::error("cannot write to " + at.folder, StatusCode::TextIndexFailed);
    if (!lock.acquire(progress))
        return Status::error("cancelled", StatusCode::TextBuildCancelled);
    // While the lock is held no live builder can own a temporary folder of this key. Other indexes
    // of the book are kept for now, so a failed build does not cost them.
    remove_leftovers(at, true);
    if (!rebuild && TextIndex::open(bookPath, opts))
        return Status::ok();

    // Opened only to count the entries and to report an unreadable book before any thread starts;
    // each worker opens the book again for itself.
    Result<std::unique_ptr<Book>> opened = Book::open(bookPath);
    if (!opened)
        return opened.status();
    const std::int32_t total = std::max<std::int32_t>(0, opened.value()->index().index_count());
    opened.value().reset();

    const std::string tmp = at.temp_prefix() + std::to_string(getpid());
    remove_quietly(tmp);
    if (!fs::create_directory(tmp, ec))
        return Status::error("cannot write to " + at.folder, StatusCode::TextIndexFailed);

    const int threads = thread_count(opts, total);
    Shared shared;
    std::vector<std::string> shards;
    std::vector<std::thread> workers;
    shared.running = threads;
    for (int t = 0; t < threads; ++t) {
        // Neighbouring ranges share a bound, so no entry is missed or done twice: 10 entries on 3
        // threads give 0 to 3, 3 to 6 and 6 to 10, the ends excluded. The product is taken in 64
        // bits because total * t can pass the 32-bit range.
        std::int32_t first =
            static_cast<std::int32_t>(static_cast<std::int64_t>(total) * t / threads);
        std::int32_t end =
            static_cast<std::int32_t>(static_cast<std::int64_t>(total) * (t + 1) / threads);
        shards.push_back(tmp + "/shard" + std::to_string(t));
        workers.emplace_back([&, first, end, shard = shards.back()] {
            index_range(bookPath, shard, opts.language, first, end, shared);
            std::lock_guard l(shared.mutex);
            --shared.running;
            shared.finished.notify_all();
        });
    }
    {
        std::unique_lock l(shared.mutex);
        while (shared.running > 0) {
            shared.finished.wait_for(l, kProgressInterval);
            if (progress && !shared.stop) {
                // The callback runs without the mutex, so workers that finish or fail need not
                // wait for it.
                l.unlock();
                bool go_on = progress(shared.done.load(), total);
                l.lock();
                // A worker may have failed while the mutex was free; its status is then kept and
                // the cancellation is not recorded over it.
                if (!go_on && !shared.stop) {
                    shared.failure = Status::error("cancelled", StatusCode::TextBuildCancelled);
                    shared.stop = true;
                }
            }
        }
    }
    // `running` reaches 0 shortly before the threads end, so they are joined before the function
    // can return and destroy `shared`.
    for (std::thread& w : workers)
        w.join();
    if (!shared.failure.is_ok()) {
        remove_quietly(tmp);
        return shared.failure;
    }

    if (progress)
        progress(total, total);  // every entry is in; the merge follows
    const std::string merged = tmp + "/index.glass";
    try {
        {
            // Written once, into the first shard, and only after all workers have succeeded. The
            // merge carries metadata over, and TextIndex::open refuses an index whose values do
            // not fit.
            Xapian::WritableDatabase first(shards[0], Xapian::DB_OPEN | Xapian::DB_NO_SYNC);
            first.set_metadata(kMetaFormat, kFormatValue);
            first.set_metadata(kMetaEntries, std::to_string(total));
            first.set_metadata(kMetaLanguage, opts.language);
            first.set_metadata(kMetaKey, at.key);
            first.commit();
            first.close();
        }
        Xapian::Database all;
        for (const std::string& s : shards)
            all.add_database(Xapian::Database(s));
        // Without renumbering, a document's id stays its entry number + 1; this works because the
        // shards hold separate id ranges.
        all.compact(merged, Xapian::DBCOMPACT_SINGLE_FILE | Xapian::DBCOMPACT_NO_RENUMBER |
                                Xapian::DBCOMPACT_MULTIPASS);
    } catch (const Xapian::Error& e) {
        remove_quietly(tmp);
        return Status::error("full-text index: " + e.get_description(),
                             StatusCode::TextIndexFailed);
    }
    // The data must be on disk before the final name is, or a power loss could leave that name on
    // an incomplete file. The temporary folder lies inside the index folder, so the rename
    // normally stays within one file system and replaces an earlier index in one step.
    if (!sync_file(merged) || std::rename(merged.c_str(), at.index_file().c_str()) != 0) {
        remove_quietly(tmp);
        return Status::error("cannot write " + at.index_file(), StatusCode::TextIndexFailed);
    }
    // Syncing the folder makes the new name itself last through a crash.
    sync_file(at.folder);
    remove_quietly(tmp);
    remove_leftovers(at, false);
    if (progress)
        progress(total, total);
    return Status::ok();
}

}  // namespace quillon
