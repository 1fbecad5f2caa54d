#pragma once
// Errors as values. A Status is ok or carries a message that names the
// structure at fault ("index page 17: key runs past the page"). Result<T>
// holds a value or a failing Status (GCC 12 has no std::expected). The
// code says what kind of failure it is; only the shell and vlx turn a code
// into a message or an exit code.

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace quillon {

// The numbers are the book data layer's error codes, which the index's error
// callback receives: they never change.
enum class StatusCode : int {
    Ok = 0,
    NoMemory = -1,
    BadFormat = -2,  // not the expected format, or a read error
    CannotOpen = -3,
    NoCurrentHeadword = -4,
    // The full-text index (fulltext/).
    TextIndexMissing = -20,    // no usable index: build one
    TextBuildCancelled = -21,  // the progress callback said stop
    TextQueryError = -22,      // the query is malformed or empty
    TextIndexFailed = -23,     // Xapian failed (disk full, ...)
    CorruptPage = -100,
};

// The code as the number the error callback and "index error N" show.
constexpr int code_number(StatusCode code) {
    return static_cast<int>(code);
}

class Status {
  public:
    Status() = default;
    static Status ok() { return Status(); }
    static Status error(std::string message, StatusCode code = StatusCode::BadFormat) {
        Status s;
        s.failed_ = true;
        s.code_ = code;
        s.message_ = std::move(message);
        return s;
    }

    bool is_ok() const { return !failed_; }
    explicit operator bool() const { return !failed_; }
    // StatusCode::Ok when ok.
    StatusCode code() const { return failed_ ? code_ : StatusCode::Ok; }
    const std::string& message() const { return message_; }

  private:
    bool failed_ = false;
    StatusCode code_ = StatusCode::Ok;
    std::string message_;
};

template <typename T>
class Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    Result(Status status) : status_(std::move(status)) { assert(!status_.is_ok()); }

    bool is_ok() const { return value_.has_value(); }
    explicit operator bool() const { return value_.has_value(); }
    const Status& status() const { return status_; }

    // REQUIRES: is_ok().
    T& value() & {
        assert(value_);
        return *value_;
    }
    const T& value() const& {
        assert(value_);
        return *value_;
    }
    T&& value() && {
        assert(value_);
        return std::move(*value_);
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }

  private:
    std::optional<T> value_;
    Status status_;
};

}  // namespace quillon
