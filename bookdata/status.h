#pragma once
// Errors as values. A Status is ok or carries a message that names the
// structure at fault ("index page 17: key runs past the page"). Result<T>
// holds a value or a failing Status (GCC 12 has no std::expected).

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace quillon {

class Status {
  public:
    Status() = default;
    static Status ok() { return Status(); }
    static Status error(std::string message, int code = -2) {
        Status s;
        s.failed_ = true;
        s.code_ = code;
        s.message_ = std::move(message);
        return s;
    }

    bool is_ok() const { return !failed_; }
    explicit operator bool() const { return !failed_; }
    // The book data error code (-1 memory, -2 format or read, -3 cannot open,
    // -4 no current headword, -100 corrupt page); 0 when ok.
    int code() const { return failed_ ? code_ : 0; }
    const std::string& message() const { return message_; }

  private:
    bool failed_ = false;
    int code_ = 0;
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
