#include "tools/vlx/import_jsonl.h"

#include <algorithm>

#include "tools/vlx/json_value.h"

namespace quillon {

namespace {

// Nesting deeper than this is refused rather than recursed into.
constexpr int kMaxDepth = 64;

class JsonReader {
  public:
    explicit JsonReader(std::string_view s) : s_(s) {}

    Status error(const std::string& what) const {
        return Status::error("column " + std::to_string(pos_ + 1) + ": " + what);
    }

    void skip_space() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
            ++pos_;
    }
    bool at_end() const { return pos_ >= s_.size(); }
    bool eat(char c) {
        skip_space();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    char peek() {
        skip_space();
        return pos_ < s_.size() ? s_[pos_] : '\0';
    }

    Status string(std::string& out) {
        if (!eat('"'))
            return error("expected a string");
        out.clear();
        return read_json_string(s_, pos_, out);
    }

    // Skips any value: the members we do not read.
    Status skip_value(int depth = 0) {
        if (depth > kMaxDepth)
            return error("nested too deeply");
        char c = peek();
        if (c == '"') {
            std::string ignored;
            return string(ignored);
        }
        if (c == '{' || c == '[') {
            char close = c == '{' ? '}' : ']';
            ++pos_;
            if (eat(close))
                return Status::ok();
            for (;;) {
                if (c == '{') {
                    std::string key;
                    if (Status s = string(key); !s)
                        return s;
                    if (!eat(':'))
                        return error("expected ':'");
                }
                if (Status s = skip_value(depth + 1); !s)
                    return s;
                if (eat(close))
                    return Status::ok();
                if (!eat(','))
                    return error(std::string("expected ',' or '") + close + "'");
            }
        }
        std::size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) ||
                                    s_[pos_] == '-' || s_[pos_] == '+' || s_[pos_] == '.'))
            ++pos_;
        std::string_view word = s_.substr(start, pos_ - start);
        if (word == "true" || word == "false" || word == "null")
            return Status::ok();
        if (!word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'))
            return Status::ok();
        pos_ = start;
        return error("expected a value");
    }

  private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

Result<JsonlRecord> parse_jsonl_record(std::string_view line) {
    JsonReader r(line);
    if (!r.eat('{'))
        return r.error("expected '{'");
    JsonlRecord record;
    bool haveHeadword = false, haveText = false;
    if (!r.eat('}')) {
        for (;;) {
            std::string key;
            if (Status s = r.string(key); !s)
                return s;
            if (!r.eat(':'))
                return r.error("expected ':'");
            if (key == "headword" || key == "text") {
                if (r.peek() != '"')
                    return r.error("\"" + key + "\" must be a string");
                std::string& field = key == "headword" ? record.headword : record.text;
                if (Status s = r.string(field); !s)
                    return s;
                (key == "headword" ? haveHeadword : haveText) = true;
            } else if (Status s = r.skip_value(); !s) {
                return s;
            }
            if (r.eat('}'))
                break;
            if (!r.eat(','))
                return r.error("expected ',' or '}'");
        }
    }
    r.skip_space();
    if (!r.at_end())
        return r.error("more after the object");
    if (!haveHeadword)
        return Status::error("no \"headword\"");
    if (!haveText)
        return Status::error("no \"text\"");
    return record;
}

Status import_jsonl(std::string_view file, const std::string& name, ImportCollector& collector) {
    std::size_t pos = 0, number = 0;
    if (file.substr(0, 3) == "\xEF\xBB\xBF")
        pos = 3;
    while (pos < file.size()) {
        std::size_t end = std::min(file.find('\n', pos), file.size());
        std::string_view line = file.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        const std::string where = name + ":" + std::to_string(number);
        Result<JsonlRecord> record = parse_jsonl_record(line);
        if (!record)
            return Status::error(where + ": " + record.status().message());
        ImportCollector::Entry* entry = collector.entry(record->headword, where);
        if (!entry)
            continue;
        std::string text = collector.convert(*entry, record->text);
        collector.add_shaped(*entry, text, TextShape::Lines);
    }
    return Status::ok();
}

}  // namespace quillon
