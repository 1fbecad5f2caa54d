#include "entryview/core/text_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bookdata/codepage.h"

namespace quillon {
namespace {

// Growth steps of the model, and the record sizes that the running
// allocation total in the out-of-memory messages counts in.
constexpr std::size_t kFirstSlots = 512;
constexpr std::size_t kMoreSlots = 256;
constexpr std::size_t kBufferStep = 128;
constexpr long kNewTextRecordBytes = 8;
constexpr long kLineRecordBytes = 8;
constexpr long kRunRecordBytes = 10;
// How far back from the length limit a long line looks for a space to
// break after.
constexpr int kBreakWindow = 256;

void default_fatal(const std::string& message) {
    std::fprintf(stderr, "quillon: %s\n", message.c_str());
    std::abort();
}

TextModelFatalHandler fatalHandler = &default_fatal;

[[noreturn]] void fatal(const std::string& message) {
    fatalHandler(message);
    std::abort();  // a handler must not return
}

}  // namespace

void set_text_model_fatal_handler(TextModelFatalHandler handler) {
    fatalHandler = handler ? handler : &default_fatal;
}

NewTextBuilder::NewTextBuilder() {
    text_.Lines.reserve(kFirstSlots);
    buffer_.reserve(kBufferStep);
    allocSize_ = kNewTextRecordBytes + static_cast<long>(kFirstSlots) * kLineRecordBytes +
                 static_cast<long>(kBufferStep);
}

void NewTextBuilder::add_record(std::string_view bytes) {
    add_record(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size()));
}

void NewTextBuilder::add_record(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    std::size_t i = 0;
    // An escape byte that ended the previous non-empty record takes this
    // record's first byte as its code byte.
    if (pendingEscape_ && n > 0) {
        pendingEscape_ = false;
        start_line(static_cast<std::int8_t>(p[0]) - 0x39);
        i = 1;
    }
    while (i < n) {
        std::size_t j = i;
        while (j < n && p[j] != kEscapeByte)
            ++j;
        append(p + i, j - i);
        if (j == n)
            break;
        if (j + 1 == n) {
            pendingEscape_ = true;
            break;
        }
        start_line(static_cast<std::int8_t>(p[j + 1]) - 0x39);
        i = j + 2;
    }
}

void NewTextBuilder::append(const std::uint8_t* p, std::size_t n) {
    for (std::size_t k = 0; k < n && !full_;) {
        // Stored text holds no NUL; one would end the line's text early in
        // the display form, so it is left out.
        if (p[k] == 0) {
            ++k;
            continue;
        }
        if (buffer_.size() + 2 > buffer_.capacity()) {
            try {
                buffer_.reserve(buffer_.capacity() + kBufferStep);
            } catch (const std::bad_alloc&) {
                fatal("realloc of line failed");
            }
            allocSize_ += static_cast<long>(kBufferStep);
        }
        // A full line goes on in a new one only when there is more to put:
        // a line of exactly the limit stays one line.
        if (static_cast<int>(buffer_.size()) == kMaxLineBytes) {
            // Carry the tail after the last nearby space (or after a colour
            // code's first byte) into a continuation line of the same style.
            std::size_t cut = buffer_.size();
            for (std::size_t b = buffer_.size(); b-- > buffer_.size() - kBreakWindow;)
                if (buffer_[b] == ' ') {
                    cut = b + 1;
                    break;
                }
            if (cut == buffer_.size() && buffer_.back() == '\x02')
                --cut;
            std::string tail = buffer_.substr(cut);
            buffer_.resize(cut);
            const int style = nextStyle_;
            store_line();
            nextStyle_ = style;
            buffer_ += tail;
        }
        // The bytes up to the next NUL that the buffer and the line still
        // have room for, byte by byte as the checks above would take them.
        const auto* nul = static_cast<const std::uint8_t*>(std::memchr(p + k, 0, n - k));
        const std::size_t run =
            std::min({static_cast<std::size_t>((nul ? nul : p + n) - (p + k)),
                      buffer_.capacity() - 1 - buffer_.size(),
                      static_cast<std::size_t>(kMaxLineBytes) - buffer_.size()});
        buffer_.append(reinterpret_cast<const char*>(p + k), std::max<std::size_t>(run, 1));
        k += std::max<std::size_t>(run, 1);
    }
}

void NewTextBuilder::store_line() {
    if (full_)
        return;
    if (text_.count() == kMaxLines) {
        full_ = true;
        text_.truncated = true;
        return;
    }
    TextLine line;
    line.style = nextStyle_;
    try {
        line.text = strdupcnv(buffer_);
    } catch (const std::bad_alloc&) {
        fatal("strdupcnv of info failed");
    }
    line.length = static_cast<int>(line.text.size());
    allocSize_ += line.length + 1;
    text_.Lines.push_back(std::move(line));
    buffer_.clear();
    if (text_.Lines.size() == text_.Lines.capacity()) {
        try {
            text_.Lines.reserve(text_.Lines.capacity() + kMoreSlots);
        } catch (const std::bad_alloc&) {
            fatal("realloc of NewText->Lines failed. alloc_size = " + std::to_string(allocSize_));
        }
        allocSize_ += static_cast<long>(kMoreSlots) * kLineRecordBytes;
    }
}

void NewTextBuilder::start_line(int style) {
    // Escape pairs before any text only set line 0's style.
    if (!buffer_.empty() || !text_.Lines.empty())
        store_line();
    nextStyle_ = style;
}

NewText NewTextBuilder::finish() {
    // A lone escape byte at the very end has no code byte and is dropped.
    pendingEscape_ = false;
    store_line();
    allocSize_ -= static_cast<long>(buffer_.capacity());
    buffer_.clear();
    buffer_.shrink_to_fit();
    return std::move(text_);
}

std::optional<NewText> build_new_text(EntryReader& reader, std::int32_t entry) {
    std::int32_t rec = text_seek_entry(reader, entry);
    if (rec == kRecordNone)
        return std::nullopt;
    try {
        NewTextBuilder builder;
        for (; rec >= 0; rec = text_next_record(reader))
            builder.add_record(reader.record_bytes(rec));
        if (rec == kRecordNone)
            return std::nullopt;  // the text broke off: show none rather than part
        return builder.finish();
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // the first allocations failed
    }
}

StyleTable build_style_table(const NewText& text) {
    StyleTable table;
    table.styles.reserve(kFirstSlots);
    auto record = [&](int line, int start, int end, int colour) {
        if (table.truncated)
            return;
        if (table.run_count() == kMaxRuns) {
            table.truncated = true;
            return;
        }
        table.styles.push_back(StyleRun{line, start, 0, end - start, colour});
        if (table.styles.size() == table.styles.capacity()) {
            const std::size_t capacity = table.styles.capacity() + kMoreSlots;
            try {
                table.styles.reserve(capacity);
            } catch (const std::bad_alloc&) {
                fatal("realloc of styleTable->styles failed. alloc_size = " +
                      std::to_string(static_cast<long>(capacity) * kRunRecordBytes));
            }
        }
    };

    int s = 0;  // colour state, carried from line to line
    for (int li = 0; li < text.count() && !table.truncated; ++li) {
        const TextLine& line = text.Lines[static_cast<std::size_t>(li)];
        const auto* p = reinterpret_cast<const std::uint8_t*>(line.text.data());
        const int length = line.length;
        if (length == 0) {
            record(li, 0, 0, 0);
            continue;
        }
        int runStart = 0;
        for (int i = 0; i < length;) {
            const std::uint8_t b = p[i];
            int codeLength = 1;
            int ends = 0, after = 0;
            if (b == 0x02) {
                codeLength = 2;
                // A 0x02 at the line's end pairs with the terminating NUL.
                const std::uint8_t c = i + 1 < length ? p[i + 1] : 0;
                const int flag = c == '1'   ? kColourRed
                                 : c == '2' ? kColourBlue
                                 : c == '4' ? kColourMagenta
                                            : 0;
                ends = flag ? s & ~flag : 0;
                after = flag ? s | flag : 0;
            } else if (b == '{') {
                ends = s & ~kColourMagenta;
                after = s | kColourMagenta;
            } else if (b == '}') {
                ends = s | kColourMagenta;
                after = 0;
            } else if (b == 0x82) {
                ends = s & ~kColourBlue;
                after = kColourBlue;
            } else if (b == 0x83) {
                ends = s & (kColourRed | kColourBlue | kColourMagenta);
                after = 0;
            } else {
                ++i;
                continue;
            }
            if (i > 0)
                record(li, runStart, i, ends);
            s = after;
            runStart = i + codeLength;
            i += codeLength;
        }
        if (runStart < length) {
            record(li, runStart, length, 0);
            s = 0;
        }
    }
    return table;
}

bool cut_to_view_limits(NewText& text, StyleTable& table) {
    table = build_style_table(text);
    if (!text.truncated && !table.truncated)
        return false;
    if (table.truncated) {
        // Keep the runs before the last slot; the line of the last one kept
        // ends with it.
        const StyleRun& last = table.styles[static_cast<std::size_t>(kMaxRuns - 2)];
        TextLine& line = text.Lines[static_cast<std::size_t>(last.line)];
        line.text.resize(
            std::min(line.text.size(), static_cast<std::size_t>(last.start + last.length)));
        line.length = static_cast<int>(line.text.size());
        text.Lines.resize(static_cast<std::size_t>(last.line) + 1);
    }
    if (text.count() >= kMaxLines)
        text.Lines.resize(static_cast<std::size_t>(kMaxLines - 1));
    text.truncated = true;
    table = build_style_table(text);
    return true;
}

bool cut_to_view_limits(NewText& text) {
    StyleTable table;
    return cut_to_view_limits(text, table);
}

void add_cut_notice(NewText& text) {
    TextLine notice;
    notice.style = -1;
    notice.text = kCutNotice;
    notice.length = static_cast<int>(notice.text.size());
    text.Lines.push_back(std::move(notice));
}

}  // namespace quillon
